// Figures of the video channel, measured in one run so that the ratios compare like with like:
//   - encoder CPU per frame (this thread's CPU time) with the channel's settings and with x264's
//     fastest preset, at 160×120, 320×240 and 640×480, as a share of the 66.7 ms interval;
//   - decoder CPU per frame;
//   - the bit rate of ten seconds of test pattern against the 57.6 kbit/s aimed at;
//   - capture-to-screen latency of the test pattern through the reference server on loopback
//     (the frame number a viewer decodes against the frame due at the camera at that moment);
//   - the publishing writer thread's CPU at 15 frames a second.
// Run it directly: veltrin_bench_video [seconds of the live run, default 10].
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "InProcessServer.h"
#include "RawClient.h"
#include "video/H264Decoder.h"
#include "video/H264Encoder.h"
#include "video/PictureConversion.h"
#include "video/TestPattern.h"
#include "video/TestPatternCamera.h"
#include "video/VideoConnector.h"
#include "wire/Log.h"

using namespace veltrin;
using namespace veltrin::video;
using namespace std::chrono_literals;

namespace {

// One frame interval at 15 frames a second, 66.7 ms, the unit in which shares and intervals are
// given below.
constexpr double kIntervalMs = 1000.0 / 15;

// CPU time of the calling thread only, in milliseconds; time spent on other threads is not
// counted.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1000 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Nearest rank with rounding on a sorted copy. For 150 samples, p = 0.99 gives 0.99 × 149 + 0.5 =
// 148.01, so index 148, and p = 0.5 gives index 75. An empty set answers 0.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Renders n test-pattern frames, frame i from index i, as 32-bit pictures. Each is converted to a
// packed 24-bit buffer of w × h × 3 bytes, the form the encoder takes here.
std::vector<std::vector<std::uint8_t>> patternPictures(int w, int h, int n) {
    std::vector<std::vector<std::uint8_t>> out;
    std::vector<std::uint8_t> argb;
    for (int i = 0; i < n; ++i) {
        pattern::render32(static_cast<std::uint32_t>(i), w, h, argb);
        std::vector<std::uint8_t> bgr(static_cast<std::size_t>(w * h * 3));
        Convert32bitTo24bit(argb.data(), argb.size(), static_cast<std::size_t>(w) * 4, bgr.data(), bgr.size(), w, h,
                            true);
        out.push_back(std::move(bgr));
    }
    return out;
}

void codecFigures() {
    std::printf("%-10s %-10s %10s %10s %10s %10s %12s %10s %10s\n", "size", "tuning", "enc p50ms", "enc p99ms",
                "p99 share", "kbit/s", "vs 57.6", "dec p50ms", "dec p99ms");
    for (const auto& [w, h] : {std::pair{160, 120}, std::pair{320, 240}, std::pair{640, 480}}) {
        const auto pictures = patternPictures(w, h, 150);  // ten seconds at 15 frames a second
        for (const EncoderTuning tuning : {EncoderTuning::Classroom, EncoderTuning::Fastest}) {
            auto encoder = H264Encoder::create({w, h, 96, false, 15, 5, tuning});
            auto decoder = H264Decoder::create(w, h);
            std::vector<double> enc, dec;
            std::size_t bytes = 0;
            // Encode and decode are timed separately, with three thread CPU readings per picture.
            // Each packet is decoded at once, so the decoder sees the stream in order.
            for (const auto& picture : pictures) {
                const double t0 = threadCpuMs();
                const auto packet = encoder->encode(picture, w, h);
                const double t1 = threadCpuMs();
                bytes += packet.data.size();
                decoder->decode(packet.data);
                const double t2 = threadCpuMs();
                enc.push_back(t1 - t0);
                dec.push_back(t2 - t1);
            }
            // The 150 pictures stand for ten seconds, so the rate is bits over 10 s: 72000 bytes
            // give 72000 × 8 / 10 / 1000 = 57.6 kbit/s, a ratio of 1.00 in the vs 57.6 column.
            const double kbit = static_cast<double>(bytes) * 8 / 10 / 1000;
            std::printf("%4dx%-5d %-10s %10.3f %10.3f %10.4f %10.1f %12.2f %10.3f %10.3f\n", w, h,
                        tuning == EncoderTuning::Classroom ? "classroom" : "fastest", percentile(enc, 0.5),
                        percentile(enc, 0.99), percentile(enc, 0.99) / kIntervalMs, kbit, kbit / 57.6,
                        percentile(dec, 0.5), percentile(dec, 0.99));
        }
    }
}

// The test-pattern camera the publisher makes, kept where the measurement can read its clock.
std::mutex cameraMutex;
// Set while the proxied camera is active and null otherwise. It is only touched under cameraMutex,
// because the frame listener reads it on the viewer's reader thread.
TestPatternCamera* liveCamera = nullptr;

// Forwards every call to a TestPatternCamera and publishes it through liveCamera on activation. It
// clears the pointer before the camera closes, so the listener reads framesSinceStart only from an
// open camera.
class CameraProxy final : public VideoCamera {
public:
    int ActivateWebCamWithId(const std::string& id, int w, int h, int fps) override {
        const int r = inner_.ActivateWebCamWithId(id, w, h, fps);
        std::lock_guard lock(cameraMutex);
        liveCamera = &inner_;
        return r;
    }
    std::size_t GrabFrame(std::vector<std::uint8_t>& p, int& w, int& h) override { return inner_.GrabFrame(p, w, h); }
    void CloseDefaultWebcam() override {
        {
            std::lock_guard lock(cameraMutex);
            liveCamera = nullptr;
        }
        inner_.CloseDefaultWebcam();
    }

private:
    TestPatternCamera inner_;
};

// The factory the video settings call; the camera id is ignored and each call makes a new proxy.
std::unique_ptr<VideoCamera> makeProxy(const std::string&) { return std::make_unique<CameraProxy>(); }

struct NullObserver final : VideoConnectorObserver {
    void videoWindowNeeded(VideoConnector&) override {}
    void videoConnectorEnded(VideoConnector&) override {}
    void Safe_NotifyVideoStatusChange(int) override {}
};

// utime + stime of this process's thread whose name starts with `prefix`, in milliseconds.
double threadCpuOf(const std::string& prefix) {
    // Each entry of /proc/self/task is one thread, and its comm file holds the name. Linux cuts
    // that name at 15 characters, hence the prefix match.
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return -1;
    double result = -1;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string base = std::string("/proc/self/task/") + e->d_name;
        std::ifstream comm(base + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind(prefix, 0) != 0) continue;
        std::ifstream stat(base + "/stat");
        std::string line;
        std::getline(stat, line);
        // Parsing starts two characters after the last ')', so a name with spaces or parentheses
        // cannot shift the fields. The first token there is field 3, which makes utime field 14
        // and stime field 15, both in clock ticks.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        unsigned long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stoul(field);
            if (i == 15) stime = std::stoul(field);
        }
        // Ticks become milliseconds through the clock tick rate. With several matching threads the
        // last one read wins; -1 means none matched or /proc could not be opened.
        result = static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    closedir(dir);
    return result;
}

// Runs a publisher and a viewer over the in-process server for `seconds`, then reports
// capture-to-screen latency and the writer thread's CPU. Both raw clients stay joined to room 1001
// for the whole run.
void liveFigures(int seconds, int w, int h) {
    server::test::InProcessServer server;
    testkit::RawClient teacher, student;
    if (teacher.open("127.0.0.1", server.port(), "teacher", "teacher") != 0 || !teacher.join(1001) ||
        student.open("127.0.0.1", server.port(), "student1", "student1") != 0 || !student.join(1001)) {
        std::printf("could not join the demo room\n");
        return;
    }
    NullObserver observer;
    VideoChannelSettings settings;
    settings.cameraId = kTestPatternId;
    settings.cameraFactory = &makeProxy;
    VideoConnector publisher(observer, VideoMode::Send, "127.0.0.1", server.port(), "teacher", "teacher", 1001,
                             teacher.uid(), 0, settings);
    if (publisher.InitVideoWidth(w, h, 15, 5) != 0) {
        std::printf("publisher did not start\n");
        return;
    }
    VideoConnector viewer(observer, VideoMode::Receive, "127.0.0.1", server.port(), "student1", "student1", 1001,
                          student.uid(), teacher.uid(), {});
    if (viewer.InitVideoWidth(0, 0, 0, 0) != 0) {
        std::printf("viewer did not start\n");
        return;
    }
    std::mutex m;
    std::vector<double> latenciesMs;
    // Latency is counted in camera frames and turned into ms: if the camera is at frame 40 when
    // frame 37 is decoded, the sample is 3 × cameraFrameMs.
    const double cameraFrameMs = 1000.0 / VideoConnector::kCameraFps;
    auto frames = viewer.frames();
    std::vector<std::uint8_t> picture;
    // Read on the viewer's reader thread, the moment a picture is decoded and handed on.
    frames->setFrameListener([&] {
        double now = -1;
        {
            std::lock_guard lock(cameraMutex);
            if (liveCamera) now = liveCamera->framesSinceStart();
        }
        std::vector<std::uint8_t> copy;
        // A sample is skipped when no camera is active, no frame could be copied, or the pattern
        // could not be read upright from the bottom-up BGR picture.
        if (now < 0 || frames->getVideoFrame(copy) == 0) return;
        const auto reading = pattern::readBottomUpBgr(copy, w, h);
        if (!reading || !reading->upright()) return;
        std::lock_guard lock(m);
        latenciesMs.push_back((now - reading->frameNo) * cameraFrameMs);
    });
    // Writer CPU is the difference of two /proc readings taken around the sleep, so it covers only
    // the measured seconds.
    const double cpuBefore = threadCpuOf("videoWriterThre");
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpuAfter = threadCpuOf("videoWriterThre");
    // The listener is cleared before the connectors stop. The lock on m keeps a late listener call
    // from appending while the samples are read.
    frames->setFrameListener({});
    const std::uint64_t sent = publisher.framesHandled();
    publisher.StopVideo();
    viewer.StopVideo();
    std::lock_guard lock(m);
    std::printf("live %dx%d for %d s: %llu frames sent, %zu pictures read back\n", w, h, seconds,
                static_cast<unsigned long long>(sent), latenciesMs.size());
    std::printf("  capture-to-screen latency: median %.1f ms (%.2f intervals), p90 %.1f ms, max %.1f ms\n",
                percentile(latenciesMs, 0.5), percentile(latenciesMs, 0.5) / kIntervalMs,
                percentile(latenciesMs, 0.9), percentile(latenciesMs, 1.0));
    // CPU ms over seconds × 1000 ms, times 100 for percent, reduces to dividing by seconds × 10.
    // Dividing by seconds × 15 intervals gives ms per frame interval: 300 ms in 10 s prints 3.0 %
    // and 2.00 ms.
    if (cpuBefore >= 0 && cpuAfter >= 0)
        std::printf("  publisher writer thread CPU: %.1f %% of one core (%.2f ms per frame interval)\n",
                    (cpuAfter - cpuBefore) / (seconds * 10.0), (cpuAfter - cpuBefore) / (seconds * 15.0));
}

}  // namespace

int main(int argc, char** argv) {
    setLogSink([](std::string_view) {});
    // Length of the live run comes from the first argument, at least 1 s, 10 s otherwise. Logs are
    // dropped so they do not mix with the table.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    codecFigures();
    liveFigures(seconds, 160, 120);
    liveFigures(seconds, 640, 480);
    return 0;
}

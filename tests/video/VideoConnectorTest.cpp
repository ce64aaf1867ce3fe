/*
 * Checks VideoConnector end to end in both modes. Against InProcessServer, a teacher publishes the
 * test pattern and a student watches it. Refusals and a camera that fails are tested too. Member
 * logs a raw client into the shared room and keeps the uid the server gave it. connector() builds
 * connectors from those uids, and newestReading() decodes the latest shown picture through the
 * pattern reader. The last test plays a table of broken or hostile scripts through
 * ScriptedVideoServer. Each uses raw frames built by frameOf() and endOfVideo(), and a fresh
 * server, observer and viewer per case.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "InProcessServer.h"
#include "RawClient.h"
#include "tests/support/LogCapture.h"
#include "tests/video/VideoTestSupport.h"
#include "video/H264Encoder.h"
#include "video/PictureConversion.h"
#include "video/TestPattern.h"
#include "wire/CommandIds.h"

namespace veltrin::video {
namespace {

using namespace std::chrono_literals;
using server::test::eventually;
using server::test::InProcessServer;
using test::formatBytes;
using test::patternSettings;
using test::RecordingVideoObserver;
using test::ScriptedVideoServer;

// Every Member joins this room, and every connector is built for it.
constexpr int kRoom = 1001;

struct Member {
    // Constructors cannot use ASSERT, so failures here are recorded with EXPECT and the test goes
    // on with whatever state resulted.
    Member(InProcessServer& server, const std::string& user) {
        EXPECT_EQ(main.open("127.0.0.1", server.port(), user, user), 0);
        auto joined = main.join(kRoom);
        EXPECT_TRUE(joined && joined->header.Result == 0);
        uid = main.uid();
    }
    testkit::RawClient main;
    std::int32_t uid = 0;
};

// `target` is 0 for a publisher; a viewer passes the uid of the member whose video it wants.
std::unique_ptr<VideoConnector> connector(RecordingVideoObserver& observer, VideoMode mode, int port,
                                          const std::string& user, int uid, int target,
                                          VideoChannelSettings settings = patternSettings()) {
    return std::make_unique<VideoConnector>(observer, mode, "127.0.0.1", port, user, user, kRoom, uid, target,
                                            std::move(settings));
}

std::optional<pattern::Reading> newestReading(VideoConnector& c) {
    std::vector<std::uint8_t> picture;
    // getVideoFrame returns 0 while no picture is held, which becomes "no reading".
    if (c.frames()->getVideoFrame(picture) == 0) return std::nullopt;
    return pattern::readBottomUpBgr(picture, c.frames()->width(), c.frames()->height());
}

TEST(VideoConnector, TeacherPublishesTheTestPatternAndAStudentWatchesIt) {
    testing::LogCapture log;
    InProcessServer server;
    Member teacher(server, "teacher");
    Member student(server, "student1");
    RecordingVideoObserver observer;

    auto publisher = connector(observer, VideoMode::Send, server.port(), "teacher", teacher.uid, 0);
    ASSERT_EQ(publisher->InitVideoWidth(160, 120, 15, 5), 0);
    ASSERT_TRUE(observer.waitWindow(*publisher));
    const auto on = student.main.waitFor(cmd::VideoOn);
    ASSERT_TRUE(on);
    EXPECT_EQ(static_cast<std::int32_t>(on->header.UserID), teacher.uid);

    auto viewer = connector(observer, VideoMode::Receive, server.port(), "student1", student.uid, teacher.uid);
    // The viewer passes zeros and takes size and rates from the publisher's format, as the next
    // three checks confirm: 160 × 120, 15 fps, a key frame every 5.
    ASSERT_EQ(viewer->InitVideoWidth(0, 0, 0, 0), 0);
    EXPECT_EQ(viewer->bmih(), TBitmapInfoHeader::forPicture(160, 120));
    EXPECT_EQ(viewer->frameRate(), 15);
    EXPECT_EQ(viewer->keyFrameRate(), 5);
    ASSERT_TRUE(observer.waitWindow(*viewer));

    // The viewer's pictures are the pattern, upright once read bottom-up, their numbers rising.
    std::vector<std::uint32_t> seen;
    ASSERT_TRUE(eventually(
        [&] {
            // Polling can see the same newest picture twice, so a frame number is kept only when
            // it differs from the last one kept. Four distinct upright pictures end the wait.
            if (auto r = newestReading(*viewer); r && r->upright() && (seen.empty() || r->frameNo != seen.back()))
                seen.push_back(r->frameNo);
            return seen.size() >= 4;
        },
        10s));
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // The own window shows the picture too.
    ASSERT_TRUE(newestReading(*publisher));
    EXPECT_TRUE(newestReading(*publisher)->upright());

    publisher->StopVideo();
    ASSERT_TRUE(observer.waitEnded(*publisher));
    // The publisher gone, the viewer hears that no more video comes and ends; the room hears 108.
    ASSERT_TRUE(observer.waitEnded(*viewer));
    // The viewer ends on the server's end-of-video without its own StopVideo call.
    EXPECT_FALSE(viewer->running());
    EXPECT_TRUE(student.main.waitFor(cmd::VideoOff));
    // A normal end reports no status to the observer.
    EXPECT_TRUE(observer.statuses().empty());
    for (const char* line : {"Video Connect Result: 0", "Starting Video Processors", "Init H264"})
        EXPECT_TRUE(log.hasLine(line)) << line;
    EXPECT_TRUE(log.contains("Video ReaderStream status: "));
}

TEST(VideoConnector, RefusalsReturnTheirResultAndStartNoThread) {
    InProcessServer server;
    Member teacher(server, "teacher");
    Member student(server, "student1");
    RecordingVideoObserver observer;

    // Nobody publishes.
    auto viewer = connector(observer, VideoMode::Receive, server.port(), "student1", student.uid, teacher.uid);
    // With no publisher in the room the request is refused, and no thread is started.
    EXPECT_NE(viewer->InitVideoWidth(0, 0, 0, 0), 0);
    EXPECT_FALSE(viewer->running());

    // A wrong password.
    testing::LogCapture log;
    VideoConnector wrong(observer, VideoMode::Send, "127.0.0.1", server.port(), "teacher", "nope", kRoom,
                         teacher.uid, 0, patternSettings());
    const int refused = wrong.InitVideoWidth(160, 120, 15, 5);
    // Either refusal code is accepted; the log line must carry the same number.
    EXPECT_TRUE(refused == 1 || refused == 2) << refused;
    EXPECT_TRUE(log.hasLine("Video Auth " + std::to_string(refused)));

    // Nothing listens.
    VideoConnector nowhere(observer, VideoMode::Send, "127.0.0.1", 1, "teacher", "teacher", kRoom, teacher.uid, 0,
                           patternSettings());
    // Port 1 on loopback is taken to have no listener here, which gives the dedicated
    // connect-failure result.
    EXPECT_EQ(nowhere.InitVideoWidth(160, 120, 15, 5), kVideoConnectFailed);
    // A connector refused during InitVideoWidth never reports an end to the observer.
    EXPECT_FALSE(observer.ended(*viewer) || observer.ended(wrong) || observer.ended(nowhere));
}

TEST(VideoConnector, ACameraThatWillNotStartReportsAndEnds) {
    InProcessServer server;
    Member teacher(server, "teacher");
    RecordingVideoObserver observer;
    VideoChannelSettings settings = patternSettings();
    settings.cameraId = "no-such-camera";
    auto publisher = connector(observer, VideoMode::Send, server.port(), "teacher", teacher.uid, 0, settings);
    // The connection itself succeeds, so InitVideoWidth answers 0. The camera failure arrives
    // later as the single status kVideoCameraFailed, followed by the end.
    ASSERT_EQ(publisher->InitVideoWidth(160, 120, 15, 5), 0);
    ASSERT_TRUE(observer.waitEnded(*publisher));
    EXPECT_EQ(observer.statuses(), std::vector<int>{kVideoCameraFailed});
}

// ---- a hostile or broken server

// A frame as a server sends it; the frame header's DataSize is the data's length.
Bytes frameOf(TFramePacket fp, std::span<const std::uint8_t> data, std::uint16_t result = 0) {
    // The command's size is the whole payload, meaning the frame header plus the data. DataSize
    // covers only the data.
    Bytes payload;
    fp.DataSize = static_cast<std::uint32_t>(data.size());
    fp.writeToMD(payload);
    payload.insert(payload.end(), data.begin(), data.end());
    Bytes out;
    // Sender uid 7 matches the target every viewer in the table asks for.
    TCommand h(cmd::VideoFrame, 7, kRoom, static_cast<std::uint32_t>(payload.size()));
    h.Result = result;
    VCTools::writeCommandMD(out, h);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes endOfVideo() {
    Bytes out;
    TCommand h(cmd::VideoFrame, 7, kRoom);
    // A bare command with no payload; only the result code tells the viewer that no more video
    // comes.
    h.Result = kResultNoMoreVideo;
    VCTools::writeCommandMD(out, h);
    return out;
}

void send(OutputStream& os, const Bytes& bytes) { VCTools::writeToStream(os, bytes.data(), bytes.size()); }

// Builds the frames as the camera path would, flipped bottom-up BGR, with the encoder's key frame
// every fifth frame.
std::vector<Bytes> encodedPattern(int w, int h, int n) {
    auto encoder = H264Encoder::create({w, h, 96, false, 15, 5});
    std::vector<Bytes> out;
    for (int i = 0; i < n; ++i) {
        std::vector<std::uint8_t> argb, bgr(static_cast<std::size_t>(w * h * 3));
        pattern::render32(static_cast<std::uint32_t>(i), w, h, argb);
        Convert32bitTo24bit(argb.data(), argb.size(), static_cast<std::size_t>(w) * 4, bgr.data(), bgr.size(), w, h, true);
        const auto p = encoder->encode(bgr, w, h);
        out.emplace_back(p.data.begin(), p.data.end());
    }
    return out;
}

TEST(VideoConnector, AHostileServerEndsTheStreamCleanly) {
    struct Case {
        const char* name;
        Bytes format;
        ScriptedVideoServer::Script script;
        // Zero means InitVideoWidth must succeed and the stream must then end. Any other value
        // means any non-zero answer passes and the case stops there.
        int initResult = 0;  // 0, or "any non-zero"
    };
    const auto frames160 = encodedPattern(160, 120, 6);
    const auto frames320 = encodedPattern(320, 240, 6);
    std::atomic<int> requests{0};
    std::atomic<bool> sawFrameFromBigStream{false};
    std::vector<Case> cases;
    // The script only swallows the client's requests and sends nothing, so the viewer has to end
    // by itself on the impossible size.
    cases.push_back({"zero width", formatBytes(0, 120, 15), [](InputStream& is, OutputStream&) { is.skip(1 << 20); }});
    cases.push_back({"huge size", formatBytes(100000, 100000, 15), [](InputStream& is, OutputStream&) { is.skip(1 << 20); }});
    // Twenty zero bytes are too short to be a format, so the connection is refused during
    // InitVideoWidth.
    cases.push_back({"short format", Bytes(20, 0), [](InputStream&, OutputStream&) {}, 1});
    // Counts the frame requests that arrive in 600 ms. The total is checked against the
    // one-per-second pace after the loop.
    cases.push_back({"rate 0 is paced as 1", formatBytes(160, 120, 0), [&requests](InputStream& is, OutputStream& os) {
                         const auto until = std::chrono::steady_clock::now() + 600ms;
                         while (std::chrono::steady_clock::now() < until)
                             if (VCTools::readCommand(is)) requests++;
                         send(os, endOfVideo());
                     }});
    cases.push_back({"data size past the payload", formatBytes(160, 120, 15), [&](InputStream&, OutputStream& os) {
                         TFramePacket fp;
                         fp.isKeyFrame = true;
                         Bytes out = frameOf(fp, frames160[0]);
                         // Everything else is the first valid key frame, so only the declared
                         // length is wrong.
                         out[22 + 1] = 0xFF;  // DataSize's low byte: now beyond what follows
                         out[22 + 2] = 0xFF;
                         send(os, out);
                         send(os, endOfVideo());
                     }});
    cases.push_back({"random data", formatBytes(160, 120, 15), [](InputStream&, OutputStream& os) {
                         std::uint32_t x = 99;
                         for (int i = 0; i < 40; ++i) {
                             Bytes junk(static_cast<std::size_t>(100 + i * 37));
                             for (auto& b : junk) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
                             // Every third block starts with a four-byte start code, so the
                             // decoder is handed data that looks like H.264.
                             if (i % 3 == 0) junk[0] = 0, junk[1] = 0, junk[2] = 0, junk[3] = 1;
                             send(os, frameOf(TFramePacket{}, junk));
                         }
                         send(os, endOfVideo());
                     }});
    cases.push_back({"size changes mid-stream, unrequested frames", formatBytes(160, 120, 15),
                     [&](InputStream&, OutputStream& os) {
                         // The frames are all marked as key frames and pushed without waiting for
                         // requests. The 160 × 120 stream comes first, then the 320 × 240 one.
                         for (const auto& f : frames160) send(os, frameOf(TFramePacket{true, 0, 0, 0}, f));
                         for (const auto& f : frames320) send(os, frameOf(TFramePacket{true, 0, 0, 0}, f));
                         sawFrameFromBigStream = true;
                         send(os, endOfVideo());
                     }});
    cases.push_back({"frame over the cap", formatBytes(160, 120, 15), [](InputStream& is, OutputStream& os) {
                         Bytes out;
                         // The header announces 3 MiB (3 << 20 bytes) of payload, and nothing
                         // follows it.
                         VCTools::writeCommandMD(out, TCommand(cmd::VideoFrame, 7, kRoom, 3u << 20));
                         send(os, out);
                         // The client must end here without waiting for (or allocating) 3 MiB:
                         // this server keeps the connection open until the client closes it.
                         is.skip(1u << 30);
                     }});
    // The script returns at once after the format, with nothing further sent.
    cases.push_back({"server vanishes", formatBytes(160, 120, 15), [](InputStream&, OutputStream&) {}});
    cases.push_back({"format refused", formatBytes(160, 120, 15), [](InputStream&, OutputStream&) {}, 1});

    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool refuse = std::string(c.name) == "format refused";
        // A refusal is passed to the scripted server as 5 for this case only; every other case
        // gets 0.
        ScriptedVideoServer server(c.format, c.script, refuse ? 5 : 0);
        RecordingVideoObserver observer;
        // uid 3 watching uid 7, with default settings.
        VideoConnector viewer(observer, VideoMode::Receive, "127.0.0.1", server.port(), "u", "p", kRoom, 3, 7,
                              VideoChannelSettings{});
        const int result = viewer.InitVideoWidth(0, 0, 0, 0);
        if (c.initResult != 0) {
            EXPECT_NE(result, 0);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_TRUE(observer.waitEnded(viewer, 10s));
        // In every case, including a declared rate of 0, the viewer's rate lies between 1 and
        // kMaxFrameRate.
        EXPECT_LE(viewer.frameRate(), VideoConnector::kMaxFrameRate);
        EXPECT_GE(viewer.frameRate(), 1);
        if (std::string(c.name).starts_with("size changes")) {
            EXPECT_TRUE(sawFrameFromBigStream);
            std::vector<std::uint8_t> picture;
            // After the 320 × 240 frames the held picture is still 160 × 120 BGR, which is 57600
            // bytes.
            EXPECT_EQ(viewer.frames()->getVideoFrame(picture), 160u * 120 * 3);
            // At least the six 160 × 120 frames must have been handled.
            EXPECT_GE(viewer.framesHandled(), 6u);
        }
    }
    // At one request a second, 600 ms see one or two requests, not a spin.
    EXPECT_GE(requests.load(), 1);
    // More than three requests in 600 ms would mean the rate of 0 was not paced.
    EXPECT_LE(requests.load(), 3);
}

}  // namespace
}  // namespace veltrin::video

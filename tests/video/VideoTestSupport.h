/*
 * Test helpers for video connector tests. An observer records each connector callback under one
 * mutex and lets a test block until a given connector asked for a window or ended. A camera
 * factory and channel settings yield only the test-pattern camera. A loopback server plays the
 * server side of the version check, log-on and format exchange, then hands the socket streams to a
 * test script. Its constructor binds, listens and starts the serving thread; its destructor shuts
 * the listener down, joins that thread, then closes the socket.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "video/TestPatternCamera.h"
#include "video/VideoConnector.h"
#include "wire/ServerHandshake.h"
#include "wire/VCTools.h"

namespace veltrin::video::test {

using namespace std::chrono_literals;

// The classroom as a test sees it: what each connector reported.
class RecordingVideoObserver final : public VideoConnectorObserver {
public:
    void videoWindowNeeded(VideoConnector& c) override {
        std::lock_guard lock(m_);
        windows_.insert(&c);
        // Wakes every waiter; each one re-checks its own connector under the lock, so one shared
        // condition variable serves all three record kinds.
        cv_.notify_all();
    }
    void videoConnectorEnded(VideoConnector& c) override {
        std::lock_guard lock(m_);
        ended_.insert(&c);
        cv_.notify_all();
    }
    void Safe_NotifyVideoStatusChange(int code) override {
        std::lock_guard lock(m_);
        statuses_.push_back(code);
        cv_.notify_all();
    }
    bool waitEnded(VideoConnector& c, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(m_);
        // The predicate is checked before any wait, so a connector that ended before this call
        // returns true at once; false means the timeout passed first.
        return cv_.wait_for(lock, timeout, [&] { return ended_.contains(&c); });
    }
    bool waitWindow(VideoConnector& c, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, timeout, [&] { return windows_.contains(&c); });
    }
    bool ended(VideoConnector& c) const {
        std::lock_guard lock(m_);
        return ended_.contains(&c);
    }
    std::vector<int> statuses() const {
        std::lock_guard lock(m_);
        return statuses_;
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    // The pointers serve only as identities to compare and are never dereferenced here.
    std::set<VideoConnector*> windows_;
    std::set<VideoConnector*> ended_;
    std::vector<int> statuses_;
};

// Any id other than the test pattern gives a null camera.
inline std::unique_ptr<VideoCamera> testPatternOnly(const std::string& id) {
    if (id == kTestPatternId) return std::make_unique<TestPatternCamera>();
    return nullptr;
}

inline VideoChannelSettings patternSettings() {
    VideoChannelSettings s;
    s.cameraId = kTestPatternId;
    s.cameraFactory = &testPatternOnly;
    return s;
}

// A video server that follows a script: it accepts one connection, answers the version check,
// the log-on and the format request as told, then hands the streams to `script`.
class ScriptedVideoServer {
public:
    using Script = std::function<void(InputStream&, OutputStream&)>;

    ScriptedVideoServer(Bytes formatAnswer, Script script, std::uint16_t formatResult = 0)
        : formatAnswer_(std::move(formatAnswer)), formatResult_(formatResult), script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zero-initialising leaves the port at 0, so bind takes a free port, which getsockname
        // reads back into `port_`.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 1);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // The thread starts last, so `serve` sees every member already set.
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedVideoServer() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    void serve() {
        const int fd = ::accept(listener_, nullptr, nullptr);
        // A failed accept, for example after the destructor's shutdown, ends the thread without
        // touching the script.
        if (fd < 0) return;
        {
            FdInputStream is(fd);
            FdOutputStream os(fd);
            if (readVersionExchange(is) && writeVersionAnswer(os, 0, nullptr) && readChannelSelector(is)) {
                // The log-on payload is skipped unread; a short skip ends the exchange and closes
                // the connection.
                if (auto logOn = VCTools::readCommand(is); logOn && is.skip(logOn->DataSize) == logOn->DataSize) {
                    VCTools::writeCommand(os, TCommand(106, 0, 0));
                    if (auto request = VCTools::readCommand(is); request && is.skip(request->DataSize) == request->DataSize) {
                        // The answer's data size is the format bytes' length, and those bytes
                        // follow it directly on the stream.
                        TCommand answer(110, 0, 0, static_cast<std::uint32_t>(formatAnswer_.size()));
                        answer.Result = formatResult_;
                        VCTools::writeCommand(os, answer);
                        VCTools::writeToStream(os, formatAnswer_.data(), formatAnswer_.size());
                        // With a nonzero result the script never runs and the connection is closed
                        // right after the answer.
                        if (formatResult_ == 0) script_(is, os);
                    }
                }
            }
        }
        ::close(fd);
    }

    Bytes formatAnswer_;
    std::uint16_t formatResult_;
    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// forPicture fills the header, then the exact width and height are written over it before
// serialising.
inline Bytes formatBytes(std::uint32_t width, std::uint32_t height, std::uint16_t rate, std::int32_t key = 5) {
    VideoFormat f;
    f.bmih = TBitmapInfoHeader::forPicture(static_cast<int>(width), static_cast<int>(height));
    f.bmih.biWidth = width;
    f.bmih.biHeight = height;
    f.frameRate = rate;
    f.keyFrameRate = key;
    Bytes out;
    f.writeToMD(out);
    return out;
}

}  // namespace veltrin::video::test

#pragma once

#include <cmath>

#include "PlaybackTestSupport.h"
#include "playback/RecordingBuilder.h"

namespace veltrin::playback::test {

inline constexpr double kDay = 86400.0;  // seconds in a day count's unit
inline constexpr double kT0 = 45000.0;   // the room block's time stamp

inline double at(double seconds) {
    return kT0 + seconds / kDay;
}

inline std::vector<std::uint8_t> payloadOf(std::size_t n, std::uint8_t first) {
    std::vector<std::uint8_t> p(n, 0x11);
    if (n) p[0] = first;
    return p;
}

// A player with fakes around it, over a file of its own.
struct PlaybackRun {
    FakeDelegate delegate;
    FakeAudioFactory audio;
    TempRecording file;
    FakeClock* clock = nullptr;  // owned by the connector
    std::unique_ptr<PlaybackConnector> connector;

    explicit PlaybackRun(bool withAudio = true) {
        auto c = std::make_unique<FakeClock>();
        clock = c.get();
        connector = std::make_unique<PlaybackConnector>(delegate, withAudio ? &audio : nullptr, std::move(c));
    }

    // Plays a complete local file to its end (or failure) and joins the reader.
    void play(const std::vector<std::uint8_t>& bytes) {
        file.write(bytes);
        const auto size = static_cast<std::int64_t>(bytes.size());
        delegate.downloaded = size;
        delegate.ended = true;
        connector->connectToFile(file.path(), size);
        finish();
    }
    void finish() {
        EXPECT_TRUE(delegate.waitForFinalStatus());
        connector->TerminateReader();
    }
    // The waits between blocks in whole milliseconds (day counts are not exact to the
    // microsecond); the reader's first wait, before it starts, left out.
    std::vector<double> waitsAfterStart() const {
        auto w = clock->waits();
        if (!w.empty()) w.erase(w.begin());
        for (double& ms : w) ms = std::round(ms);
        return w;
    }
    std::vector<std::uint16_t> dispatchedIds() const {
        std::vector<std::uint16_t> ids;
        for (const auto& d : delegate.dispatched()) ids.push_back(d.id);
        return ids;
    }
};

}  // namespace veltrin::playback::test

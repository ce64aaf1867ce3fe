#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/hostile/HostileSession.h"

namespace veltrin::testing {

// What a hostile case must leave behind.
enum class Outcome {
    CarriesOn,       // the bad frame is dropped (or read as far as it goes) and the session goes on
    ConnectionLost,  // the main connection ends with the one "Connection Lost" box; Reconnect works
    AudioLost,       // the audio channel ends with its one loss message; the main channel goes on
    VideoLost,       // the watched video ends and its window closes; the main channel goes on
};

// The channel a table attacks, which decides what the client must have up before a row starts.
enum class Channel { Main, Audio, Video };

// One row of a channel's table: what the peer sends, what must follow, and a check of the row's
// own once the common ones hold (empty answer: passed).
struct HostileCase {
    const char* name;
    Outcome outcome;
    std::function<void(HostileSession&)> attack;
    std::function<std::string(HostileSession&)> check = {};
    // A fault of the client this row finds and that is not mended yet: the row is skipped with this
    // text unless VELTRIN_HOSTILE_KNOWN_FAULTS is set, so that it shows in every run without
    // failing it.
    const char* knownFault = nullptr;
    // The title of a box the row makes the client show on purpose (e.g. a request to open a file);
    // any other box fails a row that must carry on.
    const char* expectedBox = nullptr;
};

inline void PrintTo(const HostileCase& row, std::ostream* os) { *os << row.name; }
inline std::string caseName(const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; }

// Runs one row against a fresh client and checks what every row must hold: no crash, less than
// 200 MB of growth, the main thread never blocked for more than 200 ms, the expected message (or
// none), and a later valid command answered.
void runHostileCase(const HostileCase& row, Channel channel);

}  // namespace veltrin::testing

#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "wire/RoomHeader.h"
#include "wire/SessionHeader.h"
#include "wire/Streams.h"
#include "wire/TCommand.h"

namespace veltrin::playback {

// Composes recording files in memory: the session header, the room block, then command frames,
// the way the recorder writes them. Tests, benchmarks and fuzz seeds build their recordings here.
class RecordingBuilder {
public:
    // `startTime`: the room block's time stamp (a day count), where the replay clock starts.
    explicit RecordingBuilder(double startTime = 45000.0);

    TSessionHeader& sessionHeader() { return session_; }
    TRoomHeader& room() { return room_; }
    // Bytes after the room header in block 1's payload (the player skips them).
    void setRoomTrailer(std::uint32_t bytes) { roomTrailer_ = bytes; }
    // Block 1's DataSize as written; 0: the true size.
    void setRoomDataSize(std::uint32_t size) { roomDataSize_ = size; }

    // One command frame; DataSize becomes the payload's size unless `claimedSize` is given.
    void add(std::uint16_t commandId, std::uint32_t userId, double timeStamp, std::span<const std::uint8_t> payload,
             std::int64_t claimedSize = -1);
    // Bytes that are not a frame (a damaged file).
    void addRaw(std::span<const std::uint8_t> bytes);
    int blocks() const { return blocks_; }  // block 1 included

    // The file. With `patchHeader`, BlocksCount and FileSize are set from what was added (as the
    // recorder does when it stops); otherwise the session header is written as it is.
    Bytes finish(bool patchHeader = true) const;

private:
    double startTime_;
    TSessionHeader session_;
    TRoomHeader room_;
    std::uint32_t roomTrailer_ = 0;
    std::uint32_t roomDataSize_ = 0;
    Bytes body_;
    int blocks_ = 1;
};

}  // namespace veltrin::playback

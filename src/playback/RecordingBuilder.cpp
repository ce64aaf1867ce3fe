/*
 * Assembles a complete recording in memory. The constructor sets default session and room headers;
 * add appends an encoded command frame and its payload to the body and counts a block, while
 * addRaw appends bytes without counting one. finish is const and can run any number of times: it
 * builds block 1 from the room header and a join frame stamped with the start time, then joins the
 * session header, join frame, room block and body.
 */
#include "playback/RecordingBuilder.h"

#include <limits>

#include "playback/RecordingReader.h"
#include "wire/CommandIds.h"

namespace veltrin::playback {

RecordingBuilder::RecordingBuilder(double startTime) : startTime_(startTime) {
    session_.ID = 1;
    session_.Name = "Recorded lesson";
    session_.RecStartTime = startTime;
    session_.RecEndTime = startTime;
    room_.ID = 1001;
    room_.Name = "Recorded room";
}

void RecordingBuilder::add(std::uint16_t commandId, std::uint32_t userId, double timeStamp,
                           std::span<const std::uint8_t> payload, std::int64_t claimedSize) {
    TCommand header(commandId, userId, static_cast<int>(room_.ID & 0xFFFF));
    header.TimeStamp = timeStamp;
    // A non-negative claimedSize is written as it is, so a frame can claim more or fewer bytes
    // than actually follow it.
    header.DataSize = claimedSize >= 0 ? static_cast<std::uint32_t>(claimedSize) : static_cast<std::uint32_t>(payload.size());
    std::uint8_t frame[TCommand::kSize];
    header.encode(frame);
    body_.insert(body_.end(), frame, frame + TCommand::kSize);
    body_.insert(body_.end(), payload.begin(), payload.end());
    // blocks_ starts at 1 for the room block, so after two add calls it is 3.
    ++blocks_;
}

void RecordingBuilder::addRaw(std::span<const std::uint8_t> bytes) {
    body_.insert(body_.end(), bytes.begin(), bytes.end());
}

Bytes RecordingBuilder::finish(bool patchHeader) const {
    const std::uint32_t roomSize = RecordingReader::kRoomBlockMinBytes + roomTrailer_;
    Bytes roomBlock(RecordingReader::kRoomHeaderOffset, 0x5A);
    room_.writeToMD(roomBlock);
    roomBlock.resize(roomSize, 0xA5);

    TCommand join(cmd::JoinVirtualRoom, 0, static_cast<int>(room_.ID & 0xFFFF));
    join.TimeStamp = startTime_;
    join.DataSize = roomDataSize_ != 0 ? roomDataSize_ : roomSize;

    TSessionHeader session = session_;
    const std::size_t total = TSessionHeader::kSize + TCommand::kSize + roomBlock.size() + body_.size();
    if (patchHeader) {
        session.BlocksCount = blocks_;
        // FileSize is an int32: a total above 2147483647 bytes is written as that maximum.
        session.FileSize = total > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())
                               ? std::numeric_limits<std::int32_t>::max()
                               : static_cast<std::int32_t>(total);
    }
    Bytes out;
    out.reserve(total);
    session.writeToMD(out);
    std::uint8_t frame[TCommand::kSize];
    join.encode(frame);
    out.insert(out.end(), frame, frame + TCommand::kSize);
    out.insert(out.end(), roomBlock.begin(), roomBlock.end());
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
}

}  // namespace veltrin::playback

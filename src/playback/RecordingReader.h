#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "playback/RecordingBytes.h"
#include "wire/RoomHeader.h"
#include "wire/SessionHeader.h"
#include "wire/Streams.h"
#include "wire/TCommand.h"

namespace veltrin::playback {

// How a step of the reader ended.
enum class ReadResult {
    Ok,
    NeedMore,   // not all of it has been downloaded yet (or the source answered short): nothing was
                // consumed, ask again later
    TooLarge,   // a size no recording of this file can hold: past the expected size or the bound
    BadHeader,  // the head of the file is not a recording's
    Failed,     // the source failed
};

// Reads a recording file front to back while a download may still be writing it: the session
// header, the room block, then one command frame at a time. Only bytes the download has reported
// are read, in large pieces through a buffer; a step that cannot complete consumes nothing, so it
// can simply be repeated once more has arrived. Payloads that are not wanted are skipped unread.
// One thread.
class RecordingReader {
public:
    static constexpr std::size_t kBufferBytes = 256u << 10;
    // Bytes that must have arrived before the headers are read (they take 2,246 at least).
    static constexpr std::int64_t kMinHeaderBytes = 2000;
    // Block 1's payload: unused bytes, then the room header; anything after it is not used either.
    static constexpr std::uint32_t kRoomHeaderOffset = 54;
    static constexpr std::uint32_t kRoomBlockMinBytes = kRoomHeaderOffset + TRoomHeader::kSize;  // 1484
    // No recorded frame comes near this; a larger size is a broken or hostile file.
    static constexpr std::uint32_t kMaxBlockBytes = 64u << 20;

    // `bufferBytes` (at least kMinBufferBytes): how much one read asks for; blocks larger than the
    // buffer are read straight into their payload.
    static constexpr std::size_t kMinBufferBytes = 4096;
    explicit RecordingReader(std::unique_ptr<RecordingBytes> bytes, std::size_t bufferBytes = kBufferBytes);

    // What the download has written so far, and the size the file will have (-1: unknown).
    void setLimits(std::int64_t downloaded, std::int64_t expected) {
        downloaded_ = downloaded;
        expected_ = expected;
    }
    std::int64_t consumed() const { return bufferOffset_ + static_cast<std::int64_t>(pos_); }
    std::int64_t available() const { return downloaded_ - consumed(); }
    std::int64_t expected() const { return expected_; }

    // Back to the first byte of the file, as if it had just been opened (a jump backwards).
    void rewind();

    // The session header, block 1's frame header and the room header in it.
    ReadResult readHeaders(TSessionHeader& session, TCommand& join, TRoomHeader& room);

    // The header of the next block, once the whole block has been downloaded. The block stays
    // unconsumed until take() or drop().
    ReadResult peekBlock(TCommand& header);
    // Consumes the peeked block, its payload copied into `payload` (reusing its storage).
    ReadResult take(Bytes& payload);
    // Consumes the peeked block without reading its payload.
    void drop();

    // No further block can be read: the expected size is (nearly) reached, or the download has
    // ended and what is left cannot be a whole block.
    bool atEnd(bool downloadEnded) const;

private:
    bool ensure(std::size_t n);  // n bytes buffered from the read position; false: not (yet)
    bool readDirect(std::int64_t offset, std::uint8_t* dst, std::size_t n);
    std::size_t buffered() const { return len_ - pos_; }

    std::unique_ptr<RecordingBytes> bytes_;
    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> buffer_;  // not zeroed: only bytes read are ever looked at
    std::int64_t bufferOffset_ = 0;  // file offset of buffer_[0]
    std::size_t pos_ = 0;            // read position in buffer_
    std::size_t len_ = 0;            // bytes held in buffer_
    std::int64_t downloaded_ = 0;
    std::int64_t expected_ = -1;
    std::uint32_t peekedSize_ = 0;
    bool peeked_ = false;
    bool failed_ = false;
    bool starved_ = false;  // the source had less than the download reported
};

}  // namespace veltrin::playback

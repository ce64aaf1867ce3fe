/*
 * Reads a recording through one buffer that holds the file from bufferOffset_, with pos_ as the
 * read position and len_ as the bytes held, so consumed() is the offset of the next unread byte.
 * Each step first checks downloaded_ and expected_, then buffers bytes with ensure(). Blocks
 * larger than the buffer are read straight into their payload with readDirect(). peekBlock()
 * records a block's size, and take() or drop() then move past that block.
 */
#include "playback/RecordingReader.h"

#include <algorithm>
#include <cstring>

namespace veltrin::playback {

namespace {
constexpr std::size_t kFrame = TCommand::kSize;
// The session header followed by block 1's frame header: everything that must be decoded before
// the room block's size is known.
constexpr std::size_t kHeads = TSessionHeader::kSize + kFrame;  // 762
}  // namespace

RecordingReader::RecordingReader(std::unique_ptr<RecordingBytes> bytes, std::size_t bufferBytes)
    : bytes_(std::move(bytes)),
      capacity_(std::max(bufferBytes, kMinBufferBytes)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_)) {}

void RecordingReader::rewind() {
    bufferOffset_ = 0;
    pos_ = len_ = 0;
    peeked_ = false;
    starved_ = false;
}

bool RecordingReader::ensure(std::size_t n) {
    if (buffered() >= n) return true;
    if (failed_ || n > capacity_ || available() < static_cast<std::int64_t>(n)) return false;
    // Compacts the buffer: the unread bytes move to the front and bufferOffset_ grows by pos_, so
    // consumed() is unchanged. For example, pos_ 1,000 and len_ 3,000 leave 2,000 bytes at index
    // 0.
    if (pos_ != 0) {
        std::memmove(buffer_.get(), buffer_.get() + pos_, buffered());
        bufferOffset_ += static_cast<std::int64_t>(pos_);
        len_ -= pos_;
        pos_ = 0;
    }
    // One large read of everything downloaded that fits, rather than just what is needed now.
    const std::int64_t end = bufferOffset_ + static_cast<std::int64_t>(len_);
    // Because n fits capacity_ and available() covers n, want is at least the n − len_ bytes still
    // missing. The loop therefore stops only with n bytes held or on a short answer, and bytes
    // already read stay buffered for the retry.
    std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(capacity_ - len_), downloaded_ - end));
    while (len_ < n && want > 0) {
        const std::int64_t got =
            bytes_->readAt(bufferOffset_ + static_cast<std::int64_t>(len_), buffer_.get() + len_, want);
        if (got < 0) failed_ = true;
        starved_ = got == 0;
        if (got <= 0) return false;
        len_ += static_cast<std::size_t>(got);
        want -= static_cast<std::size_t>(got);
    }
    return len_ >= n;
}

bool RecordingReader::readDirect(std::int64_t offset, std::uint8_t* dst, std::size_t n) {
    while (n > 0) {
        const std::int64_t got = bytes_->readAt(offset, dst, n);
        if (got < 0) failed_ = true;
        starved_ = got == 0;
        if (got <= 0) return false;
        offset += got;
        dst += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

ReadResult RecordingReader::readHeaders(TSessionHeader& session, TCommand& join, TRoomHeader& room) {
    if (failed_) return ReadResult::Failed;
    if (available() < kMinHeaderBytes || !ensure(kHeads)) return failed_ ? ReadResult::Failed : ReadResult::NeedMore;
    const std::uint8_t* p = buffer_.get() + pos_;
    const TCommand frame = TCommand::decode(p + TSessionHeader::kSize);
    if (frame.DataSize < kRoomBlockMinBytes || frame.DataSize > kMaxBlockBytes) return ReadResult::BadHeader;
    const std::int64_t total = static_cast<std::int64_t>(kHeads) + frame.DataSize;
    if (expected_ >= 0 && consumed() + total > expected_) return ReadResult::BadHeader;
    if (available() < total) return ReadResult::NeedMore;
    // Buffers the room header itself, which ends 2,246 bytes from the start; this always fits a
    // buffer of at least 4,096.
    if (!ensure(kHeads + kRoomBlockMinBytes)) return failed_ ? ReadResult::Failed : ReadResult::NeedMore;
    p = buffer_.get() + pos_;  // ensure() may have moved the bytes
    session = TSessionHeader::decode({p, TSessionHeader::kSize});
    join = frame;
    MemoryInputStream is(std::span<const std::uint8_t>(p + kHeads + kRoomHeaderOffset, TRoomHeader::kSize));
    room.readFromStream(is);
    peeked_ = true;
    // Treating the session header as part of a peeked block of total − kFrame bytes lets drop()
    // skip the whole head in one step, whether or not it is all buffered.
    peekedSize_ = static_cast<std::uint32_t>(total - static_cast<std::int64_t>(kFrame));
    drop();
    return ReadResult::Ok;
}

ReadResult RecordingReader::peekBlock(TCommand& header) {
    if (failed_) return ReadResult::Failed;
    peeked_ = false;
    // Only the frame header is buffered here. The payload is just checked to have been downloaded;
    // take() reads it.
    if (available() < static_cast<std::int64_t>(kFrame) || !ensure(kFrame))
        return failed_ ? ReadResult::Failed : ReadResult::NeedMore;
    header = TCommand::decode(buffer_.get() + pos_);
    const std::int64_t total = static_cast<std::int64_t>(kFrame) + header.DataSize;
    if (header.DataSize > kMaxBlockBytes) return ReadResult::TooLarge;
    if (expected_ >= 0 && consumed() + total > expected_) return ReadResult::TooLarge;
    if (available() < total) return ReadResult::NeedMore;
    peeked_ = true;
    peekedSize_ = header.DataSize;
    return ReadResult::Ok;
}

ReadResult RecordingReader::take(Bytes& payload) {
    // peeked_ is cleared only on success, so a take() that answers NeedMore can be repeated with
    // nothing consumed.
    if (!peeked_) return ReadResult::Failed;
    const std::size_t n = peekedSize_;
    payload.resize(n);
    if (kFrame + n <= capacity_) {
        if (!ensure(kFrame + n)) return failed_ ? ReadResult::Failed : ReadResult::NeedMore;
        if (n != 0) std::memcpy(payload.data(), buffer_.get() + pos_ + kFrame, n);
        pos_ += kFrame + n;
    } else {
        // Larger than the buffer: straight from the file into the payload, and the buffer restarts
        // after it.
        const std::size_t have = std::min(buffered() > kFrame ? buffered() - kFrame : 0, n);
        if (have != 0) std::memcpy(payload.data(), buffer_.get() + pos_ + kFrame, have);
        const std::int64_t from = consumed() + static_cast<std::int64_t>(kFrame + have);
        if (!readDirect(from, payload.data() + have, n - have)) return failed_ ? ReadResult::Failed : ReadResult::NeedMore;
        bufferOffset_ = from + static_cast<std::int64_t>(n - have);
        pos_ = len_ = 0;
    }
    peeked_ = false;
    return ReadResult::Ok;
}

// If the block reaches past the buffered bytes, the buffer restarts empty at the block's end, and
// the skipped payload is never read.
void RecordingReader::drop() {
    if (!peeked_) return;
    const std::size_t n = kFrame + peekedSize_;
    if (n <= buffered()) {
        pos_ += n;
    } else {
        bufferOffset_ = consumed() + static_cast<std::int64_t>(n);
        pos_ = len_ = 0;
    }
    peeked_ = false;
}

bool RecordingReader::atEnd(bool downloadEnded) const {
    if (expected_ >= 0 && consumed() + static_cast<std::int64_t>(kFrame) >= expected_) return true;
    if (!downloadEnded) return false;
    // The download is over and the file holds less than it reported: nothing more will come.
    if (starved_ || failed_) return true;
    if (available() < static_cast<std::int64_t>(kFrame)) return true;
    // Everything has arrived: a block whose payload runs past it never completes.
    if (buffered() >= kFrame) {
        const TCommand header = TCommand::decode(buffer_.get() + pos_);
        return available() < static_cast<std::int64_t>(kFrame) + header.DataSize;
    }
    // atEnd is const and reads nothing. With the next frame header not buffered, it cannot judge
    // the block and answers false.
    return false;
}

}  // namespace veltrin::playback

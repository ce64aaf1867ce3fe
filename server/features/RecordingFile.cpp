/*
 * Writes a recording file. open creates it with a blank header, append gathers each frame and its
 * stamp into a buffer that flush writes out in large pieces, and finish rewrites the header at
 * offset 0 with the final block count and size before closing. After any failure, fail keeps the
 * first error and later appends are refused. A failed flush first cuts the file back to the end of
 * the last whole block.
 */
#include "server/features/RecordingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "wire/VCTools.h"

namespace veltrin::server {

namespace {
// The header's FileSize is a signed 32-bit field, so the file may not grow beyond its largest
// value.
constexpr std::uint64_t kMaxFileSize = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
}  // namespace

namespace {
Bytes encode(const RecordingHeader& header) {
    Bytes md;
    md.reserve(RecordingHeader::kSize);
    header.writeToMD(md);
    return md;
}
}  // namespace

// Releasing an unfinished writer closes the file without updating its header, so the blank header
// stays.
RecordingWriter::~RecordingWriter() { abandon(); }

bool RecordingWriter::fail(const char* what, int error) {
    if (!failed_) error_ = std::string(what) + ": " + std::strerror(error);
    failed_ = true;
    return false;
}

bool RecordingWriter::open(const std::string& path) {
    // O_EXCL: a name is never reused, so an existing file is somebody else's.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) return fail("cannot create the recording", errno);
    buffer_.reserve(kGather + 64 * 1024);
    // A default header reserves its place at the start of the file; finish overwrites it, and
    // bytes_ begins at its size.
    buffer_ = encode(RecordingHeader{});
    bytes_ = buffer_.size();
    return flush();
}

bool RecordingWriter::flush() {
    std::size_t done = 0;
    int error = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns zero bytes is treated as a full disk.
            error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    written_ += done;
    buffer_.clear();
    if (error == 0) {
        pendingEnds_.clear();
        return true;
    }
    // Only whole blocks count: the rest of what was gathered is lost, and a block cut short is
    // cut off the file.
    std::uint64_t whole = written_ - done;  // where this write began: a block boundary
    for (const std::uint64_t end : pendingEnds_) {
        if (end <= written_) {
            whole = end;
        } else {
            --blocks_;
        }
    }
    pendingEnds_.clear();
    bytes_ = whole;
    if (written_ > bytes_) static_cast<void>(::ftruncate(fd_, static_cast<off_t>(bytes_)));
    written_ = bytes_;
    return fail("cannot write the recording", error);
}

bool RecordingWriter::append(TCommand header, double timeStamp, std::span<const std::uint8_t> payload) {
    if (fd_ < 0 || failed_) return false;
    const std::uint64_t size = TCommand::kSize + payload.size();
    // A frame that would take the file past kMaxFileSize fails the writer instead of being
    // skipped.
    if (bytes_ + size > kMaxFileSize) return fail("the recording is full", EFBIG);
    header.TimeStamp = timeStamp;
    header.DataSize = static_cast<std::uint32_t>(payload.size());
    const std::size_t at = buffer_.size();
    buffer_.resize(at + TCommand::kSize);
    header.encode(buffer_.data() + at);
    buffer_.insert(buffer_.end(), payload.begin(), payload.end());
    bytes_ += size;
    ++blocks_;
    pendingEnds_.push_back(bytes_);
    // Frames stay in memory until the buffer reaches kGather; false means the flush failed.
    return buffer_.size() < kGather || flush();
}

bool RecordingWriter::finish(RecordingHeader header) {
    if (fd_ < 0) return false;
    bool ok = failed_ ? false : flush();
    header.BlocksCount = blocks_;
    header.FileSize = static_cast<std::int32_t>(bytes_);
    // The header is written even after a failure: what did reach the disk stays playable.
    const Bytes encoded = encode(header);
    if (::pwrite(fd_, encoded.data(), encoded.size(), 0) != static_cast<ssize_t>(encoded.size()))
        ok = fail("cannot write the recording's header", errno);
    if (::close(fd_) != 0) ok = fail("cannot close the recording", errno);
    fd_ = -1;
    return ok;
}

void RecordingWriter::abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

}  // namespace veltrin::server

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
// Large writes: a recording is appended block by block, and most blocks are small.
constexpr std::size_t kWriteBuffer = 1u << 20;
constexpr std::uint64_t kMaxFileSize = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
}  // namespace

Bytes RecordingHeader::encode() const {
    Bytes md;
    md.reserve(kSize);
    VCTools::writeIntMD(md, ID);
    VCTools::writeFixedStringMD(md, Name, 200);
    VCTools::writeDoubleMD(md, RecStartTime);
    VCTools::writeDoubleMD(md, RecEndTime);
    VCTools::writeIntMD(md, SessionDuration);
    VCTools::writeIntMD(md, FileSize);
    VCTools::writeFixedStringMD(md, Description, 250);
    VCTools::writeIntMD(md, BlocksCount);
    VCTools::writeFixedStringMD(md, OriginalFileName, 255);
    return md;
}

RecordingWriter::~RecordingWriter() { abandon(); }

bool RecordingWriter::fail(const char* what) {
    if (!failed_) error_ = std::string(what) + ": " + std::strerror(errno);
    failed_ = true;
    return false;
}

bool RecordingWriter::open(const std::string& path) {
    // O_EXCL: a name is never reused, so an existing file is somebody else's.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create the recording");
    file_ = ::fdopen(fd, "wb");
    if (!file_) {
        ::close(fd);
        return fail("cannot open the recording");
    }
    std::setvbuf(file_, nullptr, _IOFBF, kWriteBuffer);
    const Bytes blank = RecordingHeader{}.encode();
    if (std::fwrite(blank.data(), 1, blank.size(), file_) != blank.size()) return fail("cannot write the recording");
    bytes_ = blank.size();
    return true;
}

bool RecordingWriter::append(TCommand header, double timeStamp, std::span<const std::uint8_t> payload) {
    if (!file_ || failed_) return false;
    const std::uint64_t size = TCommand::kSize + payload.size();
    if (bytes_ + size > kMaxFileSize) {
        errno = EFBIG;
        return fail("the recording is full");
    }
    header.TimeStamp = timeStamp;
    header.DataSize = static_cast<std::uint32_t>(payload.size());
    std::uint8_t encoded[TCommand::kSize];
    header.encode(encoded);
    if (std::fwrite(encoded, 1, sizeof encoded, file_) != sizeof encoded ||
        (!payload.empty() && std::fwrite(payload.data(), 1, payload.size(), file_) != payload.size()))
        return fail("cannot write the recording");
    bytes_ += size;
    ++blocks_;
    return true;
}

bool RecordingWriter::finish(RecordingHeader header) {
    if (!file_) return false;
    header.BlocksCount = blocks_;
    header.FileSize = static_cast<std::int32_t>(bytes_);
    const Bytes encoded = header.encode();
    bool ok = !failed_;
    if (std::fflush(file_) != 0) ok = fail("cannot write the recording");
    if (!ok) {
        // A block cut short by the failure would read as garbage: the file ends with the last
        // whole block.
        struct stat st {};
        if (::fstat(::fileno(file_), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > bytes_)
            static_cast<void>(::ftruncate(::fileno(file_), static_cast<off_t>(bytes_)));
    }
    // The header is written even after a failure: what did reach the disk stays playable.
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(encoded.data(), 1, encoded.size(), file_) != encoded.size())
        ok = fail("cannot write the recording's header");
    if (std::fflush(file_) != 0) ok = fail("cannot write the recording's header");
    if (std::fclose(file_) != 0) ok = fail("cannot close the recording");
    file_ = nullptr;
    return ok;
}

void RecordingWriter::abandon() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace veltrin::server

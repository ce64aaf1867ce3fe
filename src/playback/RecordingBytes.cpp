/*
 * Opens a recording read-only and reads it at explicit offsets; the descriptor belongs to the
 * RecordingFile and is closed with it.
 */
#include "playback/RecordingBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wire/Log.h"

namespace veltrin::playback {

std::unique_ptr<RecordingFile> RecordingFile::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        logf("Playback cannot open %s: %s", path.c_str(), std::strerror(errno));
        return nullptr;
    }
    return std::make_unique<RecordingFile>(fd);
}

RecordingFile::~RecordingFile() {
    ::close(fd_);
}

std::int64_t RecordingFile::readAt(std::int64_t offset, std::uint8_t* dst, std::size_t n) {
    for (;;) {
        // pread leaves the descriptor's offset alone and may return fewer than n bytes, or 0 at
        // end of file; an interrupted call is retried.
        const ssize_t got = ::pread(fd_, dst, n, static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        logf("Playback read failed: %s", std::strerror(errno));
        return -1;
    }
}

}  // namespace veltrin::playback

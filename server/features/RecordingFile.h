#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "server/core/Wire.h"
#include "wire/SessionHeader.h"

namespace veltrin::server {

// The server writes a recording's header twice: blank when the recording starts, complete when it
// ends.
using RecordingHeader = TSessionHeader;

// One recording being written: the header, then command frames, each stamped with the time it
// was recorded. Output is gathered into large writes. A failed write leaves the writer failed for
// good with the file cut back to its last whole block, so the header it completes describes
// exactly what is on the disk. The file format counts bytes in an int, so the writer refuses a
// block that would take the file past that.
class RecordingWriter {
public:
    RecordingWriter() = default;
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;
    ~RecordingWriter();

    // Creates `path` (which must not exist yet) with a blank header.
    bool open(const std::string& path);
    // One block: `header` stamped with `timeStamp`, DataSize the payload's length.
    bool append(TCommand header, double timeStamp, std::span<const std::uint8_t> payload);
    // Writes what is gathered, the final header (counts and size filled in) and closes the file.
    bool finish(RecordingHeader header);
    // Closes without a final header (the file is abandoned).
    void abandon();

    bool isOpen() const { return fd_ >= 0; }
    bool failed() const { return failed_; }
    // Whole blocks and bytes of the recording (on the disk once finished).
    std::int32_t blocks() const { return blocks_; }
    std::uint64_t bytes() const { return bytes_; }
    const std::string& error() const { return error_; }

    // Gathered bytes beyond this are written out.
    static constexpr std::size_t kGather = 1u << 20;

private:
    bool flush();
    bool fail(const char* what, int error);

    int fd_ = -1;
    Bytes buffer_;
    std::uint64_t written_ = 0;                // bytes on the disk
    std::vector<std::uint64_t> pendingEnds_;   // file offsets where the gathered blocks end
    std::int32_t blocks_ = 0;
    std::uint64_t bytes_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace veltrin::server

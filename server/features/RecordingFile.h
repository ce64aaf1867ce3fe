#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "server/core/Wire.h"

namespace veltrin::server {

// The 740-byte header at the start of a recording file. The server writes it twice: empty when
// the recording starts, complete when it ends.
struct RecordingHeader {
    static constexpr std::size_t kSize = 740;

    std::int32_t ID = 0;
    std::string Name;  // fixed 200
    double RecStartTime = 0;
    double RecEndTime = 0;
    std::int32_t SessionDuration = 0;  // seconds
    std::int32_t FileSize = 0;
    std::string Description;  // fixed 250
    std::int32_t BlocksCount = 0;
    std::string OriginalFileName;  // fixed 255

    Bytes encode() const;
};

// One recording being written: the header, then command frames, each stamped with the time it
// was recorded. Output is buffered; a failed write leaves the writer failed for good, and the
// owner decides what happens to the recording. The file format counts bytes in an int, so the
// writer refuses a block that would take the file past that.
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
    // Writes the final header and closes the file.
    bool finish(RecordingHeader header);
    // Closes without a final header (the file is abandoned).
    void abandon();

    bool isOpen() const { return file_ != nullptr; }
    bool failed() const { return failed_; }
    std::int32_t blocks() const { return blocks_; }
    std::uint64_t bytes() const { return bytes_; }
    const std::string& error() const { return error_; }

private:
    bool fail(const char* what);

    std::FILE* file_ = nullptr;
    std::int32_t blocks_ = 0;
    std::uint64_t bytes_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace veltrin::server

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace veltrin::playback {

// Where a recording's bytes come from: the temporary file a download is still writing, or, in
// tests and the fuzzer, a source that answers in odd pieces.
class RecordingBytes {
public:
    virtual ~RecordingBytes() = default;
    // Up to `n` bytes at `offset`. May answer fewer than asked even inside what exists (a file
    // being written, a slow source): 0 means nothing there yet, -1 a failure.
    virtual std::int64_t readAt(std::int64_t offset, std::uint8_t* dst, std::size_t n) = 0;
};

// A file on disk, read with positioned reads so the reader's position never depends on what the
// writer of the same file does with its own.
class RecordingFile final : public RecordingBytes {
public:
    // Nothing when the file cannot be opened (the reason is logged).
    static std::unique_ptr<RecordingFile> open(const std::string& path);
    explicit RecordingFile(int fd) : fd_(fd) {}  // takes the descriptor over
    ~RecordingFile() override;
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    std::int64_t readAt(std::int64_t offset, std::uint8_t* dst, std::size_t n) override;

private:
    int fd_;
};

}  // namespace veltrin::playback

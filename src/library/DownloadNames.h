#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrin {

// A file name that came from the server or from another participant, made safe to create in the
// user's Downloads folder: only its last component after '/' or '\', without NUL or control
// characters, never "", "." or ".." (those become "download"), at most 255 bytes with the
// extension kept. The result never contains a path separator.
std::string reduceDownloadName(std::string_view wireName);

// "name (n).ext" for the n-th alternative of a name that is taken (n ≥ 1), still within 255 bytes.
std::string numberedName(std::string_view name, int n);

// A download being written: a hidden partial file in the target folder, created exclusively and
// never through a symbolic link, that becomes the named file only when complete. The user's files
// are never replaced: a taken name gets " (1)", " (2)", ... before its extension. A file that is
// neither committed nor kept is removed when this object goes.
class PartialDownload {
public:
    PartialDownload() = default;
    PartialDownload(const PartialDownload&) = delete;
    PartialDownload& operator=(const PartialDownload&) = delete;
    ~PartialDownload();

    // Opens the partial file in `folder` for the (already reduced) name. False when the folder
    // cannot be opened or no file can be made there; errorText() then says why.
    bool create(const std::string& folder, const std::string& name);
    // Writes all of the bytes; false on a failed write.
    bool write(const void* data, std::size_t size);
    // Syncs, gives the file its name (mode 0644) and answers the full path of what was made.
    std::optional<std::string> commit();
    // Removes the partial file.
    void abort();

    const std::string& errorText() const { return error_; }

private:
    int dirFd_ = -1;
    int fd_ = -1;
    std::string folder_;
    std::string name_;
    std::string partialName_;
    std::string error_;
};

}  // namespace veltrin

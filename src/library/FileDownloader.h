#pragma once

#include <cstdint>
#include <string>

#include "library/FileTransferConnection.h"

namespace veltrin {

// Fetches one file of the room's library into a local folder. The server's name is reduced to a
// safe last component (DownloadNames.h); the file is streamed to disk and appears under that name,
// or "name (n).ext" when the name is taken, only once every byte has arrived.
class FileDownloader : public FileTransferConnection {
public:
    // Files the server claims to be larger than this are refused (300) before anything is written.
    static constexpr std::int64_t kDefaultMaxFileSize = std::int64_t{1} << 30;

    using FileTransferConnection::FileTransferConnection;

    void setMaxFileSize(std::int64_t bytes) { maxFileSize_ = bytes; }

    // Answers 0 (with the file's path in savedPath, or no file at all when the server sent an
    // empty one), 16 (no local file could be made), 300 (connection, stream, stall, a claimed size
    // over the limit or a cut body), the version check's result or the server's Result word.
    // Always disconnects at the end.
    int DownloadFile(const std::string& serverName, const std::string& localFolder, std::int32_t userId,
                     std::int32_t roomId, std::string* savedPath = nullptr);

private:
    int receive(const std::string& serverName, const std::string& localFolder, std::int32_t userId,
                std::int32_t roomId, std::string* savedPath);

    std::int64_t maxFileSize_ = kDefaultMaxFileSize;
};

}  // namespace veltrin

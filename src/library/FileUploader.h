#pragma once

#include <cstdint>
#include <string>

#include "library/FileTransferConnection.h"

namespace veltrin {

// Sends files into the room's library. One connection serves several uploads when the caller
// asks to stay connected; a failed upload drops it, so the next call connects afresh.
class FileUploader : public FileTransferConnection {
public:
    using FileTransferConnection::FileTransferConnection;

    // The command an upload travels in: 4 → 50 (presentation summary), 5 → 51 (slide), else 16.
    static int commandForDocType(int docTypeId);

    // Streams the file from disk (it is never held whole in memory). Answers 0, 17 (no such
    // file), 300 (connection, stream, a file too big for one frame or one that changed while
    // being sent), the version check's result or the server's Result word.
    int UploadFile(const std::string& path, const std::string& comment, const std::string& groupName,
                   std::int32_t roomId, int docTypeId, std::int32_t custInfo, std::int32_t uid,
                   const std::string& fullName, bool disconnectOnEnd);
};

}  // namespace veltrin

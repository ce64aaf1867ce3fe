/*
 * Uploads one local file as a library command. UploadFile connects when needed, opens and checks
 * the file, and sends a command header plus TFileInfo1 followed by the file's bytes in chunks
 * within the same frame. The server's Result word is the answer. The connection is kept only after
 * a successful upload that was not asked to end it.
 */
#include "library/FileUploader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <vector>

#include "wire/CommandIds.h"
#include "wire/FileInfo.h"
#include "wire/Handshake.h"
#include "wire/VCTools.h"

namespace veltrin {

namespace {

constexpr std::size_t kChunkSize = 256 * 1024;

// Closes the descriptor on every return path of UploadFile.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// Splits on '/' only: "/home/u/a.pdf" gives "a.pdf".
std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

}  // namespace

int FileUploader::commandForDocType(int docTypeId) {
    switch (docTypeId) {
        case 4: return cmd::UploadPresentation;
        case 5: return cmd::UploadSlide;
        default: return cmd::UploadDocument;
    }
}

int FileUploader::UploadFile(const std::string& path, const std::string& comment, const std::string& groupName,
                             std::int32_t roomId, int docTypeId, std::int32_t custInfo, std::int32_t uid,
                             const std::string& fullName, bool disconnectOnEnd) {
    if (!connected()) {
        const int result = Connect();
        if (result != kResultSuccess) return result;
    }
    FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat st {};
    // Directories, devices and pipes are refused as missing too, and the connection is dropped.
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Disconnect();
        return kTransferSourceMissing;
    }
    // DataSize is a 32-bit count that the server reads as signed.
    const auto limit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) - TFileInfo1::kSize;
    // With limit at INT32_MAX minus the info size, the frame's data size below (info plus file)
    // still fits a signed 32-bit count.
    if (st.st_size > limit) {
        Disconnect();
        return kResultExchangeFailed;
    }
    const std::int64_t size = st.st_size;

    TFileInfo1 info;
    info.FileName = info.OriginalName = lastComponent(path);
    info.FileType = "." + extensionOf(info.FileName);
    // The check above keeps this within 32 bits.
    info.FileSize = static_cast<std::int32_t>(size);
    info.Comment1 = comment;
    info.UploadUser = fullName;
    info.UploadDateTime = VCTools::convertToDouble(std::chrono::system_clock::now());
    info.CustomData = custInfo;
    info.RoomId = roomId;
    info.GroupName = groupName;

    Bytes head;
    head.reserve(TCommand::kSize + TFileInfo1::kSize);
    VCTools::writeCommandMD(head, TCommand(commandForDocType(docTypeId), static_cast<std::uint32_t>(uid), roomId,
                                           static_cast<std::uint32_t>(TFileInfo1::kSize + size)));
    info.writeToMD(head);

    // A failed header write skips the loop and ends with 300.
    bool sent = output().writeAll(head.data(), head.size());
    std::vector<char> chunk(static_cast<std::size_t>(std::min<std::int64_t>(size, kChunkSize)));
    std::int64_t done = 0;
    while (sent && done < size) {
        // Never more than what remains, so a file that grew since fstat sends only the announced
        // size.
        const ssize_t n = ::read(file.fd, chunk.data(), static_cast<std::size_t>(std::min<std::int64_t>(
                                                             size - done, static_cast<std::int64_t>(chunk.size()))));
        // An interrupted read is retried without counting anything.
        if (n < 0 && errno == EINTR) continue;
        // A file cut short while being sent cannot fill the frame it announced.
        if (n <= 0 || !output().writeAll(chunk.data(), static_cast<std::size_t>(n))) {
            sent = false;
            break;
        }
        done += n;
        reportProgress(done, size);
    }
    // 300 unless every byte went out and no cancel came; then the server's Result word decides.
    int result = kResultExchangeFailed;
    if (sent && !cancelled()) {
        TCommand answer;
        if (VCTools::readCommandNoCreate(input(), answer)) result = answer.Result;
    }
    if (disconnectOnEnd || result != kResultSuccess) Disconnect();
    return result;
}

}  // namespace veltrin

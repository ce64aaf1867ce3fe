/*
 * Fetches one library file over the file channel. DownloadFile connects when needed, hands the
 * exchange to receive and disconnects afterwards. receive sends a DownloadFile command carrying a
 * TFileInfo request, reads the answer and the file's info, then streams the body into a
 * PartialDownload, which takes its name only once every announced byte is written.
 */
#include "library/FileDownloader.h"

#include <vector>

#include "library/DownloadNames.h"
#include "wire/CommandIds.h"
#include "wire/FileInfo.h"
#include "wire/Handshake.h"
#include "wire/Log.h"
#include "wire/VCTools.h"

namespace veltrin {

namespace {

// Largest single read from the stream; the buffer below is never bigger.
constexpr std::size_t kChunkSize = 256 * 1024;

// Text after the last dot, or empty when there is none or the dot leads the name: "notes.tar.gz"
// gives "gz", ".bashrc" gives "".
std::string extensionOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

}  // namespace

int FileDownloader::DownloadFile(const std::string& serverName, const std::string& localFolder,
                                 std::int32_t userId, std::int32_t roomId, std::string* savedPath) {
    // Cleared first so that any failure leaves no stale path behind.
    if (savedPath) savedPath->clear();
    if (!connected()) {
        const int result = Connect();
        if (result != kResultSuccess) return result;
    }
    const int result = receive(serverName, localFolder, userId, roomId, savedPath);
    Disconnect();
    return result;
}

int FileDownloader::receive(const std::string& serverName, const std::string& localFolder, std::int32_t userId,
                            std::int32_t roomId, std::string* savedPath) {
    // The local name comes from reduceDownloadName, while the request below keeps the server's own
    // spelling of the last component.
    const std::string localName = reduceDownloadName(serverName);
    TFileInfo request;
    // The server knows its files by their last component too; it gets the name as given (minus any
    // folder), so that it can answer for it or refuse it.
    const std::size_t slash = serverName.find_last_of("/\\");
    request.FileName = request.OriginalName = slash == std::string::npos ? serverName : serverName.substr(slash + 1);
    request.FileType = "." + extensionOf(request.FileName);

    Bytes frame;
    frame.reserve(TCommand::kSize + TFileInfo::kSize);
    VCTools::writeCommandMD(frame, TCommand(cmd::DownloadFile, static_cast<std::uint32_t>(userId), roomId,
                                            static_cast<std::uint32_t>(TFileInfo::kSize)));
    request.writeToMD(frame);
    if (!output().writeAll(frame.data(), frame.size())) return kResultExchangeFailed;

    TCommand answer;
    if (!VCTools::readCommandNoCreate(input(), answer)) return kResultExchangeFailed;
    // A non-zero Result is answered as it is, before any local file is made.
    if (answer.Result != 0) return answer.Result;
    TFileInfo info;
    info.readFromStream(input());
    if (!VCTools::checkIS(input())) return kResultExchangeFailed;
    // The size is the sender's claim: nothing is made for an empty or negative one, and nothing is
    // reserved for a large one — the bytes go to disk as they come.
    const std::int64_t size = info.FileSize;
    if (size < 1) return kResultSuccess;
    if (size > maxFileSize_) {
        logf("download refused: %lld bytes announced", static_cast<long long>(size));
        return kResultExchangeFailed;
    }
    PartialDownload file;
    if (!file.create(localFolder, localName)) {
        logf("download: %s", file.errorText().c_str());
        return kTransferNoLocalFile;
    }
    // A 1000-byte file gets a 1000-byte buffer; anything over 256 KiB gets 256 KiB.
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::int64_t>(size, kChunkSize)));
    std::int64_t done = 0;
    while (done < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(size - done, kChunkSize));
        // readSome may give fewer bytes than asked; the loop keeps reading until the announced
        // size is reached.
        const std::size_t got = input().readSome(chunk.data(), want);
        // Every early return destroys file, which removes the partial file, so a cut download
        // leaves nothing under the target name.
        if (got == 0 || cancelled()) return kResultExchangeFailed;  // cut, stalled or cancelled
        if (!file.write(chunk.data(), got)) {
            logf("download: %s", file.errorText().c_str());
            return kResultExchangeFailed;
        }
        done += static_cast<std::int64_t>(got);
        reportProgress(done, size);
    }
    // Only here does the file take its name, numbered when the name is taken.
    auto path = file.commit();
    if (!path) {
        logf("download: %s", file.errorText().c_str());
        return kResultExchangeFailed;
    }
    if (savedPath) *savedPath = *path;
    return kResultSuccess;
}

}  // namespace veltrin

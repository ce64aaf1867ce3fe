/*
 * Serves the file channel: each connection gets a FileChannel that cuts the raw byte stream into
 * frames, streams uploads into the room's library folder and sends downloads from it. feed moves
 * through the steps Header, Record, then Body for uploads or Sending for downloads, and returns to
 * Header after each frame. Every frame's sender must currently be in the room it names, checked
 * once before the record is read and again when an upload completes. Any frame that cannot be
 * handled refuses and closes the connection, because the bytes after it can no longer be framed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "server/core/Client.h"
#include "server/core/Room.h"
#include "server/core/Server.h"
#include "server/features/Features.h"
#include "server/features/LibraryStore.h"
#include "wire/CommandIds.h"
#include "wire/Log.h"
#include "wire/VCTools.h"

namespace veltrin::server {

namespace {

constexpr std::uint16_t kRefused = 1;
// A download is queued this much at a time, the next piece once the last one is written.
constexpr std::size_t kSendChunk = 1u << 20;

// The store is opened on each use, and null means the library folder could not be opened.
LibraryStore* openStore(Server& server) {
    auto& store = server.extensions().get<LibraryStore>();
    return store.open(server.options().libraryDir) ? &store : nullptr;
}

bool isUpload(std::uint16_t id) {
    return id == cmd::UploadDocument || id == cmd::UploadPresentation || id == cmd::UploadSlide;
}

// One connection of the file channel: frames are cut here rather than by the connection, because
// an upload's body goes to disk as it arrives instead of being held whole. A frame is a 22-byte
// header, its file-information record and, for uploads, the file's bytes.
class FileChannel {
public:
    explicit FileChannel(Server& server) : server_(server) {}
    FileChannel(const FileChannel&) = delete;
    FileChannel& operator=(const FileChannel&) = delete;
    // Removes the file of an upload that never finished and closes any download that is still
    // open.
    ~FileChannel() { dropUpload(); closeSending(); }

    // One call may hold a partial frame or several frames, so the loop keeps handing the remaining
    // bytes to whichever step is current.
    void feed(Client& client, std::span<const std::uint8_t> data) {
        while (!data.empty() && !client.finishing()) {
            switch (step_) {
                case Step::Header:
                    if (gather(data, TCommand::kSize)) startFrame(client);
                    break;
                case Step::Record:
                    if (gather(data, recordSize_)) endRecord(client);
                    break;
                case Step::Body: {
                    // Only the bytes still owed to this body are written; whatever follows them is
                    // the next frame's header.
                    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, data.size()));
                    if (!writeBody(data.first(n))) {
                        refuse(client, "cannot store upload");
                        return;
                    }
                    data = data.subspan(n);
                    left_ -= n;
                    if (left_ == 0) finishUpload(client);
                    break;
                }
                // A client has to wait for the whole download before sending anything more.
                case Step::Sending:
                    refuse(client, "input while a download is sent");
                    return;
            }
        }
    }

private:
    enum class Step { Header, Record, Body, Sending };

    // Moves bytes into the frame buffer until it holds `size`; answers whether it does.
    bool gather(std::span<const std::uint8_t>& data, std::size_t size) {
        // Takes only what is missing, so the buffer fills to exactly `size` and the following
        // bytes stay in `data`.
        const std::size_t n = std::min(size - buffer_.size(), data.size());
        buffer_.insert(buffer_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
        data = data.subspan(n);
        return buffer_.size() == size;
    }

    // The room the frame names, when its sender is in it now.
    Room* senderRoom() {
        Client* main = server_.findOnline(static_cast<std::int32_t>(frame_.UserID));
        if (!main || !main->room()) return nullptr;
        // RoomIndex is 16 bits, so the room id is truncated before comparing: room 70000 matches a
        // RoomIndex of 4464.
        return static_cast<std::uint16_t>(main->room()->id()) == frame_.RoomIndex ? main->room() : nullptr;
    }

    // A nonzero dataSize replaces the payload length in the header, for a download whose file
    // bytes follow in later sends.
    void answer(Client& client, std::uint16_t result, std::span<const std::uint8_t> payload = {},
                std::uint32_t dataSize = 0) {
        TCommand header(frame_.CommandID, frame_.UserID, frame_.RoomIndex,
                        dataSize != 0 ? dataSize : static_cast<std::uint32_t>(payload.size()));
        header.Result = result;
        Bytes out;
        VCTools::writeCommandMD(out, header);
        out.insert(out.end(), payload.begin(), payload.end());
        client.send(std::move(out));
    }

    // Answers 1 and ends the connection: what follows the frame can no longer be framed.
    void refuse(Client& client, const char* why) {
        dropUpload();
        answer(client, kRefused);
        client.closeAfterFlush(why);
    }

    void startFrame(Client& client) {
        frame_ = TCommand::decode(buffer_.data());
        buffer_.clear();
        server_.traceFrame(client, frame_);
        if (isUpload(frame_.CommandID)) {
            if (frame_.DataSize < static_cast<std::uint32_t>(TFileInfo1::kSize)) return refuse(client, "short upload");
            // DataSize counts the record as well as the file, so DataSize of TFileInfo1::kSize +
            // 500 leaves 500 body bytes.
            left_ = frame_.DataSize - static_cast<std::uint32_t>(TFileInfo1::kSize);
            // The size limit is applied before any byte of the body is accepted.
            if (left_ > server_.options().maxUpload) return refuse(client, "upload too large");
            recordSize_ = TFileInfo1::kSize;
        } else if (frame_.CommandID == cmd::DownloadFile) {
            // A download request is exactly one TFileInfo record with nothing after it.
            if (frame_.DataSize != static_cast<std::uint32_t>(TFileInfo::kSize)) return refuse(client, "bad request");
            recordSize_ = TFileInfo::kSize;
        } else {
            return refuse(client, "not a file command");
        }
        // Strangers are refused before their bytes are read.
        if (!senderRoom()) return refuse(client, "not in that room");
        step_ = Step::Record;
    }

    void endRecord(Client& client) {
        MemoryInputStream in(std::span<const std::uint8_t>(buffer_.data(), buffer_.size()));
        if (frame_.CommandID == cmd::DownloadFile) {
            TFileInfo request;
            request.readFromStream(in);
            buffer_.clear();
            // Set back to Header first, because startDownload either refuses and stays there or
            // switches to Sending.
            step_ = Step::Header;
            startDownload(client, request);
            return;
        }
        upload_ = TFileInfo1{};
        upload_.readFromStream(in);
        buffer_.clear();
        // The record's own size has to match the body length taken from the frame header.
        if (upload_.FileSize < 0 || static_cast<std::uint64_t>(upload_.FileSize) != left_) {
            return refuse(client, "upload size does not match its frame");
        }
        LibraryStore* store = openStore(server_);
        auto path = store ? store->newFilePath(senderRoom()->id()) : std::nullopt;
        if (!path) return refuse(client, "no library folder");
        // O_EXCL and O_NOFOLLOW make the open fail when something, a symbolic link included,
        // already exists at the path.
        fd_ = ::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) return refuse(client, "cannot store upload");
        path_ = *path;
        step_ = Step::Body;
        // An empty file has no body bytes to wait for, and feed would not run the Body step
        // without data.
        if (left_ == 0) finishUpload(client);
    }

    bool writeBody(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            // An interrupted write is retried; any other error, or a zero-byte write, fails the
            // upload.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
        return true;
    }

    // The sender is checked again because it may have left the room while the body was arriving;
    // if so, the file is deleted.
    void finishUpload(Client& client) {
        ::close(fd_);
        fd_ = -1;
        step_ = Step::Header;
        Room* room = senderRoom();
        LibraryStore* store = openStore(server_);
        if (!room || !store) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
            answer(client, kRefused);
            return;
        }
        StoredFile file{upload_, path_};
        file.info.ID = store->nextId();
        file.info.RoomId = room->id();
        RoomLibrary& library = store->room(room->id());
        if (frame_.CommandID == cmd::UploadSlide) {
            // Slides are keyed by (Comment1, FileName): a second upload under the same key
            // replaces the first and deletes the old file.
            auto& slot = library.slides[{file.info.Comment1, file.info.FileName}];
            if (!slot.path.empty()) {
                std::error_code ignored;
                std::filesystem::remove(slot.path, ignored);
            }
            slot = std::move(file);
        } else if (frame_.CommandID == cmd::UploadPresentation) {
            library.presentations.push_back(std::move(file));
        } else {
            library.documents.push_back(std::move(file));
        }
        // Cleared so that dropUpload no longer treats the stored file as an unfinished upload and
        // deletes it.
        path_.clear();
        store->save();
        answer(client, 0);
    }

    // Looks only among the documents of the sender's room, by FileName.
    void startDownload(Client& client, const TFileInfo& request) {
        LibraryStore* store = openStore(server_);
        Room* room = senderRoom();
        const StoredFile* file = store && room ? store->room(room->id()).document(request.FileName) : nullptr;
        if (file) sendFd_ = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (!file || sendFd_ < 0 || ::fstat(sendFd_, &st) != 0 ||
            st.st_size > std::numeric_limits<std::int32_t>::max() - TFileInfo::kSize) {
            closeSending();
            answer(client, kRefused);
            return;
        }
        TFileInfo info;
        info.ID = file->info.ID;
        info.FileName = file->info.FileName;
        info.OriginalName = file->info.OriginalName;
        // The size sent comes from the open file, not from the stored record.
        info.FileSize = static_cast<std::int32_t>(st.st_size);
        info.FileType = file->info.FileType;
        info.Comment1 = file->info.Comment1;
        info.UploadUser = file->info.UploadUser;
        info.UploadDateTime = file->info.UploadDateTime;
        info.CustomData = file->info.CustomData;
        Bytes record;
        info.writeToMD(record);
        // The header announces the record plus every file byte; sendMore delivers those bytes
        // afterwards.
        answer(client, 0, record, static_cast<std::uint32_t>(TFileInfo::kSize + st.st_size));
        sendLeft_ = static_cast<std::uint64_t>(st.st_size);
        step_ = Step::Sending;
        // The client's pointer is safe here: the connection drops this handler before it goes.
        client.onDrained([this, c = &client] { sendMore(*c); });
        sendMore(client);
    }

    // Runs once at the start and then each time the client's output drains, so at most one chunk
    // of up to 1 MiB is queued at a time.
    void sendMore(Client& client) {
        if (sendLeft_ == 0) {
            closeSending();
            client.onDrained(nullptr);
            step_ = Step::Header;
            return;
        }
        Bytes chunk(static_cast<std::size_t>(std::min<std::uint64_t>(sendLeft_, kSendChunk)));
        const ssize_t n = ::read(sendFd_, chunk.data(), chunk.size());
        // The header has already promised the full size, so a short read leaves closing as the
        // only way to end the frame.
        if (n <= 0) {
            // The file shrank under us: the frame cannot be completed.
            closeSending();
            client.close("library file unreadable");
            return;
        }
        chunk.resize(static_cast<std::size_t>(n));
        sendLeft_ -= static_cast<std::uint64_t>(n);
        client.send(std::move(chunk));
    }

    void dropUpload() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
            path_.clear();
        }
    }

    void closeSending() {
        if (sendFd_ >= 0) ::close(sendFd_);
        sendFd_ = -1;
        sendLeft_ = 0;
    }

    Server& server_;
    Step step_ = Step::Header;
    Bytes buffer_;
    std::size_t recordSize_ = 0;
    TCommand frame_;
    TFileInfo1 upload_;
    // Body bytes of the current upload still to arrive.
    std::uint64_t left_ = 0;
    int fd_ = -1;
    // Path of the upload being written, which is removed if the upload does not complete.
    std::filesystem::path path_;
    int sendFd_ = -1;
    // File bytes of the current download not yet read.
    std::uint64_t sendLeft_ = 0;
};

}  // namespace

// Each file-channel connection gets its own FileChannel, kept alive by the stream handler that
// holds it.
void installFileTransferFeature(Server& server) {
    server.onSelector(selector::FileTransfer, [](Server& s, Client& c) {
        auto channel = std::make_shared<FileChannel>(s);
        c.expectStream([channel](Client& cl, std::span<const std::uint8_t> bytes) { channel->feed(cl, bytes); });
    });
}

}  // namespace veltrin::server

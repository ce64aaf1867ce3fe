/*
 * Keeps every room's library in memory and, when open is given a folder, also keeps it in the
 * library index there. open picks or makes the root; for a named folder it calls loadIndex, which
 * restores rooms_, restored_ and nextId_. loadIndex sets persistent_ only when there is no index
 * or the index decodes cleanly. save writes the index only while persistent_ is set, so an
 * unreadable index is never overwritten. A temporary root is never loaded or saved and is removed
 * by the destructor.
 */
#include "server/features/LibraryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "server/features/LibraryIndex.h"
#include "wire/Log.h"

namespace veltrin::server {

namespace fs = std::filesystem;

// Linear search; the first presentation with that ID wins.
const StoredFile* RoomLibrary::presentation(std::int32_t id) const {
    for (const auto& p : presentations) {
        if (p.info.ID == id) return &p;
    }
    return nullptr;
}

const StoredFile* RoomLibrary::slide(const std::string& folder, const std::string& name) const {
    auto it = slides.find({folder, name});
    return it == slides.end() ? nullptr : &it->second;
}

const StoredFile* RoomLibrary::document(const std::string& name) const {
    // Walks from the back so the last appended upload of a name is found: with "a.pdf" at
    // positions 0 and 3, position 3 is returned.
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        if (it->info.FileName == name) return &*it;
    }
    return nullptr;
}

LibraryStore::~LibraryStore() {
    // Only a temporary folder made by open is removed; an operator's folder and its files stay.
    if (!ownsRoot_) return;
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

bool LibraryStore::open(const std::string& dir) {
    // A second open keeps the first folder, whatever dir is given.
    if (isOpen()) return true;
    std::error_code ec;
    if (dir.empty()) {
        std::string pattern = (fs::temp_directory_path(ec) / "classroom-library-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern then names the created folder.
        if (::mkdtemp(pattern.data()) == nullptr) {
            logf("library: cannot make a temporary folder");
            return false;
        }
        root_ = pattern;
        // loadIndex is not called here, so persistent_ stays false and save never writes into a
        // temporary folder.
        ownsRoot_ = true;
        return true;
    }
    // The error is not checked; is_directory decides, which also accepts a folder that already
    // existed.
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        logf("library: %s is not a folder", dir.c_str());
        return false;
    }
    root_ = dir;
    loadIndex();
    return true;
}

void LibraryStore::loadIndex() {
    const fs::path file = root_ / kLibraryIndexName;
    std::error_code ec;
    // No index yet means a fresh folder: saving is allowed and will create it.
    if (!fs::exists(file, ec)) {
        persistent_ = true;
        return;
    }
    const auto size = fs::file_size(file, ec);
    std::string error;
    // The size is checked before allocating, so an oversized file is refused unread.
    if (ec || size > kMaxLibraryIndexBytes) {
        error = ec ? "cannot read it: " + ec.message() : "too large to be a library index";
    } else {
        Bytes bytes(static_cast<std::size_t>(size));
        std::ifstream in(file, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
            error = "cannot read it";
        } else {
            auto decoded = decodeLibraryIndex(bytes, root_);
            if (auto* index = std::get_if<LibraryIndex>(&decoded)) {
                // Restored before anything new is numbered, so new IDs continue after the saved
                // ones.
                nextId_ = index->nextId;
                for (auto& [id, library] : index->rooms) restored_.insert(id);
                rooms_ = std::move(index->rooms);
                persistent_ = true;
                return;
            }
            error = std::get<std::string>(decoded);
        }
    }
    // persistent_ stays false on every failure path, so save leaves the unreadable index as it is.
    indexError_ = file.string() + ": " + error;
    logf("library: %s; the libraries start empty and the index is left as it is", indexError_.c_str());
}

void LibraryStore::save() {
    if (!persistent_) return;
    LibraryIndex index;
    index.nextId = nextId_;
    for (const auto& [id, library] : rooms_) {
        // Rooms with nothing listed and no content taken up are left out of the index.
        if (library.documents.empty() && library.links.empty() && library.presentations.empty() &&
            library.slides.empty() && library.contentBase < 0)
            continue;
        index.rooms.emplace(id, library);
    }
    const Bytes bytes = encodeLibraryIndex(index, root_);
    const fs::path file = root_ / kLibraryIndexName;
    const fs::path next = root_ / (std::string(kLibraryIndexName) + ".new");
    // Written to a sibling ".new" file first; O_NOFOLLOW refuses to open through a symbolic link
    // at that name, and 0600 limits it to the owner.
    const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    for (std::size_t at = 0; written && at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        // An interrupted write is retried; zero or another error ends the loop with written false.
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) at += static_cast<std::size_t>(n);
    }
    // On disk before it replaces the old index: a crash leaves one or the other, never half.
    written = written && ::fsync(fd) == 0;
    // errno is kept before close can change it, so the log names the failing write or fsync.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    // rename swaps the new file in over the old index in one step; on any failure the partial
    // ".new" is removed and the old index stays.
    if (!written || ::rename(next.c_str(), file.c_str()) != 0) {
        logf("library: cannot write %s: %s", file.c_str(), std::strerror(written ? errno : error));
        std::error_code ignored;
        fs::remove(next, ignored);
    }
}

std::optional<fs::path> LibraryStore::newFilePath(std::int32_t roomId) {
    if (!isOpen()) return std::nullopt;
    // Each room's uploads get their own folder, e.g. room-7 for room 7.
    const fs::path folder = root_ / ("room-" + std::to_string(roomId));
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // A folder created by someone else between the check and mkdir is accepted.
        if (::mkdir(folder.c_str(), 0700) != 0 && !fs::is_directory(folder, ec)) return std::nullopt;
    }
    // nextFile_ is shared by all rooms and restarts at 1 each run, so names already on disk are
    // skipped until a free one turns up.
    for (;;) {
        fs::path candidate = folder / ("file-" + std::to_string(nextFile_++) + ".bin");
        if (!fs::exists(candidate, ec)) return candidate;
    }
}

}  // namespace veltrin::server

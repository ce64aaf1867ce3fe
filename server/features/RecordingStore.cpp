/*
 * Keeps the recordings folder. It opens or creates the folder, or makes a private temporary one
 * that it removes on destruction. It hands out fresh names, publishes a finished file by renaming
 * NAME.part to NAME.vc8 and listing it, and builds download addresses. find sees only listed
 * recordings, so call open before the rest, since every path is built on root_.
 */
#include "server/features/RecordingStore.h"

#include <cstdlib>

#include "wire/Log.h"

namespace veltrin::server {

namespace fs = std::filesystem;

RecordingStore::~RecordingStore() {
    // Only a folder this store made with mkdtemp is removed, together with its recordings; a
    // folder the caller named stays.
    if (!ownsRoot_) return;
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

bool RecordingStore::open(const std::string& dir) {
    // A second open keeps the first folder and reports success, whatever `dir` says.
    if (isOpen()) return true;
    std::error_code ec;
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        if (!fs::is_directory(dir, ec)) {
            logf("recordings folder %s cannot be made", dir.c_str());
            return false;
        }
        root_ = fs::absolute(dir, ec);
        // When absolute fails, the path is kept as given, relative to the current directory.
        if (ec) root_ = dir;
        return true;
    }
    std::string pattern = (fs::temp_directory_path(ec) / "classroom-recordings-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so `pattern` then holds the created folder's
    // path.
    if (!::mkdtemp(pattern.data())) {
        logf("no private recordings folder can be made");
        return false;
    }
    root_ = pattern;
    ownsRoot_ = true;
    return true;
}

std::string RecordingStore::reserveName(std::int32_t roomId) {
    std::error_code ec;
    while (true) {
        // serial_ is shared by all rooms and only grows, so room 3 may get room-3-1 and then
        // room-3-4. Names already on the disk, such as files left in a caller's folder, are
        // skipped.
        const std::string name = "room-" + std::to_string(roomId) + "-" + std::to_string(++serial_);
        if (!fs::exists(partPath(name), ec) && !fs::exists(finalPath(name), ec) && !find(name + ".vc8")) return name;
    }
}

std::optional<PublishedRecording> RecordingStore::publish(const std::string& name, std::int32_t roomId,
                                                          std::int32_t blocks, std::uint64_t bytes) {
    std::error_code ec;
    // On failure nothing is listed and the .part file stays where it is.
    fs::rename(partPath(name), finalPath(name), ec);
    if (ec) {
        logf("recording %s cannot be published: %s", name.c_str(), ec.message().c_str());
        return std::nullopt;
    }
    PublishedRecording r{name + ".vc8", roomId, finalPath(name), blocks, bytes};
    published_.push_back(r);
    return r;
}

const PublishedRecording* RecordingStore::find(const std::string& fileName) const {
    for (const auto& r : published_)
        if (r.name == fileName) return &r;
    return nullptr;
}

std::string RecordingStore::urlOf(const PublishedRecording& r) const {
    if (urlBase_.empty()) return "file://" + r.path.string();
    return urlBase_ + "/recordings/" + r.name;
}

}  // namespace veltrin::server

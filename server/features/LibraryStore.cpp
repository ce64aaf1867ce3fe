#include "server/features/LibraryStore.h"

#include <sys/stat.h>

#include <cstdlib>

#include "wire/Log.h"

namespace veltrin::server {

namespace fs = std::filesystem;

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
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        if (it->info.FileName == name) return &*it;
    }
    return nullptr;
}

LibraryStore::~LibraryStore() {
    if (!ownsRoot_) return;
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

bool LibraryStore::open(const std::string& dir) {
    if (isOpen()) return true;
    std::error_code ec;
    if (dir.empty()) {
        std::string pattern = (fs::temp_directory_path(ec) / "classroom-library-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            logf("library: cannot make a temporary folder");
            return false;
        }
        root_ = pattern;
        ownsRoot_ = true;
        return true;
    }
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        logf("library: %s is not a folder", dir.c_str());
        return false;
    }
    root_ = dir;
    return true;
}

std::optional<fs::path> LibraryStore::newFilePath(std::int32_t roomId) {
    if (!isOpen()) return std::nullopt;
    const fs::path folder = root_ / ("room-" + std::to_string(roomId));
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (::mkdir(folder.c_str(), 0700) != 0 && !fs::is_directory(folder, ec)) return std::nullopt;
    }
    for (;;) {
        fs::path candidate = folder / ("file-" + std::to_string(nextFile_++) + ".bin");
        if (!fs::exists(candidate, ec)) return candidate;
    }
}

}  // namespace veltrin::server

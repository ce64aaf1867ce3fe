#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "wire/FileInfo.h"

namespace veltrin::server {

// One uploaded file: what the uploader said about it and where the server keeps its bytes. The
// stored name is the server's own; names from clients are only ever compared, never opened.
struct StoredFile {
    TFileInfo1 info;
    std::filesystem::path path;
};

// A room's library: documents (uploads of command 16), web links, presentations (their summary
// entries, command 50) and the slides of each presentation (command 51), found by the folder the
// presentation names in Comment1 and the slide's file name.
struct RoomLibrary {
    std::vector<StoredFile> documents;
    std::vector<TFileInfo> links;
    std::vector<StoredFile> presentations;
    std::map<std::pair<std::string, std::string>, StoredFile> slides;

    const StoredFile* presentation(std::int32_t id) const;
    const StoredFile* slide(const std::string& folder, const std::string& name) const;
    // The newest document of that name.
    const StoredFile* document(const std::string& name) const;
};

// Every room's library and the folder that holds their files, one per server.
class LibraryStore {
public:
    LibraryStore() = default;
    LibraryStore(const LibraryStore&) = delete;
    LibraryStore& operator=(const LibraryStore&) = delete;
    ~LibraryStore();

    // The folder: `dir`, or a private temporary one (removed with the store) when empty. False when
    // it cannot be made.
    bool open(const std::string& dir);
    bool isOpen() const { return !root_.empty(); }

    RoomLibrary& room(std::int32_t roomId) { return rooms_[roomId]; }
    std::int32_t nextId() { return nextId_++; }
    // IDs up to `id` are taken (by a room's content); later ones come after it.
    void reserveThrough(std::int32_t id) { nextId_ = std::max(nextId_, id + 1); }
    std::int32_t peekNextId() const { return nextId_; }
    // A new, unused file path for an upload into the room.
    std::optional<std::filesystem::path> newFilePath(std::int32_t roomId);

private:
    std::filesystem::path root_;
    bool ownsRoot_ = false;
    std::int32_t nextId_ = 1;
    std::uint64_t nextFile_ = 1;
    std::map<std::int32_t, RoomLibrary> rooms_;
};

}  // namespace veltrin::server

#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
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
    // The ID the room's rooms-file content was numbered after when it was taken up; -1 when it
    // never was (no content, or none yet).
    std::int32_t contentBase = -1;

    const StoredFile* presentation(std::int32_t id) const;
    const StoredFile* slide(const std::string& folder, const std::string& name) const;
    // The newest document of that name.
    const StoredFile* document(const std::string& name) const;
};

// Every room's library and the folder that holds their files, one per server. In a folder of the
// operator's own (--library) the libraries are also kept in an index file there (LibraryIndex.h),
// read when the folder is opened and written after every change, so that a restarted server still
// lists them; a private temporary folder keeps them in memory only.
class LibraryStore {
public:
    LibraryStore() = default;
    LibraryStore(const LibraryStore&) = delete;
    LibraryStore& operator=(const LibraryStore&) = delete;
    ~LibraryStore();

    // The folder: `dir`, or a private temporary one (removed with the store) when empty. False when
    // it cannot be made. An index found in `dir` is read; one that cannot be read is left as it is
    // and never written over (see indexError), and the libraries start empty.
    bool open(const std::string& dir);
    bool isOpen() const { return !root_.empty(); }
    // Why the folder's index could not be read; empty when it could, or there was none.
    const std::string& indexError() const { return indexError_; }
    // Whether the index listed the room: its library is the one kept, not taken up again.
    bool restored(std::int32_t roomId) const { return restored_.count(roomId) != 0; }
    // Writes the index after a change (a folder of the operator's own only). A failure is logged:
    // the libraries go on in memory, and the previous index stays whole.
    void save();

    RoomLibrary& room(std::int32_t roomId) { return rooms_[roomId]; }
    std::int32_t nextId() { return nextId_++; }
    // IDs up to `id` are taken (by a room's content); later ones come after it.
    void reserveThrough(std::int32_t id) { nextId_ = std::max(nextId_, id + 1); }
    std::int32_t peekNextId() const { return nextId_; }
    // A new, unused file path for an upload into the room.
    std::optional<std::filesystem::path> newFilePath(std::int32_t roomId);

private:
    void loadIndex();

    std::filesystem::path root_;
    bool ownsRoot_ = false;
    bool persistent_ = false;
    std::string indexError_;
    std::set<std::int32_t> restored_;
    std::int32_t nextId_ = 1;
    std::uint64_t nextFile_ = 1;
    std::map<std::int32_t, RoomLibrary> rooms_;
};

}  // namespace veltrin::server

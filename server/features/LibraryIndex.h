#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <variant>

#include "server/features/LibraryStore.h"
#include "wire/Streams.h"

namespace veltrin::server {

// The index of the rooms' libraries as kept in a library folder, so that a restarted server lists
// what was uploaded before. One binary file, written whole on every change and swapped in by a
// rename, so it is either the old index or the new one:
//
//   "VCLIDX1\n"                      8 bytes
//   int32 next ID
//   int32 number of rooms, then per room:
//     int32 room id, int32 content base (-1: the room's content was never taken up)
//     int32 documents, int32 links, int32 presentations, int32 slides
//     each document, presentation and slide: TFileInfo1, then its file (int32 length, UTF-8 path
//       relative to the folder, or absolute for the files a rooms file named)
//     each link: TFileInfo
//   uint32 CRC-32 of everything before it
//
// Integers are little-endian as on the wire. Anything that does not read back exactly (another
// file, a cut or altered one, counts past the end, a path that leaves the folder) is refused as a
// whole, with the reason.
struct LibraryIndex {
    std::int32_t nextId = 1;
    std::map<std::int32_t, RoomLibrary> rooms;
};

inline constexpr char kLibraryIndexName[] = "library.index";
// Far above any classroom's library; an index this large is not one of ours.
inline constexpr std::uintmax_t kMaxLibraryIndexBytes = 256u << 20;

Bytes encodeLibraryIndex(const LibraryIndex& index, const std::filesystem::path& root);
// The index, or why the bytes are not one.
std::variant<LibraryIndex, std::string> decodeLibraryIndex(std::span<const std::uint8_t> bytes,
                                                           const std::filesystem::path& root);

}  // namespace veltrin::server

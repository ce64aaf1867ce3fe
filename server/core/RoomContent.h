#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wire/BoardStream.h"
#include "wire/FileInfo.h"

namespace veltrin::server {

// A room's content from the start: the boards a rooms file gives it and its library. Loaded and
// checked completely when the rooms file is read, so that bad content stops the server before it
// listens instead of surfacing when a participant asks for it.

// One board of a board-set file: the head of its snapshot and its objects with their headers.
struct ContentBoard {
    TBoardStreamHead head;
    std::vector<TBoardStreamObject> objects;
};

// One library file: its record as an upload would have made it (its ID the entry's place in the
// library list, from 1, so that boards made from a presentation can name it), and where its bytes are. The
// server serves and deletes the file in place, so it is handed a copy it may change.
struct ContentFile {
    TFileInfo1 info;
    std::string path;
};

struct RoomContent {
    std::vector<ContentBoard> boards;  // ascending, unique indexes
    std::int32_t activeBoard = 1;
    std::vector<ContentFile> documents;
    std::vector<TFileInfo> links;
    std::vector<ContentFile> presentations;  // summaries; Comment1 names the slides' folder
    std::vector<ContentFile> slides;         // Comment1 the folder, FileName "Slide_<n>.jpg"

    bool empty() const {
        return boards.empty() && documents.empty() && links.empty() && presentations.empty() &&
               slides.empty();
    }
};

// Board-set files and library lists bigger than this are refused: no lesson comes near it.
inline constexpr std::uintmax_t kMaxContentFileBytes = 256u << 20;

// Reads a board-set file (snapshots with object headers one after another, as the answer to
// loading every board carries them) into `boards`. Answers an empty text, or what is wrong.
std::string loadBoardSetFile(const std::string& path, std::vector<ContentBoard>& boards);

// Reads a library list (format in server/README.md) into `content`; relative file names are
// taken from the list's folder. Answers an empty text, or "LINE: what is wrong".
std::string loadLibraryFile(const std::string& path, RoomContent& content);

}  // namespace veltrin::server

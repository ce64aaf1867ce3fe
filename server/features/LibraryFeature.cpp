/*
 * Serves a room's library of shared documents, internet links, presentations and their slide
 * pictures over the main channel, and turns a slide into a whiteboard for the whole room.
 * installLibraryFeature opens the library folder when one is configured, seeds each room's library
 * from its rooms-file content, saves, and then registers the handlers. Each handler first finds
 * the caller's room library through libraryOf. When that fails, the handler sends no reply at all.
 * Uploads and deletions change the in-memory RoomLibrary and then save the store. Slide launches
 * change the room's RoomBoards and broadcast the new or reactivated board to everyone in the room.
 */
#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <string>

#include "server/core/Client.h"
#include "server/core/Payload.h"
#include "server/core/Relay.h"
#include "server/core/Room.h"
#include "server/core/RoomContent.h"
#include "server/core/Server.h"
#include "server/features/Features.h"
#include "server/features/LibraryStore.h"
#include "server/features/RoomBoards.h"
#include "wire/CommandIds.h"
#include "wire/Log.h"
#include "wire/VCTools.h"

namespace veltrin::server {

namespace {

// Non-zero status returned in the reply frame when a delete or a slide launch does not go through;
// successful replies carry 0.
constexpr std::uint16_t kFailed = 1;
// Image type written into a new board's head and payload for its JPEG background.
constexpr std::int32_t kJpegImage = 1;
// Slide pictures bigger than this are not put on a board (the board command has to carry them).
constexpr std::uintmax_t kMaxSlideBytes = 12u << 20;
// Largest width or height in pixels accepted for a slide used as a board background; a larger
// picture makes the launch fail.
constexpr std::int32_t kMaxBoardSide = 16384;

// Returns null when the client is in no room or the store cannot open the configured library
// folder, so callers answer nothing; otherwise returns the store's library for the client's room
// id.
RoomLibrary* libraryOf(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room) return nullptr;
    auto& store = ctx.server.extensions().get<LibraryStore>();
    if (!store.open(ctx.server.options().libraryDir)) return nullptr;
    return &store.room(room->id());
}

// Copies the fields the shorter TFileInfo record carries out of a stored TFileInfo1, so the
// document list goes out in the short record form.
TFileInfo shortForm(const TFileInfo1& f) {
    TFileInfo s;
    s.ID = f.ID;
    s.FileName = f.FileName;
    s.OriginalName = f.OriginalName;
    s.FileSize = f.FileSize;
    s.FileType = f.FileType;
    s.Comment1 = f.Comment1;
    s.UploadUser = f.UploadUser;
    s.UploadDateTime = f.UploadDateTime;
    s.CustomData = f.CustomData;
    return s;
}

// Converts each byte through unsigned char so that bytes above 127 never reach tolower as negative
// values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Headed by an entry whose ID is the number of entries.
void onLoadSharedDocs(CommandContext& ctx) {
    // The reply is a head record followed by one short record per document, in stored order; for
    // example, three documents give four records in all, and the first of them has ID 3.
    RoomLibrary* library = libraryOf(ctx);
    if (!library) return;
    TFileInfo head;
    head.ID = static_cast<std::int32_t>(library->documents.size());
    Bytes payload;
    head.writeToMD(payload);
    for (const auto& d : library->documents) shortForm(d.info).writeToMD(payload);
    ctx.client.sendFrame(cmd::LoadSharedDocs, 0, payload);
}

void onLoadInternetLinks(CommandContext& ctx) {
    RoomLibrary* library = libraryOf(ctx);
    if (!library) return;
    Bytes payload;
    // Unlike the document list, the link list is preceded by a plain int count instead of a head
    // record.
    VCTools::writeIntMD(payload, static_cast<std::int32_t>(library->links.size()));
    for (const auto& l : library->links) l.writeToMD(payload);
    ctx.client.sendFrame(cmd::LoadInternetLinks, 0, payload);
}

// The tag is a case-insensitive part of the group name; an empty one matches every presentation.
void onLoadPresentations(CommandContext& ctx) {
    RoomLibrary* library = libraryOf(ctx);
    if (!library) return;
    PayloadReader p(ctx.payload);
    // The leading int is not interpreted here; it is echoed back as the first value of the reply.
    const std::int32_t reserved = p.readInt();
    const std::string tag = lower(p.readStringIntSize());
    // Matches go to a side buffer first, because the count that precedes them in the reply is
    // known only after filtering.
    Bytes entries;
    std::int32_t count = 0;
    for (const auto& pres : library->presentations) {
        // Both sides are lower-cased, so the tag "Sales" becomes "sales" and matches the group
        // name "Q3 SALES review".
        if (!tag.empty() && lower(pres.info.GroupName).find(tag) == std::string::npos) continue;
        pres.info.writeToMD(entries);
        ++count;
    }
    Bytes payload;
    VCTools::writeIntMD(payload, reserved);
    VCTools::writeIntMD(payload, count);
    payload.insert(payload.end(), entries.begin(), entries.end());
    ctx.client.sendFrame(cmd::LoadPresentations, 0, payload);
}

std::optional<TFileInfo> readFileInfo(CommandContext& ctx) {
    // A payload shorter than one fixed-size TFileInfo record is rejected; a longer one is read
    // from its start, and bytes after the record are not looked at.
    if (ctx.payload.size() < static_cast<std::size_t>(TFileInfo::kSize)) return std::nullopt;
    MemoryInputStream in(ctx.payload);
    TFileInfo info;
    info.readFromStream(in);
    return info;
}

void onUploadInternetLink(CommandContext& ctx) {
    RoomLibrary* library = libraryOf(ctx);
    // Only privileged clients may add links, and a refused or malformed upload gets no reply.
    if (!library || !ctx.client.privileged()) return;
    auto link = readFileInfo(ctx);
    if (!link || link->FileName.empty()) return;
    auto& store = ctx.server.extensions().get<LibraryStore>();
    // Whatever ID the client sent is replaced with the store's next ID.
    link->ID = store.nextId();
    library->links.push_back(*link);
    // The store is saved at once, so the new link is persisted along with the rest of the library.
    store.save();
}

// Errors are swallowed, including a file that is already gone, so removing the library entry still
// goes ahead.
void removeFile(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// One handler serves three delete commands. The command ID picks the list, and the reply reuses
// that ID with status 0, or kFailed when the record was short, the client is not privileged, or no
// entry had that ID.
void onDeleteResource(CommandContext& ctx) {
    RoomLibrary* library = libraryOf(ctx);
    if (!library) return;
    const auto target = readFileInfo(ctx);
    bool deleted = false;
    if (target && ctx.client.privileged()) {
        const std::int32_t id = target->ID;
        auto sameId = [id](const StoredFile& f) { return f.info.ID == id; };
        if (ctx.command.CommandID == cmd::DeleteResourceType0) {
            auto it = std::find_if(library->documents.begin(), library->documents.end(), sameId);
            if ((deleted = it != library->documents.end())) {
                removeFile(it->path);
                library->documents.erase(it);
            }
        } else if (ctx.command.CommandID == cmd::DeleteResourceType2) {
            // Links have no file on disk, so they are only dropped from the list; every link
            // carrying that ID goes.
            deleted = std::erase_if(library->links, [id](const TFileInfo& l) { return l.ID == id; }) > 0;
        } else {
            // Any other command ID, which here means DeleteResourceType4, deletes a presentation.
            auto it = std::find_if(library->presentations.begin(), library->presentations.end(), sameId);
            if ((deleted = it != library->presentations.end())) {
                // The folder name is copied before erase, because erase destroys the entry the
                // iterator points to.
                const std::string folder = it->info.Comment1;
                removeFile(it->path);
                library->presentations.erase(it);
                // The slides go with the last presentation that names their folder.
                const bool folderInUse = std::any_of(library->presentations.begin(), library->presentations.end(),
                                                     [&](const StoredFile& f) { return f.info.Comment1 == folder; });
                if (!folderInUse) {
                    // Slides are keyed by folder and file name, so this drops every slide of the
                    // folder and deletes each picture file.
                    std::erase_if(library->slides, [&](const auto& entry) {
                        if (entry.first.first != folder) return false;
                        removeFile(entry.second.path);
                        return true;
                    });
                }
            }
        }
    }
    // Nothing is saved when nothing changed, but a reply is sent either way.
    if (deleted) ctx.server.extensions().get<LibraryStore>().save();
    ctx.client.sendFrame(ctx.command.CommandID, deleted ? 0 : kFailed);
}

// A document launch goes to the room only from a moderator.
void onForceDocDownload(CommandContext& ctx) {
    // Requests from unprivileged clients are dropped with no reply.
    if (ctx.client.privileged()) relayToRoom(ctx);
}

// Width and height from a JPEG's start-of-frame segment.
std::optional<std::pair<std::int32_t, std::int32_t>> jpegSize(const Bytes& jpeg) {
    // Scanning starts after the two-byte start-of-image marker FF D8; anything not starting with
    // it has no size.
    std::size_t i = 2;
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
    // Each segment is FF, a marker byte and a big-endian length that counts its own two bytes but
    // not the marker, so the next segment starts 2 + length bytes on; for example, a segment at
    // offset 2 with length 16 puts the next one at 20.
    while (i + 4 <= jpeg.size()) {
        if (jpeg[i] != 0xFF) return std::nullopt;
        const std::uint8_t marker = jpeg[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3];
        // Markers C0 to CF are start-of-frame markers except C4, C8 and CC, which the JPEG
        // standard uses for other purposes.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (i + 9 > jpeg.size() || length < 7) return std::nullopt;
            // In a start-of-frame segment, the precision byte at i+4 is followed by the height and
            // then the width, both big-endian; the pair is returned width first.
            const std::int32_t h = jpeg[i + 5] << 8 | jpeg[i + 6];
            const std::int32_t w = jpeg[i + 7] << 8 | jpeg[i + 8];
            return std::make_pair(w, h);
        }
        // A length below 2 cannot even cover its own length bytes, so the data is treated as
        // malformed.
        if (length < 2) return std::nullopt;
        i += 2 + length;
    }
    // Running out of bytes before a frame header means no size.
    return std::nullopt;
}

std::optional<Bytes> readSmallFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The size is checked before allocating, so a picture over the limit is never read into
    // memory; an error while getting the size also fails.
    if (ec || size > kMaxSlideBytes) return std::nullopt;
    Bytes bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    // A short read fails instead of returning a buffer that is partly zero.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    return bytes;
}

// "<folder>\Slide_<n>.jpg" → n, when the folder is the one given and n is a plain number.
std::optional<std::int32_t> slideNumber(const std::string& serverName, const std::string& folder) {
    const std::string prefix = folder + "\\Slide_";
    const std::string suffix = ".jpg";
    // The name must be longer than prefix and suffix together, so at least one character lies
    // between them; for the folder "deck7", the name "deck7\Slide_12.jpg" passes.
    if (folder.empty() || serverName.size() <= prefix.size() + suffix.size() ||
        serverName.compare(0, prefix.size(), prefix) != 0 ||
        serverName.compare(serverName.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    const std::string digits = serverName.substr(prefix.size(), serverName.size() - prefix.size() - suffix.size());
    // At most six digits keeps stoi within int range, and the digit check rejects signs and
    // spaces; leading zeros pass, so "Slide_007.jpg" gives 7.
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    return std::stoi(digits);
}

// A slide onto a board: the room switches to the board already made from it, or gets a new board
// with the slide as its background. Anything but a slide of a presentation of this room fails.
void onLaunchSlide(CommandContext& ctx) {
    Room* room = ctx.client.room();
    RoomLibrary* library = libraryOf(ctx);
    if (!room || !library) return;
    // Unprivileged clients need the session's board permission; without it they get a failure
    // reply, unlike a missing room or library, which gets none.
    if (!ctx.client.privileged() && !ctx.client.session().status.Board_BoardAllowed) {
        ctx.client.sendFrame(cmd::LaunchSlideX, kFailed);
        return;
    }
    PayloadReader p(ctx.payload);
    p.readInt();  // the board: the server chooses it
    const std::int32_t presentationId = p.readInt();
    const std::int32_t slideNo = p.readInt();
    const std::string serverName = p.readStringIntSize();
    const std::string displayName = p.readStringIntSize();
    // When p.complete() is false, no presentation is looked up and the launch fails.
    const StoredFile* pres = p.complete() ? library->presentation(presentationId) : nullptr;
    const auto n = pres ? slideNumber(serverName, pres->info.Comment1) : std::nullopt;
    // The name must use the presentation's folder (its Comment1) and agree with the slide number
    // sent, and the number must lie between 1 and the presentation's CustomData. The file is then
    // looked up by its plain name, so "Slide_007.jpg" is found as "Slide_7.jpg".
    const StoredFile* slide =
        n && *n == slideNo && *n >= 1 && *n <= pres->info.CustomData
            ? library->slide(pres->info.Comment1, "Slide_" + std::to_string(*n) + ".jpg")
            : nullptr;
    if (!slide) {
        ctx.client.sendFrame(cmd::LaunchSlideX, kFailed);
        return;
    }
    auto& boards = room->extensions().get<RoomBoards>();
    // A board already made from this presentation and slide is reused: it becomes active and the
    // room is told to switch, so relaunching a slide does not add a second board.
    for (const auto& [index, board] : boards.boards) {
        if (board.head.PresentationId == presentationId && board.head.SlideNo == slideNo) {
            boards.active = index;
            Bytes payload;
            VCTools::writeIntMD(payload, index);
            ctx.server.counters().relayed +=
                sendToRoom(*room, frameFrom(ctx.client, *room, cmd::SetActiveBoard, 0, payload), nullptr);
            ctx.client.sendFrame(cmd::LaunchSlideX, 0);
            return;
        }
    }
    // The picture is read only for a new board, and its dimensions come from the JPEG header, not
    // from the client.
    const auto jpeg = readSmallFile(slide->path);
    const auto size = jpeg ? jpegSize(*jpeg) : std::nullopt;
    if (!size || size->first <= 0 || size->second <= 0 || size->first > kMaxBoardSide ||
        size->second > kMaxBoardSide) {
        ctx.client.sendFrame(cmd::LaunchSlideX, kFailed);
        return;
    }
    TBoardStreamHead head;
    // Indices come from the room's own counter and are not reused here; for example, nextIndex 3
    // gives board 3 with the ID "wb-3" and leaves the counter at 4.
    head.Index = boards.nextIndex++;
    head.BoardId = "wb-" + std::to_string(head.Index);
    head.PresentationId = presentationId;
    head.SlideNo = slideNo;
    head.OriginalW = size->first;
    head.OriginalH = size->second;
    head.Title = displayName;
    head.UserId = ctx.client.uid();
    head.HasBgImage = true;
    head.ImageType = kJpegImage;
    head.Image = *jpeg;

    // The fields are written in the create command's wire order; the background flag is written as
    // a literal true, which matches HasBgImage.
    Bytes payload;
    VCTools::writeIntMD(payload, head.Index);
    VCTools::writeIntMD(payload, head.PresentationId);
    VCTools::writeIntMD(payload, head.SlideNo);
    VCTools::writeIntMD(payload, head.OriginalW);
    VCTools::writeIntMD(payload, head.OriginalH);
    for (std::uint8_t c : head.Color) VCTools::writeByteMD(payload, c);
    VCTools::writeBooleanMD(payload, head.MarkupVisible);
    VCTools::writeUTF16LEIntStringMD(payload, head.Title);
    VCTools::writeIntMD(payload, head.UserId);
    VCTools::writeBooleanMD(payload, true);
    VCTools::writeIntMD(payload, head.ImageType);
    VCTools::writeIntMD(payload, static_cast<std::int32_t>(head.Image.size()));
    payload.insert(payload.end(), head.Image.begin(), head.Image.end());
    // The board is stored with its image before the broadcast, so a later launch of the same slide
    // finds it in the loop above.
    boards.active = head.Index;
    boards.boards[head.Index].head = std::move(head);
    ctx.server.counters().relayed +=
        sendToRoom(*room, frameFrom(ctx.client, *room, cmd::CreateXBoard, 0, payload), nullptr);
    ctx.client.sendFrame(cmd::LaunchSlideX, 0);
}

// A room's library from its rooms-file content, served from the content's own files. The content
// numbers its entries from 1; they follow the IDs given out before (another room's content), and
// the boards the room's content made from its presentations are renumbered with them. Runs after
// the board set has taken up the room's boards. A room the library folder's index lists keeps the
// library it lists (its content was taken up on an earlier run, and may since have changed);
// its boards are renumbered as they were then.
void seedLibrary(LibraryStore& store, Room& room) {
    // A room without rooms-file content gets no seeded library, and its boards keep their
    // presentation IDs.
    const RoomContent* content = room.config().content.get();
    if (!content) return;
    RoomLibrary& library = store.room(room.id());
    std::int32_t base = library.contentBase;
    // For a room the store did not restore, content IDs are shifted by base, which is the store's
    // next ID minus one; for example, next ID 41 gives base 40, so content entry 1 becomes 41.
    if (!store.restored(room.id())) {
        base = store.peekNextId() - 1;
        library.contentBase = base;
        std::int32_t last = base;
        auto stored = [&](const ContentFile& f) {
            StoredFile s{f.info, f.path};
            s.info.ID = base + f.info.ID;
            s.info.RoomId = room.id();
            // This tracks the highest shifted ID, so the store can be told how far the content's
            // IDs reach.
            last = std::max(last, s.info.ID);
            return s;
        };
        for (const auto& d : content->documents) library.documents.push_back(stored(d));
        for (const auto& p : content->presentations) library.presentations.push_back(stored(p));
        // Slides are keyed by folder and file name; a later content slide with the same key
        // replaces an earlier one.
        for (const auto& s : content->slides) library.slides[{s.info.Comment1, s.info.FileName}] = stored(s);
        for (TFileInfo link : content->links) {
            link.ID += base;
            last = std::max(last, link.ID);
            library.links.push_back(std::move(link));
        }
        // IDs are reserved up to the highest one used here; with no content entries, that is base
        // itself.
        store.reserveThrough(last);
    }
    // With base 0 no ID was shifted, so the boards need no renumbering.
    if (base <= 0) return;
    // Boards from presentations get the same shift as the library; for example, base 40 turns
    // presentation 2 into 42, and boards with PresentationId 0 are left alone.
    for (auto& [index, board] : room.extensions().get<RoomBoards>().boards)
        if (board.head.PresentationId != 0) board.head.PresentationId += base;
}

}  // namespace

void installLibraryFeature(Server& server) {
    auto& store = server.extensions().get<LibraryStore>();
    // A folder of the operator's own is opened at once: its index names what the rooms hold.
    const bool kept = !server.options().libraryDir.empty() && store.open(server.options().libraryDir);
    for (Room* room : server.rooms()) seedLibrary(store, *room);
    if (kept) store.save();
    // Three delete commands share one handler, which tells them apart by their command ID.
    HandlerRegistry& r = server.mainChannel();
    r.on(cmd::LoadSharedDocs, onLoadSharedDocs);
    r.on(cmd::LoadInternetLinks, onLoadInternetLinks);
    r.on(cmd::LoadPresentations, onLoadPresentations);
    r.on(cmd::UploadInternetLink, onUploadInternetLink);
    r.on(cmd::DeleteResourceType0, onDeleteResource);
    r.on(cmd::DeleteResourceType2, onDeleteResource);
    r.on(cmd::DeleteResourceType4, onDeleteResource);
    r.on(cmd::ForceDocDownload, onForceDocDownload);
    r.on(cmd::LaunchSlideX, onLaunchSlide);
}

}  // namespace veltrin::server

/*
 * Moves boards between the wire and file stream forms and a canvas's board state and object list.
 * readFromStream is the one reader: it takes the head, decodes the background only when the head
 * arrived whole, then builds the objects aside and hands them over with a single replaceAll. The
 * snapshot overload of apply writes an already split snapshot back out as a stream with object
 * headers and reads it through readFromStream. prepare runs that into a local list and then
 * encodes the file form, so no canvas is touched. fileBytes and saveToStream write the file form,
 * and the new-board overload of apply fills a board directly from its record.
 */
#include "whiteboard/boards/BoardSnapshot.h"

#include <map>
#include <utility>

#include "whiteboard/ImageCodec.h"
#include "whiteboard/PaintCodec.h"
#include "whiteboard/boards/BoardRules.h"
#include "wire/VCTools.h"

namespace veltrin::wb {

namespace {

// Only the first three bytes are used and each is scaled to 0..1, so 255 gives 1.0 and 0 gives
// 0.0; the fourth byte is not read.
PaintColor colorFromBytes(const std::uint8_t (&c)[4]) {
    return PaintColor::rgb(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
}

// ImageType and the background picture are not taken here; the reader resets them right after and
// decides them from the image block.
void takeHead(const TBoardStreamHead& head, BoardState& board) {
    board.Index = head.Index;
    board.PresentationId = head.PresentationId;
    board.SlideNo = head.SlideNo;
    board.BoardLoaded = head.BoardLoaded;
    board.BoardId = head.BoardId;
    board.Title = head.Title;
    board.UserId = head.UserId;
    board.OriginalW = head.OriginalW;
    board.OriginalH = head.OriginalH;
    board.FBackgroundColor = colorFromBytes(head.Color);
    board.FMarkupVisible = head.MarkupVisible;
    board.FHasBgImage = head.HasBgImage;
}

// Sets the background from an encoded image; answers false when it does not decode, leaving the
// board without a background picture.
bool takeBackground(std::span<const std::uint8_t> encoded, std::int32_t imageType, BoardState& board) {
    // The type is stored before decoding, so the board keeps it even when the picture fails to
    // decode.
    board.ImageType = imageType;
    std::optional<QImage> image = BoardSnapshot::decodeBackground(encoded, imageType);
    if (!image) {
        board.setBackground(QImage());
        return false;
    }
    // The original size becomes that of the decoded picture after its rotation, replacing the size
    // the sender gave.
    board.OriginalW = image->width();
    board.OriginalH = image->height();
    board.setBackground(std::move(*image));
    return true;
}

using ObjectKey = std::pair<std::int32_t, std::int32_t>;

}  // namespace

std::optional<QImage> BoardSnapshot::decodeBackground(std::span<const std::uint8_t> encoded, std::int32_t imageType) {
    std::optional<QImage> image = ImageCodec::decode(encoded);
    if (!image) return std::nullopt;
    // The rotation index sits in bits 8 to 15 of the type; for example, 0x0102 gives rotation
    // index 1.
    return BoardRules::rotateBackground(*image, (imageType >> 8) & 0xff);
}

BoardReadResult BoardSnapshot::readFromStream(InputStream& is, bool headersAvailable, BoardState& board,
                                              PaintObjectList& objects) {
    // The list is cleared at once, but it is filled only at the end by replaceAll, which runs even
    // after a failed read and so keeps whatever objects were built.
    objects.clear();
    BoardReadResult result;
    TBoardStreamHead head;
    // readHead adds the head's bytes to consumed; the object reads below add theirs to the same
    // counter.
    result.status = BoardStream::readHead(is, head, result.consumed);
    takeHead(head, board);
    board.ImageType = 0;
    board.setBackground(QImage());
    objects.setBoardIndex(board.Index);
    // Part of an image is not shown: a cut-off picture would pass for the whole one.
    if (head.imageBlockFollows() && !head.Image.empty() && result.complete()) {
        result.backgroundDecoded = takeBackground(head.Image, head.ImageType, board);
    } else if (head.imageBlockFollows()) {
        board.ImageType = head.ImageType;
        result.backgroundDecoded = false;
    }

    std::vector<PaintObjectPtr> list;
    // Objects are read only from a complete head of a loaded board; otherwise the list ends up
    // empty.
    if (result.complete() && head.BoardLoaded && head.ObjectCount > 0) {
        // Objects are built aside and handed over at once: the list's lock is taken once, and a
        // snapshot naming one object twice updates it as the live update path would.
        std::map<ObjectKey, std::size_t> byId;
        for (std::int32_t i = 0; i < head.ObjectCount; ++i) {
            if (headersAvailable) {
                TBoardStreamObject entry;
                result.status = BoardStream::readObject(is, entry, result.consumed);
                // A cut-off or invalid entry stops the loop, so objectsRead can stay below
                // ObjectCount.
                if (!result.complete()) break;
                ++result.objectsRead;
                // An entry with no body counts as read but adds no object.
                if (entry.Header.ObjectSize <= 0) continue;
                MemoryInputStream body{std::span<const std::uint8_t>(entry.Body)};
                const auto found = byId.find({entry.Header.UserId, entry.Header.LocalIndex});
                std::size_t position = list.size();
                if (found != byId.end()) {
                    // A repeated key loads into the object already built. Its key is dropped
                    // because loading may change its ids, and it is registered again under the
                    // loaded ids below.
                    position = found->second;
                    byId.erase(found);
                } else {
                    list.push_back(
                        std::make_shared<TPaintObject>(entry.Header.UserId, entry.Header.LocalIndex, board.Index));
                }
                TPaintObject& object = *list[position];
                object.LoadFromStream(body);
                object.FBorardIndex = board.Index;
                // Keyed by the ids as loaded, so a later entry is matched by these ids rather than
                // by the header ids it was created under.
                byId[{object.FUserID, object.FObjectID}] = position;
            } else {
                // Bodies are not delimited here: one that does not read whole ends the board.
                auto object = std::make_shared<TPaintObject>(0, 0, board.Index);
                if (!object->LoadFromStream(is)) {
                    // When VCTools::checkIS accepts the stream or the stream is at its end, the
                    // body counts as cut off; otherwise it counts as invalid.
                    result.status = VCTools::checkIS(is) || is.status() == StreamStatus::AtEnd
                                        ? BoardStreamStatus::Truncated
                                        : BoardStreamStatus::Invalid;
                    break;
                }
                object->FBorardIndex = board.Index;
                list.push_back(std::move(object));
                ++result.objectsRead;
            }
        }
    }
    objects.replaceAll(std::move(list));
    // consumed is clamped to INT32_MAX so that it fits the 32-bit field.
    board.HeaderSize = static_cast<std::int32_t>(std::min<std::size_t>(result.consumed, INT32_MAX));
    return result;
}

Bytes BoardSnapshot::fileBytes(const BoardState& board, const PaintObjectList& objects) {
    TBoardStreamHead head;
    head.Index = board.Index;
    head.PresentationId = board.PresentationId;
    head.SlideNo = board.SlideNo;
    head.BoardLoaded = board.BoardLoaded;
    head.BoardId = board.BoardId;
    head.Title = board.Title;
    head.UserId = board.UserId;
    head.OriginalW = board.OriginalW;
    head.OriginalH = board.OriginalH;
    head.Color[0] = PaintCodec::colorComponent(board.FBackgroundColor.red);
    head.Color[1] = PaintCodec::colorComponent(board.FBackgroundColor.green);
    head.Color[2] = PaintCodec::colorComponent(board.FBackgroundColor.blue);
    head.Color[3] = PaintCodec::colorComponent(board.FBackgroundColor.alpha);
    head.MarkupVisible = board.FMarkupVisible;
    head.HasBgImage = board.FHasBgImage;
    // Only a loaded board writes a background and object bodies; an unloaded one writes the head
    // alone.
    if (board.BoardLoaded) {
        // The image is stored as shown, so the file's type says PNG without rotation; a board
        // whose image is missing or will not encode is stored as having none.
        head.Image = board.FHasBgImage ? ImageCodec::encode(board.BackgroundImage, ImageCodec::kPng) : Bytes();
        // HasBgImage follows the encoding result, so a board whose picture does not encode is
        // stored as having none.
        head.HasBgImage = !head.Image.empty();
        head.ImageType = ImageCodec::kPng;
    }
    const std::vector<PaintObjectPtr> list = objects.objects();
    head.ObjectCount = static_cast<std::int32_t>(list.size());
    Bytes out;
    BoardStream::writeHeadMD(out, head);
    if (board.BoardLoaded) {
        MemoryOutputStream os;
        for (const PaintObjectPtr& object : list) object->SaveToStream(os, true, ImageCodec::kPng);
        const Bytes& bodies = os.data();
        out.insert(out.end(), bodies.begin(), bodies.end());
    }
    return out;
}

bool BoardSnapshot::saveToStream(OutputStream& os, const BoardState& board, const PaintObjectList& objects) {
    const Bytes bytes = fileBytes(board, objects);
    return VCTools::writeToStream(os, bytes.data(), bytes.size());
}

// The snapshot's parts are written as one stream with object headers and read back, so a snapshot
// goes through the same checks and duplicate handling as a received stream.
BoardReadResult BoardSnapshot::apply(const TBoardSnapshot& snapshot, BoardState& board, PaintObjectList& objects) {
    TBoardStreamHead head;
    head.Index = snapshot.Index;
    head.PresentationId = snapshot.PresentationId;
    head.SlideNo = snapshot.SlideNo;
    head.BoardLoaded = snapshot.BoardLoaded;
    head.BoardId = snapshot.BoardId;
    head.Title = snapshot.Title;
    head.UserId = snapshot.UserId;
    head.OriginalW = snapshot.OriginalW;
    head.OriginalH = snapshot.OriginalH;
    head.Color[0] = snapshot.BackgroundColor.Red;
    head.Color[1] = snapshot.BackgroundColor.Green;
    head.Color[2] = snapshot.BackgroundColor.Blue;
    head.MarkupVisible = snapshot.MarkupVisible;
    head.HasBgImage = snapshot.HasBgImage;
    head.ImageType = snapshot.ImageType;
    head.Image = snapshot.BackgroundImage;
    std::vector<TBoardStreamObject> entries;
    entries.reserve(snapshot.Objects.size());
    for (const TBoardObjectEntry& e : snapshot.Objects) entries.push_back({e.Header, e.Body});
    Bytes bytes;
    BoardStream::writeSnapshotMD(bytes, std::move(head), entries);
    MemoryInputStream in{std::span<const std::uint8_t>(bytes)};
    return readFromStream(in, true, board, objects);
}

// The objects live only in a local list and are copied out through objects(); the file bytes are
// encoded from that same list and board.
PreparedBoard BoardSnapshot::prepare(const TBoardSnapshot& snapshot) {
    PreparedBoard prepared;
    PaintObjectList list;
    prepared.result = apply(snapshot, prepared.board, list);
    prepared.fileBytes = fileBytes(prepared.board, list);
    prepared.objects = list.objects();
    return prepared;
}

bool BoardSnapshot::apply(const TNewBoard& created, BoardState& board, PaintObjectList& objects) {
    // The board is rebuilt from the record: the BoardId is cleared, and any earlier type and
    // background are reset before the board is marked loaded.
    objects.clear();
    board.Index = created.Index;
    board.PresentationId = created.PresentationId;
    board.SlideNo = created.SlideNo;
    board.BoardId.clear();
    board.Title = created.Title;
    board.UserId = created.UserId;
    board.OriginalW = created.Width;
    board.OriginalH = created.Height;
    board.FBackgroundColor = PaintColor::rgb(created.Color.Red / 255.0, created.Color.Green / 255.0,
                                             created.Color.Blue / 255.0);
    board.FMarkupVisible = created.MarkupVisible;
    board.FHasBgImage = created.HasImage;
    board.ImageType = 0;
    board.setBackground(QImage());
    board.BoardLoaded = true;
    objects.setBoardIndex(board.Index);
    // A board without an image always succeeds; otherwise the result is whether its background
    // decoded.
    if (!created.HasImage) return true;
    return takeBackground(created.Image, created.ImageType, board);
}

}  // namespace veltrin::wb

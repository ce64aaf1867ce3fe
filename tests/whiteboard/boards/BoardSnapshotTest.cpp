/*
 * Checks how board snapshots are written and read back, both through BoardSnapshot::readFromStream
 * and through the per-board files of BoardFiles. BoardStream::writeSnapshotMD builds each snapshot
 * from a head and object entries. Reading fills a BoardState and a PaintObjectList, and the
 * BoardReadResult reports the status, the bytes consumed and whether the background decoded. The
 * byte offsets used here follow the stream layout: 13 fixed bytes, length-prefixed id and title
 * strings, an 18-byte block and a 4-byte field end the head; a loaded board then carries the image
 * length and bytes, the object count and the objects. Damaged inputs show how far the reader gets
 * before it stops.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "BoardTestSupport.h"
#include "whiteboard/ImageCodec.h"
#include "whiteboard/boards/BoardFiles.h"
#include "whiteboard/boards/BoardRules.h"
#include "whiteboard/boards/BoardSnapshot.h"

namespace veltrin::wb::test {
namespace {

// Converts each paint object to its stream entry, then writes the head and all entries as one
// snapshot buffer.
Bytes snapshotBytes(const TBoardStreamHead& h, const std::vector<TPaintObject>& objects) {
    std::vector<TBoardStreamObject> entries;
    for (const TPaintObject& o : objects) entries.push_back(entryOf(o));
    Bytes out;
    BoardStream::writeSnapshotMD(out, h, entries);
    return out;
}

TEST(BoardSnapshotTest, RoundTripWithBackgroundAtEveryRotation) {
    const QImage picture = quarterImage(40, 20);
    const std::string title = "Tafel Größe – 板";
    for (int rotation = 0; rotation < 4; ++rotation) {
        SCOPED_TRACE(rotation);
        TBoardStreamHead h = head(3, title);
        h.HasBgImage = true;
        // The low byte, 2, is the image type; the file test below reads that same value back as
        // PNG. The rotation, 0 to 3, sits from bit 8 upward.
        h.ImageType = 2 | (rotation << 8);
        h.Image = ImageCodec::encode(picture, ImageCodec::kPng);
        const Bytes bytes = snapshotBytes(h, {rectangle(7, 1, 10), stroke(9, 4)});

        BoardState board;
        PaintObjectList objects;
        MemoryInputStream in{std::span<const std::uint8_t>(bytes)};
        const BoardReadResult r = BoardSnapshot::readFromStream(in, true, board, objects);
        ASSERT_TRUE(r.complete());
        EXPECT_EQ(r.consumed, bytes.size());
        // HeaderSize holds the length of the whole snapshot, which here equals every byte
        // consumed.
        EXPECT_EQ(board.HeaderSize, static_cast<std::int32_t>(bytes.size()));
        EXPECT_EQ(board.Title, title);
        EXPECT_EQ(board.Index, 3);
        EXPECT_EQ(board.BoardId, "id-3");
        EXPECT_TRUE(board.BoardLoaded);
        EXPECT_EQ(board.ImageType, h.ImageType);
        // The reader turns the decoded picture by the rotation held in ImageType, so the expected
        // image goes through the same BoardRules call. Both sides are converted to RGB32 so that
        // format differences do not count.
        const QImage expected = BoardRules::rotateBackground(picture, rotation);
        EXPECT_EQ(board.BackgroundImage.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
        // For the 40 by 20 picture, odd rotations swap the sides: rotation 1 gives OriginalW 20
        // and OriginalH 40.
        EXPECT_EQ(board.OriginalW, rotation % 2 ? 20 : 40);
        EXPECT_EQ(board.OriginalH, rotation % 2 ? 40 : 20);
        EXPECT_EQ(board.FBackgroundColor, PaintColor::rgb(1, 128 / 255.0, 0));
        ASSERT_EQ(objects.size(), 2u);
        const auto list = objects.objects();
        // Objects come back in the order they were written; the rectangle is compared by its
        // encoded body rather than field by field.
        EXPECT_EQ(list[0]->bodyBytes(true, 2), rectangle(7, 1, 10).bodyBytes(true, 2));
        EXPECT_EQ(list[1]->FHandPoints, stroke(9, 4).FHandPoints);
        // Each object that is read takes the board index from the head, 3 here.
        EXPECT_EQ(list[1]->FBorardIndex, 3);
        EXPECT_GE(objects.currentLocalId(), 5);
    }
}

TEST(BoardSnapshotTest, NotLoadedSnapshotReadsNeitherImageNorObjects) {
    TBoardStreamHead h = head(4, "Übung");
    // With BoardLoaded false, the head still claims a background and three objects, yet the reader
    // must take neither.
    h.BoardLoaded = false;
    h.HasBgImage = true;
    h.ObjectCount = 3;
    Bytes bytes;
    BoardStream::writeHeadMD(bytes, h);
    const std::size_t headSize = bytes.size();
    bytes.resize(bytes.size() + 64, 0xee);  // whatever follows is not this board's

    BoardState board;
    PaintObjectList objects;
    MemoryInputStream in{std::span<const std::uint8_t>(bytes)};
    const BoardReadResult r = BoardSnapshot::readFromStream(in, true, board, objects);
    EXPECT_TRUE(r.complete());
    // 13 fixed bytes, a 4-byte length with the 4 bytes of "id-4", a 4-byte length with the 6 UTF-8
    // bytes of "Übung", the 18-byte block and the closing 4-byte field: 53 bytes.
    EXPECT_EQ(r.consumed, 13 + (4 + 4) + (4 + 6) + 18 + 4u);
    EXPECT_EQ(r.consumed, headSize);
    EXPECT_FALSE(board.BoardLoaded);
    EXPECT_TRUE(board.BackgroundImage.isNull());
    EXPECT_EQ(objects.size(), 0u);
    // The stream is left just after the head, so the 64 filler bytes stay unread for whatever
    // reads next.
    EXPECT_EQ(in.position(), headSize);
}

TEST(BoardSnapshotTest, DamagedSnapshotsReadAsFarAsSound) {
    const Bytes good = [] {
        TBoardStreamHead h = head(2, "ok");
        h.HasBgImage = true;
        h.ImageType = 2;
        h.Image = ImageCodec::encode(quarterImage(8, 8), ImageCodec::kPng);
        return snapshotBytes(h, {rectangle(1, 1, 0), rectangle(1, 2, 50)});
    }();
    const std::size_t titleAt = 13 + 4 + 4;  // index..flag, BoardId "id-2"
    struct Case {
        const char* name;
        Bytes bytes;
        BoardStreamStatus status;
        std::size_t objects;
        bool background;
    };
    // Returns a copy of the good snapshot with a little-endian 32-bit value written at the given
    // offset.
    auto patched = [&](std::size_t at, std::int32_t value) {
        Bytes b = good;
        b[at] = static_cast<std::uint8_t>(value);
        b[at + 1] = static_cast<std::uint8_t>(value >> 8);
        b[at + 2] = static_cast<std::uint8_t>(value >> 16);
        b[at + 3] = static_cast<std::uint8_t>(value >> 24);
        return b;
    };
    // The title "ok" takes 4 + 2 bytes; the 18-byte block and a 4-byte field follow before the
    // image length.
    const std::size_t imageLengthAt = titleAt + 4 + 2 + 18 + 4;
    // Only the two low bytes of the little-endian length are read, which is enough for the small 8
    // by 8 PNG.
    const std::size_t imageLength = good[imageLengthAt] | (good[imageLengthAt + 1] << 8);
    // The object count follows directly after the image bytes.
    const std::size_t countAt = imageLengthAt + 4 + imageLength;
    Bytes garbageImage = good;
    // Every image byte becomes 0x41, so the length stays correct but the data cannot decode.
    std::fill_n(garbageImage.begin() + static_cast<std::ptrdiff_t>(imageLengthAt + 4), imageLength, 0x41);
    // A title length of 1<<19 only exceeds what was sent and gives Truncated, while 1<<30 is
    // rejected as Invalid; image lengths of 1<<24 and 0x7fffffff behave the same way. Reads that
    // stop before the image report backgroundDecoded true, and only a failed image reports false.
    // An overstated count or a cut body keeps the objects that were read whole before the stop.
    const Case cases[] = {
        {"intact", good, BoardStreamStatus::Complete, 2, true},
        {"title beyond payload", patched(titleAt, 1 << 19), BoardStreamStatus::Truncated, 0, true},
        {"title impossible", patched(titleAt, 1 << 30), BoardStreamStatus::Invalid, 0, true},
        {"image beyond payload", patched(imageLengthAt, 1 << 24), BoardStreamStatus::Truncated, 0, false},
        {"image impossible", patched(imageLengthAt, 0x7fffffff), BoardStreamStatus::Invalid, 0, false},
        {"more objects than sent", patched(countAt, 1000), BoardStreamStatus::Truncated, 2, true},
        {"undecodable image", garbageImage, BoardStreamStatus::Complete, 2, false},
        {"cut in the last body", Bytes(good.begin(), good.end() - 5), BoardStreamStatus::Truncated, 1, true},
        {"empty", Bytes(), BoardStreamStatus::Truncated, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardState board;
        PaintObjectList objects;
        MemoryInputStream in{std::span<const std::uint8_t>(c.bytes)};
        const BoardReadResult r = BoardSnapshot::readFromStream(in, true, board, objects);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(objects.size(), c.objects);
        EXPECT_EQ(r.backgroundDecoded, c.background);
        // Whatever the damage, the reader never claims more bytes than the input holds.
        EXPECT_LE(r.consumed, c.bytes.size());
        if (!c.background) {
            EXPECT_TRUE(board.BackgroundImage.isNull());
        }
    }
}

TEST(BoardSnapshotTest, BoardFileIsWrittenAndReadBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const BoardFiles files(dir.path());

    BoardState board;
    board.Index = 7;
    board.Title = "Skizze ✓";
    board.BoardId = "b7";
    board.BoardLoaded = true;
    board.FHasBgImage = true;
    board.ImageType = 1 | (1 << 8);
    // The stored background has already been turned once, so the 30 by 10 picture shows as 10 by
    // 30, matching OriginalW and OriginalH.
    board.setBackground(BoardRules::rotateBackground(quarterImage(30, 10), 1));
    board.OriginalW = 10;
    board.OriginalH = 30;
    board.FBackgroundColor = PaintColor::rgb(0.2, 0.4, 0.6);
    PaintObjectList objects(7);
    TPaintObject picture = rectangle(5, 3, 40);
    // Making the rectangle an image object means the file must also carry an embedded object
    // picture.
    picture.FTyp = kImage;
    picture.FObjectImage = quarterImage(16, 16);
    objects.append(std::make_shared<TPaintObject>(picture));
    objects.append(std::make_shared<TPaintObject>(stroke(5, 4)));

    ASSERT_TRUE(files.store(board, objects));
    // Each file is named from the board index alone.
    EXPECT_EQ(files.pathFor(7), dir.filePath("wb-7.wbf"));
    ASSERT_TRUE(files.exists(7));

    BoardState back;
    PaintObjectList backObjects;
    const auto r = files.load(7, back, backObjects);
    ASSERT_TRUE(r && r->complete());
    EXPECT_EQ(back.Title, board.Title);
    EXPECT_EQ(back.BoardId, "b7");
    // The file holds the picture as shown: PNG, no further turn.
    EXPECT_EQ(back.ImageType, 2);
    EXPECT_EQ(back.BackgroundImage.convertToFormat(QImage::Format_RGB32),
              board.BackgroundImage.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(back.OriginalW, 10);
    EXPECT_EQ(back.OriginalH, 30);
    // The file stores each channel as a byte, so 0.2, 0.4 and 0.6 come back as 51, 102 and 153
    // over 255.
    EXPECT_EQ(back.FBackgroundColor, PaintColor::rgb(51 / 255.0, 102 / 255.0, 153 / 255.0));
    ASSERT_EQ(backObjects.size(), 2u);
    EXPECT_EQ(backObjects.objects()[0]->bodyBytes(true, 2), objects.objects()[0]->bodyBytes(true, 2));
    EXPECT_EQ(backObjects.objects()[1]->bodyBytes(true, 2), objects.objects()[1]->bodyBytes(true, 2));

    // Board files keep the colour's alpha in its fourth byte; command payloads write 0 there.
    const Bytes bytes = BoardSnapshot::fileBytes(board, objects);
    // Skips the 13 fixed bytes, the length and 2 bytes of "b7", the title's length and UTF-8
    // bytes, and 12 bytes of the fixed block, which lands on the colour's first byte.
    const std::size_t colorAt = 13 + 4 + 2 + 4 + board.Title.size() + 12;
    EXPECT_EQ(bytes[colorAt], 51);
    EXPECT_EQ(bytes[colorAt + 3], 255);
}

TEST(BoardSnapshotTest, FilesAreListedByBoardIndex) {
    QTemporaryDir dir;
    const BoardFiles files(dir.path());
    // The boards are stored out of order, and 10 would sort before 2 as text, so the expected list
    // proves a numeric sort by index.
    for (int index : {10, 2, 1}) {
        BoardState board;
        board.Index = index;
        PaintObjectList objects;
        ASSERT_TRUE(files.store(board, objects));
    }
    // Opening the file write-only creates it, and listFiles must leave it out because its name
    // does not match the board-file pattern.
    QFile other(dir.filePath("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    EXPECT_EQ(files.listFiles(), QStringList({files.pathFor(1), files.pathFor(2), files.pathFor(10)}));
}

}  // namespace
}  // namespace veltrin::wb::test

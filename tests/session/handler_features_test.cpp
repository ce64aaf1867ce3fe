// The values the dispatcher decodes for the whiteboard and screen-sharing code: board snapshots,
// new boards, object updates and screen frames arrive at the controller field by field and byte
// for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeClassroom.h"
#include "handler_support.h"
#include "screenshare/codec/FrameEncoder.h"
#include "session/CommandHandler.h"

namespace veltrin::test {
namespace {

// Fixture pairing one fake classroom with a dispatcher that writes into it; each test feeds
// commands through send and then checks what the fake recorded.
class FeaturesTest : public ::testing::Test {
protected:
    // The header's size field is set to the payload length, so the dispatcher sees exactly the
    // given bytes; result defaults to 0, and the tests pass 1 for a refused command.
    void send(int id, int sender, const Bytes& payload, int result = 0) {
        TCommand cmd(id, static_cast<std::uint32_t>(sender), 0, static_cast<std::uint32_t>(payload.size()));
        cmd.Result = static_cast<std::uint16_t>(result);
        handler.HandleInput(cmd, payload);
    }

    FakeClassroom fake;
    // Declared after fake because members initialise in declaration order and this initialiser
    // uses fake.
    FakeDispatcher handler{fake, 5, 1001};
};

TEST_F(FeaturesTest, BoardSnapshotKeepsEveryFieldImageAndObjectBody) {
    // Board 3 carries objects with local indices 7 and 8, each with a 4-byte body of 0xAB, plus a
    // background image; the size, colour and image checks below rely on what boardSnapshot writes.
    const Bytes snapshot = boardSnapshot(3, "Three", {7, 8}, 4, /*withImage*/ true);
    send(159, 0, snapshot);

    ASSERT_EQ(fake.boards.size(), 1u);
    const TBoardSnapshot& b = fake.boards[0];
    EXPECT_EQ(b.Index, 3);
    EXPECT_TRUE(b.BoardLoaded);
    EXPECT_EQ(b.BoardId, "b-3");
    EXPECT_EQ(b.Title, "Three");
    EXPECT_EQ(b.OriginalW, 800);
    EXPECT_EQ(b.OriginalH, 600);
    EXPECT_EQ(b.BackgroundColor, (TWireColor{255, 255, 255}));
    EXPECT_TRUE(b.MarkupVisible);
    EXPECT_EQ(b.ImageType, 2);
    EXPECT_EQ(b.BackgroundImage, (Bytes{0x89, 'P', 'N', 'G'}));
    ASSERT_EQ(b.Objects.size(), 2u);
    EXPECT_EQ(b.Objects[1].Header.LocalIndex, 8);
    EXPECT_EQ(b.Objects[1].Body, Bytes(4, 0xAB));
    EXPECT_TRUE(b.Complete);
    // Consuming exactly the snapshot's length shows the decoder stopped at its end, which matters
    // when snapshots are packed back to back.
    EXPECT_EQ(b.ConsumedBytes, snapshot.size());
}

TEST_F(FeaturesTest, ServerBoardsWithNonAsciiTitlesEndExactlyAtTheDataSize) {
    // Titles count in UTF-8 bytes, not characters; a count off by one would misread board 2.
    const Bytes boards =
        Payload().raw(boardSnapshot(1, "Überblick", {1})).raw(boardSnapshot(2, "Пример", {}));
    // Command 79 packs several snapshots in a row, so each one's ConsumedBytes marks where the
    // next starts.
    send(79, 0, boards);
    ASSERT_EQ(fake.boards.size(), 2u);
    EXPECT_EQ(fake.boards[0].Title, "Überblick");
    EXPECT_EQ(fake.boards[1].Index, 2);
    EXPECT_EQ(fake.boards[1].Title, "Пример");
    // The two lengths summing to the whole payload shows no byte was skipped or read twice between
    // the boards.
    EXPECT_EQ(fake.boards[0].ConsumedBytes + fake.boards[1].ConsumedBytes, boards.size());
}

TEST_F(FeaturesTest, NotLoadedSnapshotCarriesNeitherImageNorObjects) {
    // Header fields, then the object count; nothing after it belongs to this board.
    const Bytes notLoaded = boardHead(4, "Four", false, true).i32(2);
    send(79, 0, Payload().raw(notLoaded).raw(boardSnapshot(5, "Five", {})));
    ASSERT_EQ(fake.boards.size(), 2u);
    EXPECT_FALSE(fake.boards[0].BoardLoaded);
    // HasBgImage keeps the header's true even though no image bytes follow.
    EXPECT_TRUE(fake.boards[0].HasBgImage);
    EXPECT_TRUE(fake.boards[0].BackgroundImage.empty());
    EXPECT_TRUE(fake.boards[0].Objects.empty());
    EXPECT_EQ(fake.boards[0].ConsumedBytes, notLoaded.size());
    EXPECT_EQ(fake.boards[1].Title, "Five");
}

TEST_F(FeaturesTest, NewBoardWithImage) {
    Payload board;
    // The first i32 is not checked below; the next four become PresentationId, SlideNo, Width and
    // Height.
    board.i32(4).i32(17).i32(3).i32(1024).i32(768);
    // Only three of the four colour bytes are compared; the title keeps its leading spaces, so the
    // decoder must not trim it.
    board.raw({10, 20, 30, 99}).boolean(true).utf16("   Page 3 of Intro").i32(12);
    board.boolean(true).i32(0x101).i32(3).raw({0xFF, 0xD8, 0xFF});
    send(156, 12, board);
    ASSERT_EQ(fake.newBoards.size(), 1u);
    const TNewBoard& b = fake.newBoards[0];
    EXPECT_EQ(b.PresentationId, 17);
    EXPECT_EQ(b.SlideNo, 3);
    EXPECT_EQ(b.Width, 1024);
    EXPECT_EQ(b.Height, 768);
    EXPECT_EQ(b.Color, (TWireColor{10, 20, 30}));
    EXPECT_EQ(b.Title, "   Page 3 of Intro");
    EXPECT_EQ(b.UserId, 12);
    EXPECT_EQ(b.ImageType, 0x101);
    EXPECT_EQ(b.Image, (Bytes{0xFF, 0xD8, 0xFF}));
}

TEST_F(FeaturesTest, ObjectUpdatesHandOverTheBodyAsSentAndDeletionsNone) {
    TPaintObjectHeader changed;
    changed.UpdateType = 1;
    changed.ObjectSize = 6;
    TPaintObjectHeader deleted;
    deleted.UpdateType = 2;
    const Bytes deletion = Payload().record(deleted);
    ASSERT_EQ(deletion.size(), 21u);

    // The header announces ObjectSize 6 and exactly six bytes follow, which must arrive unchanged.
    send(158, 12, Payload().record(changed).raw({1, 2, 3, 4, 5, 6}));
    // The deletion is the bare 21-byte header, for which an empty body must be handed over.
    send(158, 12, deletion);
    ASSERT_EQ(fake.bodies.size(), 2u);
    EXPECT_EQ(fake.bodies[0], (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(fake.bodies[1].empty());
}

// Frames are decoded on the reader thread into the share's picture; only the picture is handed
// over, and only frames of the announced sharer, of the announced size, while a share runs.
TEST_F(FeaturesTest, ScreenFramesAreDecodedHereAndOnlyThePictureHandedOver) {
    TAppShareStruct share;
    share.ShareUserId = 12;
    share.PixFrmt = 6;
    share.TargetWidth = 7;
    share.TargetHeight = 3;
    share.PiecesPerLine = 5;
    share.ShareUserName = "Ann";
    share::FrameEncoder enc;
    std::vector<std::uint32_t> pic(21);
    // Every pixel is opaque and distinct: pixel 2, for example, is 0xFF000000 | 0x060402 =
    // 0xFF060402.
    for (std::size_t i = 0; i < pic.size(); ++i) pic[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x030201);
    // Encodes pic at w×h, lets the encoder fill the header, and puts the header record before the
    // encoded body.
    auto frame = [&](int w, int h) {
        TAppShareFrame header;
        const auto body = enc.encode(pic, w, h, header);
        return Payload().record(header).raw(Bytes(body.begin(), body.end()));
    };

    // Of the frames below, only the one at 138 meets every condition: a share running, sent by
    // user 12, and 7×3 as announced.
    send(144, 12, frame(7, 3));  // before any share
    send(141, 0, Payload().record(share).byte(1));
    send(144, 99, frame(7, 3));  // not from the sharer
    enc.restart();
    send(144, 12, frame(7, 3));
    enc.restart();
    send(144, 12, frame(6, 3));  // another size: dropped
    TAppShareFrame claimsMore;
    claimsMore.FrameSize = 1000;
    // FrameSize claims 1000 bytes while only three are present, so this frame must be dropped.
    send(144, 12, Payload().record(claimsMore).raw({1, 2, 3}));
    // Command 142 with an empty payload ends the share, so the frame after it is ignored.
    send(142, 12, {});
    send(144, 12, frame(7, 3));  // after the end

    ASSERT_EQ(fake.shares.size(), 1u);
    EXPECT_EQ(fake.shares[0], share);
    const auto handed = std::count(fake.calls.begin(), fake.calls.end(), "Safe_SetAppShareFrame(7, 3)");
    EXPECT_EQ(handed, 1);
    ASSERT_EQ(fake.pictures.size(), 1u);
    for (std::size_t i = 0; i < pic.size(); ++i) {
        // The picture holds 4 bytes per pixel: byte 0 is the pixel's low byte and byte 2 its bits
        // 16–23, so pixel 2 gives 0x02 and 0x06.
        EXPECT_EQ(fake.pictures[0][i * 4], static_cast<std::uint8_t>(pic[i]));
        EXPECT_EQ(fake.pictures[0][i * 4 + 2], static_cast<std::uint8_t>(pic[i] >> 16));
    }
}

TEST_F(FeaturesTest, RemoteControlPacketsNameTheirSender) {
    TAppShareControlPacket down;
    down.EventType = 1;
    // 32770 is above 32767 and would become −32766 if read as a signed 16-bit value.
    down.Param1 = 32770;
    send(147, 12, Payload().record(down));
    send(147, 13, Payload().record(down), 1);  // refused
    send(147, 14, Bytes(22, 0));             // cut short
    // Only sender 12's packet reaches the classroom; the refused packet and the 22-byte one
    // produce no call.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"Safe_AppShareRemoteControlPack(12, 1, 32770)"}));
}

}  // namespace
}  // namespace veltrin::test

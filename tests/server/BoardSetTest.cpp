/*
 * Drives the server's whiteboard set through raw clients: SetUp logs a teacher and a student into
 * one room, and the teacher creates boards from payloads built by hand with the wire's MD writers.
 * Answers to board loads are split back into snapshots with BoardStream, so each test checks what
 * a client actually receives. The tests cover a late joiner loading every board, the active board
 * and a single board; rotation, clearing and removal with their permission and board-1 rules; and
 * the refusal of malformed new boards and slides.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/server/ServerTestSupport.h"
#include "wire/BoardStream.h"
#include "wire/CommandIds.h"

namespace veltrin::server::test {
namespace {

// The room that both SetUp clients and the late joiner log into.
constexpr std::int32_t kRoom = 1001;

// Writes each value with writeIntMD in order, for payloads such as a board index followed by its
// argument.
Bytes ints(std::initializer_list<std::int32_t> values) {
    Bytes out;
    for (std::int32_t v : values) VCTools::writeIntMD(out, v);
    return out;
}

// Reads the int starting at byte offset; offset 0 holds the board index in create and active-board
// answers.
std::int32_t intAt(const Bytes& payload, std::size_t offset) {
    MemoryInputStream in{std::span<const std::uint8_t>(payload).subspan(offset)};
    return VCTools::readInt(in);
}

// As written: three zero ints, then width and height, four colour bytes, a true flag, the title, a
// zero int, and whether an image follows. With an image come an int 1, its length and its bytes,
// which are what the malformed test cuts into.
Bytes newBoardPayload(const std::string& title, std::int32_t width, std::int32_t height, const Bytes& image) {
    Bytes md = ints({0, 0, 0, width, height});
    for (std::uint8_t c : {255, 255, 255, 0}) VCTools::writeByteMD(md, c);
    VCTools::writeBooleanMD(md, true);
    VCTools::writeUTF16LEIntStringMD(md, title);
    VCTools::writeIntMD(md, 0);
    VCTools::writeBooleanMD(md, !image.empty());
    if (!image.empty()) {
        VCTools::writeIntMD(md, 1);
        VCTools::writeIntMD(md, static_cast<std::int32_t>(image.size()));
        md.insert(md.end(), image.begin(), image.end());
    }
    return md;
}

// The header declares 12 object bytes and exactly 12 bytes of 0x33 follow, which the late-joiner
// test reads back as the object body.
Bytes objectPayload(std::int32_t board, std::int32_t localIndex) {
    TPaintObjectHeader h;
    h.UserId = 101;
    h.BoardIndex = board;
    h.LocalIndex = localIndex;
    h.ObjectSize = 12;
    Bytes out;
    h.writeToMD(out);
    out.resize(out.size() + 12, 0x33);
    return out;
}

struct Snapshot {
    TBoardStreamHead head;
    std::vector<TBoardStreamObject> objects;
};

// Splits an answer to 79 by the snapshots' own sizes, which must add up to the payload exactly.
std::vector<Snapshot> splitSnapshots(const Bytes& payload) {
    // readHead and readObject add what they read to consumed, and that total alone ends the loop.
    MemoryInputStream in{std::span<const std::uint8_t>(payload)};
    std::size_t consumed = 0;
    std::vector<Snapshot> out;
    while (consumed < payload.size()) {
        Snapshot s;
        // An incomplete head stops the split, and the check below then fails unless the payload
        // was already used up.
        if (BoardStream::readHead(in, s.head, consumed) != BoardStreamStatus::Complete) break;
        // Objects follow a head only when BoardLoaded is set.
        for (std::int32_t i = 0; s.head.BoardLoaded && i < s.head.ObjectCount; ++i) {
            TBoardStreamObject o;
            // An incomplete object returns at once, dropping that snapshot and skipping the size
            // check.
            if (BoardStream::readObject(in, o, consumed) != BoardStreamStatus::Complete) return out;
            s.objects.push_back(std::move(o));
        }
        out.push_back(std::move(s));
    }
    EXPECT_EQ(consumed, payload.size());
    return out;
}

class BoardSetServerTest : public ServerFixture {
protected:
    void SetUp() override {
        teacher_ = logOn("teacher", kRoom);
        student_ = logOn("student1", kRoom);
        receivedUntilAnswer(*teacher_);
        receivedUntilAnswer(*student_);
    }

    // Creates a board as the teacher; answers its index as both participants got it.
    std::int32_t create(const std::string& title, const Bytes& image = {}) {
        // Both clients must receive the same CreateXBoard payload with the teacher's id in the
        // header, so the creator is answered along with the room.
        EXPECT_TRUE(teacher_->sendFrame(cmd::CreateXBoard, newBoardPayload(title, 800, 600, image)));
        const auto mine = teacher_->waitFor(cmd::CreateXBoard);
        const auto theirs = student_->waitFor(cmd::CreateXBoard);
        EXPECT_TRUE(mine && theirs);
        if (!mine || !theirs) return -1;
        EXPECT_EQ(mine->payload, theirs->payload);
        EXPECT_EQ(static_cast<std::int32_t>(theirs->header.UserID), teacher_->uid());
        return intAt(theirs->payload, 0);
    }

    std::unique_ptr<RawClient> teacher_;
    std::unique_ptr<RawClient> student_;
};

TEST_F(BoardSetServerTest, LateJoinerGetsEveryBoardWithHeadersAndTheActiveOne) {
    // Board 1 exists before any create, so created boards take 2 and then 3, and snapshot 0 is
    // board 1.
    EXPECT_EQ(create("Größe"), 2);
    EXPECT_EQ(create("Slide", Bytes(64, 0xab)), 3);
    ASSERT_TRUE(teacher_->sendFrame(cmd::PaintXObject, objectPayload(2, 1)));
    ASSERT_TRUE(teacher_->sendFrame(cmd::PaintXObject, objectPayload(2, 2)));
    // The active board is announced to the sender as well as the student.
    ASSERT_TRUE(teacher_->sendFrame(cmd::SetActiveBoard, ints({2})));
    for (RawClient* c : {teacher_.get(), student_.get()}) {
        const auto active = c->waitFor(cmd::SetActiveBoard);
        ASSERT_TRUE(active);
        EXPECT_EQ(intAt(active->payload, 0), 2);
    }

    auto late = logOn("student2", kRoom);
    ASSERT_TRUE(late->sendFrame(cmd::LoadServerBoards, Bytes{1}));
    const auto boards = late->waitFor(cmd::LoadServerBoards);
    ASSERT_TRUE(boards);
    const std::vector<Snapshot> snapshots = splitSnapshots(boards->payload);
    // Three snapshots in index order: board 1, board 2 with its two painted objects, and board 3
    // with its 64-byte background.
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(snapshots[0].head.Index, 1);
    EXPECT_EQ(snapshots[1].head.Title, "Größe");
    EXPECT_EQ(snapshots[1].head.OriginalW, 800);
    ASSERT_EQ(snapshots[1].objects.size(), 2u);
    EXPECT_EQ(snapshots[1].objects[1].Header.LocalIndex, 2);
    EXPECT_EQ(snapshots[1].objects[1].Header.BoardIndex, 2);
    EXPECT_EQ(snapshots[1].objects[1].Body, Bytes(12, 0x33));
    EXPECT_TRUE(snapshots[2].head.HasBgImage);
    EXPECT_EQ(snapshots[2].head.Image, Bytes(64, 0xab));

    ASSERT_TRUE(late->sendFrame(cmd::GetActiveBoard));
    const auto active = late->waitFor(cmd::GetActiveBoard);
    ASSERT_TRUE(active);
    EXPECT_EQ(intAt(active->payload, 0), 2);

    ASSERT_TRUE(late->sendFrame(cmd::LoadSingleBoard, ints({3})));
    const auto single = late->waitFor(cmd::LoadSingleBoard);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->header.Result, 0);
    // A single-board load of board 3 answers Result 0 with exactly one snapshot.
    EXPECT_EQ(splitSnapshots(single->payload).size(), 1u);
}

TEST_F(BoardSetServerTest, RotationClearAndRemoval) {
    const std::int32_t plain = create("Plain");
    const std::int32_t slide = create("Slide", Bytes(16, 1));

    // Only a board with a background turns, and everybody turns it together.
    ASSERT_TRUE(teacher_->sendFrame(cmd::RotateWhiteboard, ints({plain, 1 | (1 << 8)})));
    ASSERT_TRUE(teacher_->sendFrame(cmd::RotateWhiteboard, ints({slide, 1 | (3 << 8)})));
    const auto turned = student_->waitFor(cmd::RotateWhiteboard);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->payload, ints({slide, 1 | (3 << 8)}));
    ASSERT_TRUE(teacher_->waitFor(cmd::RotateWhiteboard));

    ASSERT_TRUE(teacher_->sendFrame(cmd::PaintXObject, objectPayload(plain, 1)));
    // Although an object was just painted on plain, reloading it after the clear shows ObjectCount
    // 0.
    ASSERT_TRUE(teacher_->sendFrame(cmd::ClearWhiteboard, ints({plain, 2})));
    const auto cleared = student_->waitFor(cmd::ClearWhiteboard);
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->payload, ints({plain, 2}));
    ASSERT_TRUE(student_->sendFrame(cmd::LoadSingleBoard, ints({plain})));
    const auto after = student_->waitFor(cmd::LoadSingleBoard);
    ASSERT_TRUE(after);
    EXPECT_EQ(splitSnapshots(after->payload).at(0).head.ObjectCount, 0);

    // A participant without whiteboard permission removes nothing; board 1 is never removed.
    ASSERT_TRUE(student_->sendFrame(cmd::RemoveWhiteboard, ints({plain, 1})));
    ASSERT_TRUE(teacher_->sendFrame(cmd::RemoveWhiteboard, ints({1, 1})));
    std::vector<Frame> seen = receivedUntilAnswer(*student_);
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(),
                             [](const Frame& f) { return f.header.CommandID == cmd::RemoveWhiteboard; }));

    // 42 names no board, so the broadcast switches everyone to board 1 instead.
    ASSERT_TRUE(teacher_->sendFrame(cmd::RemoveWhiteboard, ints({plain, 42})));
    const auto removed = student_->waitFor(cmd::RemoveWhiteboard);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->payload, ints({plain, 1}));  // an unknown switch-to board becomes board 1
    ASSERT_TRUE(student_->sendFrame(cmd::LoadSingleBoard, ints({plain})));
    const auto gone = student_->waitFor(cmd::LoadSingleBoard);
    ASSERT_TRUE(gone);
    // Loading a removed board answers a non-zero Result.
    EXPECT_NE(gone->header.Result, 0);

    // Index -1 removes every board but board 1, which the full load then shows alone.
    ASSERT_TRUE(teacher_->sendFrame(cmd::RemoveWhiteboard, ints({-1, 1})));
    ASSERT_TRUE(student_->waitFor(cmd::RemoveWhiteboard));
    ASSERT_TRUE(student_->sendFrame(cmd::LoadServerBoards, Bytes{1}));
    const auto all = student_->waitFor(cmd::LoadServerBoards);
    ASSERT_TRUE(all);
    const auto left = splitSnapshots(all->payload);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].head.Index, 1);

    // New boards never reuse an index.
    EXPECT_EQ(create("Again"), slide + 1);
}

TEST_F(BoardSetServerTest, MalformedNewBoardsAndSlidesAreRefused) {
    Bytes cut = newBoardPayload("x", 800, 600, Bytes(32, 7));
    cut.resize(cut.size() - 10);
    ASSERT_TRUE(teacher_->sendFrame(cmd::CreateXBoard, cut));
    // A cut payload and a zero-width board are both refused without reaching the student.
    ASSERT_TRUE(teacher_->sendFrame(cmd::CreateXBoard, newBoardPayload("flat", 0, 600, {})));
    std::vector<Frame> seen = receivedUntilAnswer(*student_);
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(),
                             [](const Frame& f) { return f.header.CommandID == cmd::CreateXBoard; }));

    // A LaunchSlideX request with three ints and two strings is answered to the teacher with a
    // non-zero Result.
    Bytes slide = ints({0, 5, 3});
    VCTools::writeStringIntSizeMD(slide, "pres_17\\Slide_3.jpg");
    VCTools::writeStringIntSizeMD(slide, "   Page 3 of Intro");
    ASSERT_TRUE(teacher_->sendFrame(cmd::LaunchSlideX, slide));
    const auto answer = teacher_->waitFor(cmd::LaunchSlideX);
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->header.Result, 0);
}

}  // namespace
}  // namespace veltrin::server::test

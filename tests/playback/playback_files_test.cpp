// Recordings as they arrive: growing while they are played, cut short, damaged or not recordings
// at all. Every case ends with a clear status and loses none of the blocks that did arrive whole.
#include <random>

#include "PlaybackRun.h"

namespace veltrin::playback::test {
namespace {

using Statuses = std::vector<PlaybackStatus>;

// A lesson in miniature: chat, drawing and voice of two speakers, 0.3 s apart.
RecordingBuilder lesson(int blocks) {
    // Block i is stamped i * 0.3 s after the room block and tagged with i as its payload tag, so
    // later checks can tell blocks apart by their first payload byte.
    RecordingBuilder b(kT0);
    for (int i = 0; i < blocks; ++i) {
        const auto tag = static_cast<std::uint8_t>(i);
        // i % 4 rotates chat, voice, drawing, voice; only chat and drawing blocks reach the
        // dispatcher, so lesson(60) leaves 30 commands in the state and lesson(12) leaves 6, while
        // the odd-numbered voice blocks go to the players.
        switch (i % 4) {
        case 0: b.add(cmd::TextMessage, 5, at(i * 0.3), payloadOf(30 + i, tag)); break;
        case 1: b.add(cmd::AudioBlockIn, 5 + i % 2, at(i * 0.3), payloadOf(320, tag)); break;
        case 2: b.add(cmd::PaintXObject, 6, at(i * 0.3), payloadOf(200 + 7 * i, tag)); break;
        default: b.add(cmd::AudioBlockIn, 6, at(i * 0.3), payloadOf(320, tag)); break;
        }
    }
    return b;
}

// Plays the bytes straight through with no jumps, damage or download limits; other tests compare
// against this as the reference state.
std::vector<Dispatched> linearState(const std::vector<std::uint8_t>& bytes) {
    PlaybackRun run;
    run.play(bytes);
    return run.delegate.state();
}

// Flattens every player's blocks in player order, so two runs compare equal only if the same voice
// blocks went to the same players in the same order.
std::vector<std::vector<std::uint8_t>> voiceOf(const PlaybackRun& run) {
    std::vector<std::vector<std::uint8_t>> all;
    for (const auto& p : run.audio.players())
        for (const auto& block : p.blocks) all.push_back(block);
    return all;
}

// The download writes the file in pieces of odd sizes and sometimes stalls; what lies past the
// reported count is garbage until the download reaches it, so a reader that looked there would
// replay garbage.
struct GrowCase {
    const char* name;
    // True passes the full length to connectToFile; false passes -1, so the end can only be
    // learned from the download ending.
    bool sizeKnown;
};

class GrowingFile : public ::testing::TestWithParam<GrowCase> {};

TEST_P(GrowingFile, EveryBlockOnceInOrderBufferingThenPlayingAgain) {
    const auto bytes = lesson(60).finish();
    PlaybackRun run;
    // The file starts at full length but filled with 0xEE; only delegate.downloaded tells the
    // player how much of it is real.
    std::vector<std::uint8_t> garbage(bytes.size(), 0xEE);
    run.file.write(garbage);
    std::size_t revealed = 0;
    // Copies the next n real bytes over the garbage and only then raises the reported count and,
    // at the last byte, the ended flag, so a reader that trusts the count never sees 0xEE.
    auto reveal = [&](std::size_t n) {
        // Clamps so the last piece stops at the file's end instead of copying past it.
        n = std::min(n, bytes.size() - revealed);
        run.file.writeAt(revealed, bytes.data() + revealed, n);
        revealed += n;
        run.delegate.downloaded = static_cast<std::int64_t>(revealed);
        if (revealed == bytes.size()) run.delegate.ended = true;
    };
    // Starting short of the room block means the run has to wait for bytes before the first block
    // can play.
    reveal(2100);  // the session header, but not all of the room block
    // A fixed seed keeps the piece sizes, and so the whole run, the same every time.
    std::mt19937 random(15);
    int waits = 0;
    // Each wait the player makes is the moment the download moves on: three waits in four reveal 1
    // to 400 bytes, and every fourth reveals nothing.
    run.clock->onWait = [&](double) {
        if (++waits % 4 == 0) return;  // a stall
        reveal(1 + random() % 400);  // on average less than a block per wait
    };
    // reveal(2100) cannot have set ended, but the run must start with the download still open.
    run.delegate.ended = false;
    run.connector->connectToFile(run.file.path(), GetParam().sizeKnown ? static_cast<std::int64_t>(bytes.size()) : -1);
    run.finish();

    PlaybackRun reference;
    reference.play(bytes);
    // The same state, 30 commands and the same voice as a full-file play mean no block was lost,
    // repeated or read from the garbage.
    EXPECT_EQ(run.delegate.state(), reference.delegate.state());
    EXPECT_EQ(run.delegate.state().size(), 30u);
    EXPECT_EQ(voiceOf(run), voiceOf(reference));
    const Statuses s = run.delegate.statuses();
    // Buffering must appear, and Playing must follow it, so the run resumed after waiting for
    // bytes.
    const auto buffering = std::find(s.begin(), s.end(), PlaybackStatus::Buffering);
    ASSERT_NE(buffering, s.end());
    EXPECT_NE(std::find(buffering, s.end(), PlaybackStatus::Playing), s.end());
    EXPECT_EQ(s.back(), PlaybackStatus::ReachedEnd);
    // 61 is the room block plus the 60 lesson blocks, just as the Statuses test reports 5 for 4
    // blocks.
    EXPECT_EQ(run.connector->getCurrentBlock(), 61);
}

INSTANTIATE_TEST_SUITE_P(Downloads, GrowingFile,
                         ::testing::Values(GrowCase{"SizeKnown", true}, GrowCase{"SizeUnknownEndsWithTheDownload", false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Download, EndingShortOfTheExpectedSizeEndsThePlayWithWhatArrived) {
    const auto bytes = lesson(20).finish();
    // In lesson(20) the last block is a voice block of 320 payload bytes, so the cut removes it
    // whole and ends inside the drawing block before it.
    const std::size_t cut = bytes.size() - 500;  // inside the last few blocks
    PlaybackRun run;
    run.file.write({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)});
    // The download reports only the cut bytes and has ended, while connectToFile below still
    // expects the full size.
    run.delegate.downloaded = static_cast<std::int64_t>(cut);
    run.delegate.ended = true;
    run.connector->connectToFile(run.file.path(), static_cast<std::int64_t>(bytes.size()));
    run.finish();
    // The play must end normally rather than wait for bytes that never come.
    EXPECT_EQ(run.delegate.statuses().back(), PlaybackStatus::ReachedEnd);
    // Fewer than 21 (20 blocks plus the room block) shows the cut blocks were not counted as
    // played, and at least 15 shows the whole ones before them were.
    EXPECT_GE(run.connector->getCurrentBlock(), 15);
    EXPECT_LT(run.connector->getCurrentBlock(), 21);
}

TEST(Download, AFileShorterThanTheDownloadReportedEndsOnceTheDownloadHasEnded) {
    const auto bytes = lesson(20).finish();
    PlaybackRun run;
    // Only the first 3000 bytes are on disk, yet the reported count is the full size and the
    // expected size is unknown.
    run.file.write({bytes.begin(), bytes.begin() + 3000});
    run.delegate.downloaded = static_cast<std::int64_t>(bytes.size());  // the download claims more
    run.delegate.ended = true;
    run.connector->connectToFile(run.file.path(), -1);
    run.finish();
    EXPECT_EQ(run.delegate.statuses().back(), PlaybackStatus::ReachedEnd);
    // Below 21 means blocks beyond the file's real end were not counted.
    EXPECT_LT(run.connector->getCurrentBlock(), 21);
}

// ---- the head of the file

struct HeadCase {
    const char* name;
    // Builds the file bytes for the case; the vector is produced fresh on each run.
    std::vector<std::uint8_t> (*bytes)();
    // When false, the expected size passed is 1 MiB, so the reader keeps waiting for more bytes
    // instead of failing at once.
    bool downloadEnded;
    int waitsOfASecond;  // header retries
};

// 1500 bytes is short of the first 2000; the reader test still answers NeedMore at 1999.
std::vector<std::uint8_t> tooShort() {
    auto b = lesson(10).finish();
    b.resize(1500);
    return b;
}
std::vector<std::uint8_t> roomBlockTooSmall() {
    RecordingBuilder b = lesson(10);
    // 1000 is below the 1484 bytes the case name gives as the least room block size.
    b.setRoomDataSize(1000);
    return b.finish();
}
std::vector<std::uint8_t> roomBlockHuge() {
    RecordingBuilder b = lesson(10);
    // The largest 32-bit size, far beyond any file here.
    b.setRoomDataSize(0xFFFFFFFFu);
    return b.finish();
}
// Readable text repeated until it holds at least 6000 bytes, so its length alone cannot make it
// fail.
std::vector<std::uint8_t> notARecording() {
    std::vector<std::uint8_t> b;
    const std::string text = "hello, this is not a recording at all. ";
    while (b.size() < 6000) b.insert(b.end(), text.begin(), text.end());
    return b;
}

class Head : public ::testing::TestWithParam<HeadCase> {};

TEST_P(Head, StreamingFailedAndNothingPlayed) {
    // Every case must fail at the head: no room, no dispatched command and no player may appear
    // before StreamingFailed.
    const HeadCase& c = GetParam();
    const auto bytes = c.bytes();
    PlaybackRun run;
    run.file.write(bytes);
    run.delegate.downloaded = static_cast<std::int64_t>(bytes.size());
    run.delegate.ended = c.downloadEnded;
    // 1 << 20 is 1048576, far more than any of these files holds, so an unfinished download looks
    // like one still bringing bytes.
    run.connector->connectToFile(run.file.path(), c.downloadEnded ? static_cast<std::int64_t>(bytes.size()) : 1 << 20);
    run.finish();
    EXPECT_EQ(run.delegate.statuses().back(), PlaybackStatus::StreamingFailed);
    EXPECT_TRUE(run.delegate.rooms().empty());
    EXPECT_TRUE(run.delegate.dispatched().empty());
    EXPECT_TRUE(run.audio.players().empty());
    // An unfinished download gets exactly three one-second waits before it is given up; a finished
    // one fails without waiting.
    EXPECT_EQ(run.waitsAfterStart(), std::vector<double>(static_cast<std::size_t>(c.waitsOfASecond), 1000.0));
}

INSTANTIATE_TEST_SUITE_P(
    Files, Head,
    ::testing::Values(HeadCase{"UnderTwoThousandBytesAfterThreeTries", tooShort, false, 3},
                      HeadCase{"UnderTwoThousandBytesOfAFinishedDownload", tooShort, true, 0},
                      HeadCase{"RoomBlockUnder1484Bytes", roomBlockTooSmall, true, 0},
                      HeadCase{"RoomBlockOf4GiB", roomBlockHuge, true, 0},
                      HeadCase{"NotARecording", notARecording, true, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Head, AFileThatCannotBeOpenedFailsStreaming) {
    PlaybackRun run;
    // The path with ".missing" is never written, so opening it fails; the statuses must be that
    // one failure alone, with no Buffering or Playing before it.
    run.connector->connectToFile(run.file.path() + ".missing", 5000);
    run.finish();
    EXPECT_EQ(run.delegate.statuses(), (Statuses{PlaybackStatus::StreamingFailed}));
}

TEST(Head, TrailingBytesOfTheRoomBlockAreSkipped) {
    RecordingBuilder b = lesson(8);
    // The room block gets 5000 trailing bytes; the same Topic and the same state as a plain
    // lesson(8) show they are passed over and none of them is read as a block.
    b.setRoomTrailer(5000);
    b.room().Topic = "trailer";
    PlaybackRun run;
    run.play(b.finish());
    ASSERT_EQ(run.delegate.rooms().size(), 1u);
    EXPECT_EQ(run.delegate.rooms()[0].Topic, "trailer");
    EXPECT_EQ(run.delegate.state(), linearState(lesson(8).finish()));
}

// ---- damaged blocks

struct DamageCase {
    const char* name;
    // Changes the recording before finish; the cases below each append one bad block or raw bytes
    // after the 12 good ones.
    void (*damage)(RecordingBuilder&);
    std::size_t cutBytes;   // taken off the end of the file
    std::size_t stateSize;  // commands that still reach the dispatcher
    bool exact;             // false: garbage may pass for further commands
};

class Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damaged, EndsWithTheBlocksBeforeTheDamage) {
    const DamageCase& c = GetParam();
    // Of the 12 blocks, the six at even indexes are chat and drawing; the odd ones are voice.
    RecordingBuilder b = lesson(12);  // 6 commands for the dispatcher
    c.damage(b);
    auto bytes = b.finish();
    bytes.resize(bytes.size() - c.cutBytes);
    PlaybackRun run;
    run.play(bytes);
    EXPECT_EQ(run.delegate.statuses().back(), PlaybackStatus::ReachedEnd);
    const auto state = run.delegate.state();
    // Checked first because std::equal below reads c.stateSize elements of state and would run
    // past a shorter vector.
    ASSERT_GE(state.size(), c.stateSize);
    const auto reference = linearState(lesson(12).finish());
    EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + static_cast<std::ptrdiff_t>(c.stateSize), state.begin()));
    // Random garbage may parse as extra commands, so only exact cases require nothing after the
    // six.
    if (c.exact) {
        EXPECT_EQ(state.size(), c.stateSize);
    }
}

// The first two cases claim payload sizes far beyond the file; CutInsideTheLastHeader cuts 410
// bytes, the 400-byte payload and 10 bytes of its header, while the other cut ends 100 bytes
// inside the payload; in each, the damaged block is not among the six commands.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Damaged,
    ::testing::Values(
        DamageCase{"DataSizeOf4GiB", [](RecordingBuilder& b) { b.add(cmd::TextMessage, 5, at(9), payloadOf(40, 1), 0xFFFFFFFFll); }, 0, 6, true},
        DamageCase{"DataSizePastTheFile", [](RecordingBuilder& b) { b.add(cmd::TextMessage, 5, at(9), payloadOf(40, 1), 100000); }, 0, 6, true},
        DamageCase{"CutInsideTheLastPayload", [](RecordingBuilder& b) { b.add(cmd::TextMessage, 5, at(9), payloadOf(400, 1)); }, 100, 6, true},
        DamageCase{"CutInsideTheLastHeader", [](RecordingBuilder& b) { b.add(cmd::TextMessage, 5, at(9), payloadOf(400, 1)); }, 410, 6, true},
        DamageCase{"GarbageAfterTheBlocks", [](RecordingBuilder& b) {
            // 3000 random bytes after the last good block, with seed 3 so they are the same on
            // every run.
            std::vector<std::uint8_t> junk(3000);
            std::mt19937 random(3);
            for (auto& x : junk) x = static_cast<std::uint8_t>(random());
            b.addRaw(junk);
        }, 0, 6, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Damaged, GarbageRightAfterTheRoomBlockEndsCleanly) {
    // Eight seeds give eight garbage streams straight after the room block; each must still end
    // with ReachedEnd and exactly one room, while nothing is checked about what the garbage
    // dispatched.
    for (std::uint32_t seed = 0; seed < 8; ++seed) {
        SCOPED_TRACE(seed);
        RecordingBuilder b(kT0);
        std::vector<std::uint8_t> junk(4000);
        std::mt19937 random(seed);
        for (auto& x : junk) x = static_cast<std::uint8_t>(random());
        b.addRaw(junk);
        PlaybackRun run;
        run.play(b.finish());
        EXPECT_EQ(run.delegate.statuses().back(), PlaybackStatus::ReachedEnd);
        EXPECT_EQ(run.delegate.rooms().size(), 1u);
    }
}

// ---- what the session header says about the blocks

struct CountCase {
    const char* name;
    // Written into the session header in place of the real count.
    std::int32_t blocksCount;
    int scale;  // the slider's scale at the end
    // Whether a jump asked for mid-play is accepted.
    bool jumps;
};

class LyingCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(LyingCount, ScaleIsTheLargerOfCountAndBlocksReadAndEveryBlockPlays) {
    const CountCase& c = GetParam();
    RecordingBuilder b = lesson(12);
    b.sessionHeader().BlocksCount = c.blocksCount;
    PlaybackRun run;
    bool jumpTaken = false;
    bool asked = false;
    run.delegate.onCommand = [&](const Dispatched& d) {
        // Acts once, on the chat block built with i = 4; std::exchange returns the old flag, so
        // later blocks pass through.
        if (d.payload[0] != 4 || std::exchange(asked, true)) return;
        run.connector->setMoveToBlock(3);
        // A target still set after the call counts as the jump being accepted; a refused jump
        // reads back 0.
        jumpTaken = run.connector->getMoveToBlock() != 0;
    };
    run.play(b.finish(false));
    EXPECT_EQ(run.delegate.statuses().back(), PlaybackStatus::ReachedEnd);
    // 13 is the 12 blocks plus the room block: TooFew's count of 4 gives way to the 13 read, while
    // TooMany's 1000 stays.
    EXPECT_EQ(run.delegate.progress().back(), std::make_pair(13, c.scale));
    EXPECT_EQ(run.connector->getNumberOfBlocks(), c.scale);
    EXPECT_EQ(jumpTaken, c.jumps);
    // Only a run without a jump is compared with the linear state.
    if (!c.jumps) {
        EXPECT_EQ(run.delegate.state(), linearState(lesson(12).finish()));
    }
}

// With a count of zero or below, the jump is refused; a positive count, too small or too large,
// lets it through.
INSTANTIATE_TEST_SUITE_P(Headers, LyingCount,
                         ::testing::Values(CountCase{"Zero", 0, 13, false}, CountCase{"Negative", -5, 13, false},
                                           CountCase{"TooFew", 4, 13, true}, CountCase{"TooMany", 1000, 1000, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace veltrin::playback::test

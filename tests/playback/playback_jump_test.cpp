// Jumps with the position slider: forward, back (the file starts over), past the end, while paused.
// Whatever the jumps, the classroom ends in the state a linear replay leaves.
#include "PlaybackRun.h"

namespace veltrin::playback::test {
namespace {

// Every kind of block a lesson has, block n (n >= 2) stamped n / 10 s after the room block.
RecordingBuilder mixedLesson(int blocks) {
    RecordingBuilder b(kT0);
    // Numbering starts at 2, so n is the block's place counting the room block as 1, as the slider
    // counts.
    for (int n = 2; n < blocks + 2; ++n) {
        const auto tag = static_cast<std::uint8_t>(n);
        const double t = at(n * 0.1);
        switch (n % 7) {
        case 0: b.add(cmd::AudioBlockIn, 5, t, payloadOf(320, tag)); break;
        case 1: b.add(cmd::Pointer, 5, t, payloadOf(12, tag)); break;
        // Block n - 1 is then also a pointer, stamped (n - 1) * 0.1 s, so this pointer repeats its
        // stamp and is the kind the player drops.
        case 2: b.add(cmd::Pointer, 5, at((n - 1) * 0.1), payloadOf(12, tag)); break;  // repeats the previous stamp
        // Chat and drawing blocks carry n as their user id, so dispatched commands show which
        // blocks were played.
        case 3: b.add(cmd::TextMessage, static_cast<std::uint32_t>(n), t, payloadOf(25, tag)); break;
        case 4: b.add(cmd::ForceDocDownload, 5, t, payloadOf(30, tag)); break;
        case 5: b.add(cmd::PaintXObject, static_cast<std::uint32_t>(n), t, payloadOf(180, tag)); break;
        default: b.add(cmd::AudioBlockIn, 6, t, payloadOf(320, tag)); break;
        }
    }
    return b;
}

std::vector<Dispatched> linearState(const std::vector<std::uint8_t>& bytes) {
    PlaybackRun run;
    run.play(bytes);
    return run.delegate.state();
}

TEST(Jump, BackFrom200To10StartsOverAndReplaysTheFirstBlocksSkipping) {
    RecordingBuilder b(kT0);
    for (int n = 2; n <= 251; ++n) b.add(cmd::TextMessage, static_cast<std::uint32_t>(n), at(n * 0.1), payloadOf(20, 1));
    PlaybackRun run;
    bool asked = false;
    run.delegate.onCommand = [&](const Dispatched& d) {
        // Asks once, on reaching the block of user 200, to go back to block 10.
        if (d.uid == 200 && !std::exchange(asked, true)) run.connector->setMoveToBlock(10);
    };
    run.play(b.finish());

    // Blocks 2 to 200 are played, then the file starts over and all of 2 to 251 are dispatched
    // again, those up to 10 while skipping.
    std::vector<std::uint32_t> expected;
    for (std::uint32_t n = 2; n <= 200; ++n) expected.push_back(n);
    for (std::uint32_t n = 2; n <= 251; ++n) expected.push_back(n);
    std::vector<std::uint32_t> uids;
    for (const auto& d : run.delegate.dispatched()) uids.push_back(d.uid);
    EXPECT_EQ(uids, expected);
    EXPECT_EQ(run.delegate.rooms().size(), 2u);  // the room set up again
    // True marks the skipping stretch over blocks 2 to 10, and the last false marks the return to
    // normal.
    EXPECT_EQ(run.delegate.interfaceUpdates(), (std::vector<bool>{false, true, false}));
    const auto s = run.delegate.statuses();
    EXPECT_NE(std::find(s.begin(), s.end(), PlaybackStatus::Skipping), s.end());
    EXPECT_EQ(s.back(), PlaybackStatus::ReachedEnd);
    // 251 blocks counting the room block.
    EXPECT_EQ(run.delegate.progress().back(), std::make_pair(251, 251));
    // Blocks 2..10 the second time are replayed without waiting: one wait per played block.
    EXPECT_EQ(run.waitsAfterStart().size(), 199u + 241u);
}

TEST(Jump, TargetsAreClampedToTheBlocks) {
    const auto bytes = mixedLesson(50).finish();
    PlaybackRun run;
    // -3 and 10000 are asked for back to back; the reads show -3 raised to 1 and 10000 lowered to
    // 51, the room block plus 50 blocks.
    int high = -1, low = -1;
    bool asked = false;
    run.delegate.onCommand = [&](const Dispatched& d) {
        if (d.id != cmd::TextMessage || std::exchange(asked, true)) return;
        run.connector->setMoveToBlock(-3);
        low = run.connector->getMoveToBlock();
        run.connector->setMoveToBlock(10000);
        high = run.connector->getMoveToBlock();
    };
    run.play(bytes);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 51);
    EXPECT_EQ(run.delegate.statuses().back(), PlaybackStatus::ReachedEnd);
    // The last target kept is 51, the end, and the state must still match a linear play.
    EXPECT_EQ(run.delegate.state(), linearState(bytes));
}

struct JumpCase {
    const char* name;
    std::vector<std::pair<int, int>> jumps;  // at block, to block
};

class SameStateAsLinearPlay : public ::testing::TestWithParam<JumpCase> {};

TEST_P(SameStateAsLinearPlay, AfterTheJumps) {
    const auto bytes = mixedLesson(300).finish();
    PlaybackRun run;
    std::size_t next = 0;
    const auto& jumps = GetParam().jumps;
    run.delegate.onCommand = [&](const Dispatched&) {
        // Checked after each dispatched command, including those replayed while skipping, so
        // RetargetedWhileSkipping's second target is set mid-skip.
        if (next < jumps.size() && run.connector->getCurrentBlock() >= jumps[next].first)
            run.connector->setMoveToBlock(jumps[next++].second);
    };
    run.play(bytes);
    // Every listed jump must have been reached.
    EXPECT_EQ(next, jumps.size());
    EXPECT_EQ(run.delegate.state(), linearState(bytes));
    EXPECT_EQ(run.delegate.statuses().back(), PlaybackStatus::ReachedEnd);
    const auto updates = run.delegate.interfaceUpdates();
    // One suppressed stretch per jump, even for the jump to the block already playing.
    EXPECT_EQ(std::count(updates.begin(), updates.end(), true), static_cast<long>(jumps.size()));
    EXPECT_FALSE(updates.back());  // the screen is never left suppressed
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, SameStateAsLinearPlay,
    ::testing::Values(JumpCase{"Forward", {{5, 200}}}, JumpCase{"Back", {{250, 20}}},
                      JumpCase{"PastTheEnd", {{5, 100000}}}, JumpCase{"ToTheStart", {{120, 0}}},
                      JumpCase{"ForwardBackForward", {{5, 150}, {160, 40}, {45, 290}}},
                      JumpCase{"ToTheBlockPlaying", {{100, 100}}},
                      // The second is asked for while the first is still skipping.
                      JumpCase{"RetargetedWhileSkipping", {{5, 250}, {100, 30}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Jump, WhilePausedJumpsAndStaysPaused) {
    const auto bytes = mixedLesson(120).finish();
    PlaybackRun run;
    bool paused = false;
    int pauseWaits = 0;
    run.delegate.onCommand = [&](const Dispatched&) {
        // Pauses once, at block 20.
        if (run.connector->getCurrentBlock() >= 20 && !std::exchange(paused, true)) run.connector->setPaused(true);
    };
    run.clock->onWait = [&](double ms) {
        // Only the one-second waits of a pause count; the waits between these blocks are 100 ms or
        // less.
        if (!run.connector->isPaused() || ms != 1000) return;
        ++pauseWaits;
        // The jump is asked for in the second paused second; by the fourth the current block must
        // already read 90, so the skip ran while paused.
        if (pauseWaits == 2) run.connector->setMoveToBlock(90);
        if (pauseWaits == 4) {
            EXPECT_EQ(run.connector->getCurrentBlock(), 90);
            run.connector->setPaused(false);
        }
    };
    run.play(bytes);
    EXPECT_EQ(run.delegate.state(), linearState(bytes));
    const auto s = run.delegate.statuses();
    const auto skipping = std::find(s.begin(), s.end(), PlaybackStatus::Skipping);
    ASSERT_NE(skipping, s.end());
    // Paused must come back after the skipping.
    EXPECT_NE(std::find(skipping, s.end(), PlaybackStatus::Paused), s.end());
}

}  // namespace
}  // namespace veltrin::playback::test

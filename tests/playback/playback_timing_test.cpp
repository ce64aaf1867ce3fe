// How long the player waits between blocks, and which blocks reach the dispatcher and the players.
#include <cmath>
#include <limits>

#include "PlaybackRun.h"

namespace veltrin::playback::test {
namespace {

using Ms = std::vector<double>;

struct TimingCase {
    const char* name;
    std::vector<double> seconds;  // each block's time after the room block
    double processingMs;          // what each command costs the dispatcher
    // Expected waits in ms after the start, in order; a wait of zero does not appear.
    Ms waits;
};

class Timing : public ::testing::TestWithParam<TimingCase> {};

TEST_P(Timing, WaitsAsTheRecordingWaitedCappedAndLessTheProcessing) {
    const TimingCase& c = GetParam();
    RecordingBuilder b(kT0);
    // NaN and infinities are written as stamps directly; only finite seconds go through at().
    for (double s : c.seconds) b.add(cmd::TextMessage, 7, std::isfinite(s) ? at(s) : s, payloadOf(8, 1));
    PlaybackRun run;
    // Each dispatched command moves the fake clock on by processingMs, time the player must take
    // off its next wait.
    run.delegate.onCommand = [&](const Dispatched&) { run.clock->advance(c.processingMs); };
    run.play(b.finish());
    EXPECT_EQ(run.waitsAfterStart(), c.waits);
    EXPECT_EQ(run.delegate.dispatched().size(), c.seconds.size());
    EXPECT_EQ(run.delegate.statuses().back(), PlaybackStatus::ReachedEnd);
}

// Used below where three implausible stamps come before one at 3 s, which waits the full 3000 ms
// because the clock is still at the room block.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gaps are capped at 5000 ms before processing is taken off: in ProcessingTimeIsSubtracted the 12
// s gap gives 5000 - 300 = 4700 and the first gives 2000 - 300 = 1700; in
// GoingBackInTimeWaitsNothing the 4 s block waits nothing and the 6 s block waits 6 - 4 = 2 s, so
// the clock follows the earlier stamp.
INSTANTIATE_TEST_SUITE_P(
    Gaps, Timing,
    ::testing::Values(
        TimingCase{"TwelveSecondsPlayAsFive", {12}, 0, {5000}},
        TimingCase{"ShortGapsAsRecorded", {2, 2.5, 7}, 0, {2000, 500, 4500}},
        TimingCase{"ProcessingTimeIsSubtracted", {2, 14}, 300, {1700, 4700}},
        TimingCase{"ProcessingLongerThanTheGapWaitsNothing", {0.1, 0.2}, 250, {}},
        TimingCase{"EqualTimeStampsNeverWait", {0, 0, 0, 0}, 0, {}},
        TimingCase{"GoingBackInTimeWaitsNothing", {10, 4, 6}, 0, {5000, 2000}},
        // Implausible stamps wait 0 and leave the clock where it was.
        TimingCase{"NaNNegativeAndHugeWaitNothing", {kNaN, -kT0 * kDay - 100, 1e300, 3}, 0, {3000}},
        TimingCase{"InfinityWaitsNothing", {std::numeric_limits<double>::infinity(), 1}, 0, {1000}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Pointers, RepeatedAtTheSameTimeStampAreDroppedOthersPass) {
    RecordingBuilder b(kT0);
    b.add(cmd::Pointer, 7, at(0), payloadOf(12, 1));   // same stamp as the room block: dropped
    b.add(cmd::TextMessage, 7, at(1), payloadOf(8, 2));
    b.add(cmd::Pointer, 7, at(2), payloadOf(12, 3));   // moved in time: passes
    b.add(cmd::Pointer, 7, at(2), payloadOf(12, 4));   // repeated: dropped
    b.add(cmd::Pointer, 7, at(2), payloadOf(12, 5));   // repeated: dropped
    b.add(cmd::Pointer, 7, at(3), payloadOf(12, 6));
    PlaybackRun run;
    run.play(b.finish());
    std::vector<std::uint8_t> firsts;
    // The first payload byte is the tag given to payloadOf, so 2, 3 and 6 name the blocks that
    // passed.
    for (const auto& d : run.delegate.dispatched()) firsts.push_back(d.payload.at(0));
    EXPECT_EQ(firsts, (std::vector<std::uint8_t>{2, 3, 6}));
    // Waits fall at 1 s, 2 s and 3 s; the dropped pointers at 2 s add none.
    EXPECT_EQ(run.waitsAfterStart(), (Ms{1000, 1000, 1000}));
    // Dropped blocks still count on the slider.
    EXPECT_EQ(run.delegate.progress().back(), std::make_pair(7, 7));
}

TEST(Processing, VoiceToPlayersDocumentAndLinkIdsIgnoredTheRestDispatched) {
    RecordingBuilder b(kT0);
    b.add(cmd::AudioBlockIn, 11, at(0), payloadOf(320, 101));
    b.add(cmd::AudioBlockIn, 12, at(0), payloadOf(320, 102));
    // Document and link blocks are neither dispatched nor handed to players.
    b.add(cmd::ForceDocDownload, 5, at(0), payloadOf(40, 0));
    b.add(cmd::InetLinkOpen, 5, at(0), payloadOf(40, 0));
    b.add(cmd::AudioBlockIn, 11, at(0), payloadOf(320, 103));
    b.add(cmd::AudioBlockIn, 13, at(0), {});  // empty: nothing to play
    b.add(cmd::PaintXObject, 5, at(0), payloadOf(64, 9));
    b.add(cmd::AudioBlockIn, 14, at(0), payloadOf(100, 104));  // not a voice block's size
    PlaybackRun run;
    // Set before play; every player is expected to report this step.
    run.connector->setWavVolumeCangeBy(4);
    run.play(b.finish());

    EXPECT_EQ(run.dispatchedIds(), (std::vector<std::uint16_t>{cmd::PaintXObject}));
    // One audio init for the whole run, however many speakers.
    EXPECT_EQ(run.delegate.initAudioCalls(), 1);
    const auto players = run.audio.players();
    ASSERT_EQ(players.size(), 5u);
    for (const auto& p : players) {
        EXPECT_EQ(p.deviceId, run.delegate.audioDevice);
        EXPECT_EQ(p.starts, 1);
        EXPECT_EQ(p.stops, 1);  // stopped at the end
        EXPECT_EQ(p.volumeStep, 4);
    }
    // Each speaker keeps one player; the odd-sized block is handed on (the player refuses it).
    ASSERT_EQ(players[0].blocks.size(), 2u);
    EXPECT_EQ(players[0].blocks[0].at(0), 101);
    EXPECT_EQ(players[0].blocks[1].at(0), 103);
    ASSERT_EQ(players[1].blocks.size(), 1u);
    EXPECT_EQ(players[1].blocks[0].at(0), 102);
    ASSERT_EQ(players[2].blocks.size(), 1u);
    EXPECT_EQ(players[2].blocks[0].size(), 100u);
    // The empty block gives no peak; the four blocks with payload each give one, in file order.
    EXPECT_EQ(run.delegate.peaks(), (std::vector<int>{101, 102, 103, 104}));
}

TEST(Processing, WithoutSoundDevicesVoiceIsSkippedAndTheRestPlays) {
    RecordingBuilder b(kT0);
    b.add(cmd::AudioBlockIn, 11, at(0), payloadOf(320, 101));
    b.add(cmd::TextMessage, 5, at(0), payloadOf(20, 9));
    // Built with false, the case without sound devices: audio is never initialised and the voice
    // block is skipped while the chat block still reaches the dispatcher.
    PlaybackRun run(false);
    run.play(b.finish());
    EXPECT_EQ(run.dispatchedIds(), (std::vector<std::uint16_t>{cmd::TextMessage}));
    EXPECT_EQ(run.delegate.initAudioCalls(), 0);
}

TEST(Statuses, PlayingThenTheEndWithProgressAndTheRoom) {
    RecordingBuilder b(kT0);
    b.room().Name = "Statics";
    b.room().MikesCount = 3;
    for (int i = 0; i < 4; ++i) b.add(cmd::TextMessage, 5, at(i), payloadOf(20, static_cast<std::uint8_t>(i)));
    PlaybackRun run;
    run.play(b.finish());
    EXPECT_EQ(run.delegate.statuses(), (std::vector<PlaybackStatus>{PlaybackStatus::Playing, PlaybackStatus::ReachedEnd}));
    ASSERT_EQ(run.delegate.rooms().size(), 1u);
    EXPECT_EQ(run.delegate.rooms()[0], b.room());
    // Four blocks plus the room block make 5; the first report counts the room block alone.
    EXPECT_EQ(run.delegate.progress(),
              (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    // A single false: the interface was never suppressed.
    EXPECT_EQ(run.delegate.interfaceUpdates(), (std::vector<bool>{false}));
    // The header reports 5 blocks, room block included.
    EXPECT_EQ(run.connector->sessionHeader().BlocksCount, 5);
    EXPECT_EQ(run.connector->sessionHeader().Name, "Recorded lesson");
}

TEST(Pause, ReportsPausedEverySecondAndResumesWhereItStopped) {
    RecordingBuilder b(kT0);
    // Half a second apart, so that only the pause waits whole seconds.
    for (int i = 0; i < 6; ++i) b.add(cmd::TextMessage, 5, at(i * 0.5), payloadOf(20, static_cast<std::uint8_t>(i)));
    PlaybackRun run;
    int pausedWaits = 0;
    run.delegate.onCommand = [&](const Dispatched& d) {
        // Pauses at the block tagged 2, one second into the play.
        if (d.payload[0] == 2) run.connector->setPaused(true);
    };
    run.clock->onWait = [&](double ms) {
        if (!run.connector->isPaused() || ms != 1000) return;
        // Resumes on the third one-second wait of the pause, so three Paused reports are expected.
        if (++pausedWaits == 3) run.connector->setPaused(false);
    };
    run.play(b.finish());
    EXPECT_EQ(run.delegate.dispatched().size(), 6u);
    const auto s = run.delegate.statuses();
    EXPECT_EQ(std::count(s.begin(), s.end(), PlaybackStatus::Paused), 3);
    // Playing again after the pause.
    const auto lastPaused = std::find(s.rbegin(), s.rend(), PlaybackStatus::Paused);
    ASSERT_NE(lastPaused, s.rend());
    // On reverse iterators, minus one steps toward the vector's end, so this is the status right
    // after the last Paused.
    EXPECT_EQ(*(lastPaused - 1), PlaybackStatus::Playing);
}

}  // namespace
}  // namespace veltrin::playback::test

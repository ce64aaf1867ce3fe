// Recorded sessions in the classroom window: a recording file and a download play through the real
// controller and player to their end; the statuses decide the title and the controls; the position
// slider and the play/pause button drive the player; failed downloads show their boxes; leaving
// removes the temporary file; a jump's held-back screen updates are drawn once afterwards.

#include <unistd.h>

#include <QAbstractItemModel>
#include <QFile>
#include <QListView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "classroom/ClassroomViewController.h"
#include "classroom/MainLink.h"
#include "classroom/chat/TextChatView.h"
#include "classroom/participants/ParticipantListView.h"
#include "classroom/playback/PlaybackFeature.h"
#include "classroom/playback/PlaybackPositionSlider.h"
#include "classroom/whiteboard/WhiteboardFeature.h"
#include "playback/RecordingBuilder.h"
#include "tests/classroom/FakeShell.h"
#include "tests/support/HttpFaultServer.h"
#include "whiteboard/TActivePaintBox.h"
#include "whiteboard/TPaintObject.h"
#include "wire/CommandIds.h"
#include "wire/TextMessage.h"

namespace veltrin::testing {
namespace {

using playback::PlaybackStatus;

// Each qWaitFor in these tests gives up after thirty seconds. A wait returns as soon as its
// condition holds, so this bound only matters when playback stalls or fails.
constexpr int kWaitMs = 30000;
// The builder and every block share this one time stamp. With no gap between blocks the player has
// nothing to wait out, so each recording plays to its end as fast as it is read.
constexpr double kStart = 45000.0;
// This is the first chat line of most built recordings. Tests look it up in the chat log to show
// that what played before damage or late bytes still arrived.
const std::string kChatLine = "Good morning from the recording";

// Serializes a text message from user 7 into a fresh buffer, giving the payload of one TextMessage
// block.
Bytes chatFrame(const std::string& text) {
    TTextMessage message;
    message.FromUID = 7;
    message.Text = text;
    Bytes payload;
    message.writeToMD(payload);
    return payload;
}

// A rectangle on board 1, as its header and body and as the frame's payload.
struct BoardObject {
    // The header is written first by payload(), and rectangle() sets its size field from the
    // body's byte count.
    TPaintObjectHeader header;
    Bytes body;
    // The header's bytes come first and the body follows unchanged, so the size announced in the
    // header matches the bytes that follow it.
    Bytes payload() const {
        Bytes bytes;
        header.writeToMD(bytes);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    }
};

// Builds a rectangle for user 7 on board 1 with the given local id, whose second corner is at
// 40,40.
BoardObject rectangle(int localId) {
    wb::TPaintObject object(7, localId, 1);
    object.FTyp = wb::kRectangle;
    object.FX2 = object.FY2 = 40;
    BoardObject result;
    result.body = object.bodyBytes(true, 2);
    // The body is serialized before the header so the header can carry its exact length. A body of
    // N bytes gives a header announcing N.
    result.header = object.header(TPaintObjectHeader::kNewObject, static_cast<std::int32_t>(result.body.size()));
    return result;
}

// A recorded lesson in one moment: the room, a chat line, a rectangle on board 1, then `filler`
// further chat lines, all at one time stamp so that nothing waits.
Bytes lesson(int filler = 0) {
    playback::RecordingBuilder builder(kStart);
    // The room id and name set here are what the first playback test reads back through
    // roomHeader().
    builder.room().ID = 1001;
    builder.room().Name = "Recorded lesson";
    builder.add(cmd::TextMessage, 7, kStart, chatFrame(kChatLine));
    // Local id 40. The board ends with exactly this one object, which the tests count.
    builder.add(cmd::PaintXObject, 7, kStart, rectangle(40).payload());
    for (int i = 0; i < filler; ++i) builder.add(cmd::TextMessage, 7, kStart, chatFrame("line " + std::to_string(i)));
    return builder.finish();
}

// Each test gets a fresh playback-mode controller built from the fake shell, and TearDown closes
// it. Tests may also call close() and then open() mid-test to get a clean window for the next
// case.
class PlaybackClassroom : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void TearDown() override { close(); }

    void open() {
        // The controller is built on the shell's context and worker pool. Those belong to the
        // shell, which outlives every controller.
        controller = std::make_unique<ClassroomViewController>(shell.context(ClassroomMode::Playback), shell.workers);
        // Voice is not what these tests hear: the player runs without speakers.
        playback().setDeviceFactory(nullptr);
    }
    // Returns at once when already closed, so a test that closed the window itself is not closed
    // twice by TearDown.
    void close() {
        if (!controller) return;
        // Disconnects before destroying the controller. Then it waits up to ten seconds for the
        // shell's workers, so none still runs once the next controller is built.
        controller->DisconnectAndHide();
        controller.reset();
        EXPECT_TRUE(waitForWorkers(shell.workers, 10000));
    }

    // These accessors dereference the controller, so they are valid only between open() and
    // close().
    PlaybackFeature& playback() { return controller->features().playback(); }
    ClassroomView& view() { return *controller->classroomView(); }
    QToolButton* playPause() { return view().button(ClassroomControl::PlayPause); }
    PlaybackPositionSlider* slider() { return view().positionSlider(); }
    QString title() { return view().classroomName(); }
    // The title is the classroom name that each playback status sets. The null check keeps the
    // predicate from touching a reset controller.
    bool waitForTitle(const QString& text) {
        return QTest::qWaitFor([&] { return controller && title() == text; }, kWaitMs);
    }
    // Exact match against every line in the side panel's chat log. Lines pushed out of the log are
    // not found.
    bool chatHas(const std::string& text) {
        for (const TTextMessage& line : controller->sidePanel().chat().chatLog())
            if (line.Text == text) return true;
        return false;
    }
    // The default name is reused, so each call overwrites the previous lesson.vc8. The QFile
    // closes as it leaves scope, which flushes the bytes before the path is used.
    QString saveRecording(const Bytes& bytes, const QString& name = QStringLiteral("lesson.vc8")) {
        const QString path = shell.dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }
    static QByteArray bytesOf(const Bytes& bytes) {
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }

    // The shell is declared before the controller, so members destroy the controller first; the
    // controller still refers to the shell's context and workers.
    FakeShell shell;
    std::unique_ptr<ClassroomViewController> controller;
};

TEST_F(PlaybackClassroom, StatusesShowTheirTextAndDecideTheControls) {
    struct Row {
        PlaybackStatus status;
        const char* text;
        int playPause;  // 1 enabled, 0 disabled, -1 left as it was
        int position;
    };
    // Paused leaves play/pause as it was, and StreamingFailed leaves the slider as it was. Every
    // other entry forces both controls.
    const Row rows[] = {
        {PlaybackStatus::Playing, "Playing...", 1, 1},
        {PlaybackStatus::Buffering, "Buffering... Please wait.", 1, 0},
        {PlaybackStatus::Skipping, "Skipping... Please wait.", 0, 0},
        {PlaybackStatus::ReachedEnd, "Reached the end.", 0, 0},
        {PlaybackStatus::Paused, "Paused.", -1, 0},
        {PlaybackStatus::StreamingFailed, "Streaming failed...", 0, -1},
    };
    for (const Row& row : rows) {
        // From both starting states, so that "left as it was" is seen as such.
        for (const bool before : {false, true}) {
            SCOPED_TRACE(std::string(row.text) + (before ? " from enabled" : " from disabled"));
            // Both controls are forced to `before` first. For example, Paused from disabled must
            // leave play/pause disabled, and from enabled must leave it enabled, while the slider
            // is disabled both times.
            playPause()->setEnabled(before);
            slider()->setEnabled(before);
            playback().setPlaybackStatus(row.status);
            EXPECT_EQ(title(), QString::fromLatin1(row.text));
            // A -1 entry expects the forced starting value. Otherwise the control must be enabled
            // exactly when the entry is 1.
            EXPECT_EQ(playPause()->isEnabled(), row.playPause < 0 ? before : row.playPause == 1);
            EXPECT_EQ(slider()->isEnabled(), row.position < 0 ? before : row.position == 1);
        }
    }
}

TEST_F(PlaybackClassroom, ARecordingFilePlaysItsChatAndBoardToTheEnd) {
    // The recording holds the chat line, the rectangle and three filler lines, all at kStart.
    const Bytes recording = lesson(3);
    const QString path = saveRecording(recording);
    controller->PlaybackFile(path);
    // On failure the message shows the last title seen.
    ASSERT_TRUE(waitForTitle(QStringLiteral("Reached the end."))) << title().toStdString();

    EXPECT_TRUE(chatHas(kChatLine));
    EXPECT_TRUE(chatHas("line 2"));
    WhiteboardFeature* board = controller->whiteboard();
    ASSERT_NE(board->canvas(), nullptr);
    // Only the rectangle with local id 40 is on the board.
    EXPECT_EQ(board->canvas()->objects().size(), 1u);
    EXPECT_EQ(controller->roomHeader().Name, "Recorded lesson");
    // The whole file was there from the start: the slider's bar is full and it stands at the end.
    EXPECT_DOUBLE_EQ(slider()->downloadFraction(), 1.0);
    EXPECT_EQ(slider()->value(), 100);
    // For a local file, the announced size and the downloaded count both equal the file's length.
    EXPECT_EQ(playback().getRecSizeBytes(), static_cast<std::int64_t>(recording.size()));
    EXPECT_EQ(playback().getRecBytesDownloaded(), static_cast<std::int64_t>(recording.size()));

    // The player read its own copy, never the user's file.
    const QString copy = playback().tempRecName();
    ASSERT_FALSE(copy.isEmpty());
    // The temporary copy has its own path but byte-for-byte the same content as the saved
    // recording.
    EXPECT_NE(copy, path);
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), bytesOf(recording));
    // A clean playback shows no message box.
    EXPECT_TRUE(shell.ui.boxes.empty());
    // The player's controls are shown; the recorder's are not.
    // A tool bar shows its buttons through their actions.
    const auto shown = [](QToolButton* b) {
        // A button outside a tool bar counts as shown when it is not hidden. Inside one, its
        // action's visibility decides, and a button with no matching action counts as hidden.
        auto* bar = qobject_cast<QToolBar*>(b->parentWidget());
        if (bar == nullptr) return !b->isHidden();
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == b) return a->isVisible();
        return false;
    };
    EXPECT_TRUE(shown(playPause()));
    for (const auto control : {ClassroomControl::RecorderStartStop, ClassroomControl::RecorderPause})
        EXPECT_FALSE(shown(view().button(control))) << static_cast<int>(control);
}

// The process's resident memory in bytes.
std::int64_t residentBytes() {
    // The second field of /proc/self/statm is the resident page count, which is multiplied by the
    // page size. The function returns 0 when the file cannot be read or has fewer than two fields,
    // and the test asserts a positive baseline so that case fails instead of passing.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// Damaged and lying recordings end with a status, keep what played before the damage, hold memory
// within a bound, and leave the window able to play the next recording.
TEST_F(PlaybackClassroom, DamagedRecordingsEndCleanlyWithinAMemoryBound) {
    // 200 MiB of growth is allowed over the baseline.
    constexpr std::int64_t kGrowthBound = 200ll << 20;
    // Starts each damaged recording with only the chat line, the one thing each case must still
    // play.
    const auto withChat = [] {
        playback::RecordingBuilder builder(kStart);
        builder.add(cmd::TextMessage, 7, kStart, chatFrame(kChatLine));
        return builder;
    };
    struct Case {
        const char* what;
        std::function<Bytes()> file;
        const char* endTitle;
    };
    const Case cases[] = {
        {"a block count past everything",
         [&] {
             auto b = withChat();
             // The session header claims far more blocks and bytes than the file holds.
             b.sessionHeader().BlocksCount = 0x7FFFFFFF;
             b.sessionHeader().FileSize = 0x7FFFFFFF;
             return b.finish(false);
         },
         "Reached the end."},
        {"a block claiming 0xFFFFFFFF bytes",
         [&] {
             auto b = withChat();
             // The block carries 64 bytes but claims the size given in its last argument.
             b.add(cmd::PaintXObject, 7, kStart, Bytes(64, 1), 0xFFFFFFFFll);
             return b.finish();
         },
         "Reached the end."},
        {"a block claiming 60 MiB in a file that ends",
         [&] {
             auto b = withChat();
             // 60 MiB is 62,914,560 bytes, well under the 200 MiB bound, so reading it whole would
             // not trip the check by itself.
             b.add(cmd::PaintXObject, 7, kStart, Bytes(64, 1), 60ll << 20);
             return b.finish(false);
         },
         "Reached the end."},
        {"cut in the middle of a block",
         [&] {
             Bytes bytes = lesson(3);
             // Dropping the last 7 bytes of lesson(3) cuts into its final block. The chat line at
             // the front still plays.
             bytes.resize(bytes.size() - 7);
             return bytes;
         },
         "Reached the end."},
        {"garbage after the chat line",
         [&] {
             auto b = withChat();
             // 64 KiB of bytes, each computed from its index, so every run appends the same junk
             // after the chat block.
             Bytes junk(64 << 10);
             for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
             b.addRaw(junk);
             return b.finish(false);
         },
         "Reached the end."},
        {"voice blocks of the wrong sizes and junk board objects",
         [&] {
             auto b = withChat();
             // Twenty rounds. Even rounds add 100,000-byte voice blocks and odd rounds add 7-byte
             // ones. Each round also adds a 1 MiB board object filled with the round number, about
             // 21 MB in all.
             for (int i = 0; i < 20; ++i) {
                 b.add(cmd::AudioBlockIn, 7, kStart, Bytes(i % 2 ? 7 : 100000, 0x5A));
                 b.add(cmd::PaintXObject, 7, kStart, Bytes(1 << 20, static_cast<std::uint8_t>(i)));
             }
             return b.finish();
         },
         "Reached the end."},
    };
    // The baseline is taken once, so the bound is cumulative: memory one case leaves behind counts
    // against every later case.
    const std::int64_t before = residentBytes();
    ASSERT_GT(before, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller->PlaybackFile(saveRecording(c.file()));
        EXPECT_TRUE(waitForTitle(QString::fromLatin1(c.endTitle))) << title().toStdString();
        EXPECT_TRUE(chatHas(kChatLine));
        EXPECT_LT(residentBytes() - before, kGrowthBound);
        // Each case ends in a fresh window. The final undamaged run then shows that a new
        // controller still plays after all the damage.
        close();
        open();
    }
    // An undamaged recording still plays.
    controller->PlaybackFile(saveRecording(lesson(3)));
    ASSERT_TRUE(waitForTitle(QStringLiteral("Reached the end."))) << title().toStdString();
    EXPECT_EQ(controller->whiteboard()->canvas()->objects().size(), 1u);
    EXPECT_LT(residentBytes() - before, kGrowthBound);
}

TEST_F(PlaybackClassroom, ADownloadedRecordingPlaysToTheEndWhileItArrives) {
    HttpFaultServer server;
    // Fewer lines than the chat keeps, so that the first one is still there at the end.
    const Bytes recording = lesson(80);
    server.addFile(QStringLiteral("/recordings/lesson.vc8"), bytesOf(recording));
    // Playback() takes its address from the session's PlaybackURL.
    shell.session.PlaybackURL = QUrl(server.url(QStringLiteral("/recordings/lesson.vc8")));
    controller->Playback();
    ASSERT_TRUE(waitForTitle(QStringLiteral("Reached the end."))) << title().toStdString();
    EXPECT_TRUE(chatHas(kChatLine));
    EXPECT_TRUE(chatHas("line 79"));
    EXPECT_EQ(controller->whiteboard()->canvas()->objects().size(), 1u);
    EXPECT_EQ(playback().getRecBytesDownloaded(), static_cast<std::int64_t>(recording.size()));
    EXPECT_DOUBLE_EQ(slider()->downloadFraction(), 1.0);
    // After the last byte arrives, the download has ended rather than waiting for more.
    EXPECT_FALSE(playback().isDownloading());
    EXPECT_TRUE(shell.ui.boxes.empty());
}

TEST_F(PlaybackClassroom, AFailedDownloadShowsOneBoxAndTheStreamingFailure) {
    HttpFaultServer server;
    server.addStatus(QStringLiteral("/missing.vc8"), 404);
    server.addStatus(QStringLiteral("/broken.vc8"), 500);
    server.addRedirect(QStringLiteral("/elsewhere.vc8"), QStringLiteral("ftp://127.0.0.1/lesson.vc8"));
    // The second argument is the size the bomb inflates to, 64 MiB.
    server.addGzipBomb(QStringLiteral("/bomb.vc8"), std::int64_t{64} << 20);
    // Only the HTTP error statuses are expected to show this fixed text. The other failures need
    // some other, non-empty text.
    const QString noAnswer = QString::fromLatin1(PlaybackFeature::kNoAnswerText);
    struct Case {
        QString url;
        bool noAnswerText;
    };
    for (const Case& c : {Case{server.url(QStringLiteral("/missing.vc8")), true},
                          Case{server.url(QStringLiteral("/broken.vc8")), true},
                          Case{server.url(QStringLiteral("/elsewhere.vc8")), false},
                          Case{server.url(QStringLiteral("/bomb.vc8")), false},
                          // Nobody listens on port 1.
                          Case{QStringLiteral("http://127.0.0.1:1/lesson.vc8"), false}}) {
        SCOPED_TRACE(c.url.toStdString());
        close();
        // Boxes are cleared after close(), so anything shown while closing the previous window is
        // not counted for this case.
        shell.ui.boxes.clear();
        open();
        shell.session.PlaybackURL = QUrl(c.url);
        controller->Playback();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.ui.boxes.empty(); }, kWaitMs));
        ASSERT_EQ(shell.ui.boxes.size(), 1u);
        const RecordingUi::Box& box = shell.ui.boxes.front();
        EXPECT_EQ(box.title, QStringLiteral("File Download Failed"));
        EXPECT_EQ(box.buttons, QStringList{QStringLiteral("Close")});
        if (c.noAnswerText) {
            EXPECT_EQ(box.text, noAnswer);
        } else {
            EXPECT_FALSE(box.text.isEmpty());
            EXPECT_NE(box.text, noAnswer);
        }
        EXPECT_EQ(title(), QStringLiteral("Streaming failed..."));
        EXPECT_FALSE(playPause()->isEnabled());
        // A second box arriving late would be caught by the recount after this pause.
        QTest::qWait(100);
        EXPECT_EQ(shell.ui.boxes.size(), 1u);
    }
}

TEST_F(PlaybackClassroom, AStalledDownloadBuffersThenWhatArrivedPlaysToTheEnd) {
    HttpFaultServer server;
    const Bytes recording = lesson(50);
    // The server announces more than it sends, and then sends nothing more.
    server.addStall(QStringLiteral("/stalls.vc8"), static_cast<std::int64_t>(recording.size()) + 100000,
                    bytesOf(recording));
    // Long enough that the wait shows whatever else the machine is doing.
    HttpDownloadLimits limits;
    limits.transferTimeoutMs = 6000;
    // The limits must be set before Playback() starts the download that uses them.
    playback().setDownloadLimits(limits);
    shell.session.PlaybackURL = QUrl(server.url(QStringLiteral("/stalls.vc8")));
    controller->Playback();
    // Everything sent plays; the rest is awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chatHas("line 49") && title() == QStringLiteral("Buffering... Please wait."); },
                                kWaitMs))
        << title().toStdString();
    // The server announced 100,000 bytes more than it sends, so the fraction stays strictly
    // between 0 and 1. A 10,000-byte recording, for instance, would stand at 10,000/110,000, about
    // 0.09.
    EXPECT_TRUE(playback().isDownloading());
    EXPECT_LT(slider()->downloadFraction(), 1.0);
    EXPECT_GT(slider()->downloadFraction(), 0.0);
    // The stall ends the download; what arrived is the whole recording.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell.ui.boxes.empty(); }, kWaitMs));
    EXPECT_EQ(shell.ui.boxes.front().title, QStringLiteral("File Download Failed"));
    EXPECT_TRUE(shell.ui.boxes.front().text.contains(QStringLiteral("stopped sending")));
    // After the failure, the player still runs what arrived to the end instead of staying on the
    // streaming failure.
    EXPECT_TRUE(waitForTitle(QStringLiteral("Reached the end."))) << title().toStdString();
}

TEST_F(PlaybackClassroom, TheSliderJumpsToItsShareOfTheBlocksAndIsNotMovedWhileHeld) {
    playback::RecordingBuilder builder(kStart);
    // builder.blocks() reports one more than the 199 chat lines added.
    for (int i = 0; i < 199; ++i) builder.add(cmd::TextMessage, 7, kStart, chatFrame("line " + std::to_string(i)));
    ASSERT_EQ(builder.blocks(), 200);
    controller->PlaybackFile(saveRecording(builder.finish()));
    ASSERT_TRUE(waitForTitle(QStringLiteral("Reached the end.")));
    playback::PlaybackConnector* player = playback().player();
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->getNumberOfBlocks(), 200);

    struct Jump {
        int position;
        int block;
    };
    // Positions are percentages of the 200 blocks: 37 gives 37*200/100 = 74, and 100 gives 200.
    // Position 0 gives block 1, not 0.
    for (const Jump jump : {Jump{50, 100}, Jump{37, 74}, Jump{100, 200}, Jump{1, 2}, Jump{0, 1}})
        EXPECT_EQ(playback().jumpTargetFor(jump.position), jump.block) << jump.position;

    // Pressing the slider puts the player into skipping until the slider is released.
    playback().playSliderPressed();
    EXPECT_TRUE(playback().playerSkipping());
    slider()->setValue(50);
    // The player's progress does not move a slider the user holds.
    playback().setRecPlayedProgress(10, 200);
    EXPECT_EQ(slider()->value(), 50);
    playback().playSliderReleased();
    EXPECT_FALSE(playback().playerSkipping());
    // The reader has ended, so the jump stays pending where the slider asked for it.
    EXPECT_EQ(player->getMoveToBlock(), 100);
    // 50 of 200 blocks puts the slider at 25.
    playback().setRecPlayedProgress(50, 200);
    EXPECT_EQ(slider()->value(), 25);
    // A lying block count: the blocks read so far are the scale.
    playback().setRecPlayedProgress(300, 200);
    // 300 read of 200 announced is scaled against 300, so the slider stands at 100.
    EXPECT_EQ(slider()->value(), 100);
}

TEST_F(PlaybackClassroom, PlayPauseTogglesThePlayerAndItsImage) {
    // Before any recording, the button already shows the pause image.
    EXPECT_EQ(playPause()->property("playImage").toString(), QStringLiteral("rec_pause.png"));
    controller->PlaybackFile(saveRecording(lesson()));
    playback::PlaybackConnector* player = playback().player();
    ASSERT_NE(player, nullptr);
    ASSERT_FALSE(player->isPaused());
    // Three clicks toggle paused, running, paused. The image is rec_play while paused and
    // rec_pause while running.
    for (const bool paused : {true, false, true}) {
        playPause()->click();
        EXPECT_EQ(player->isPaused(), paused);
        EXPECT_EQ(playPause()->property("playImage").toString(),
                  paused ? QStringLiteral("rec_play.png") : QStringLiteral("rec_pause.png"));
    }
    // An odd number of clicks leaves the player paused, and the Paused status disables the slider.
    ASSERT_TRUE(waitForTitle(QStringLiteral("Paused.")));
    EXPECT_FALSE(slider()->isEnabled());
}

TEST_F(PlaybackClassroom, LeavingStopsTheDownloadEndsThePlayerAndRemovesTheTemporaryFile) {
    // A local recording.
    controller->PlaybackFile(saveRecording(lesson()));
    const QString copy = playback().tempRecName();
    ASSERT_TRUE(QFile::exists(copy));
    // No wait follows, so the temporary copy is removed and the player dropped before
    // DisconnectAndHide returns.
    controller->DisconnectAndHide();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(playback().player(), nullptr);
    EXPECT_TRUE(waitForWorkers(shell.workers, 10000));

    // A download that is still running.
    close();
    open();
    HttpFaultServer server;
    // The server announces a million bytes but sends one short lesson, so the download is still
    // running when the window leaves.
    server.addStall(QStringLiteral("/stalls.vc8"), 1000000, bytesOf(lesson()));
    shell.session.PlaybackURL = QUrl(server.url(QStringLiteral("/stalls.vc8")));
    controller->Playback();
    // Waiting for the first bytes makes sure the partial temporary file exists before leaving.
    ASSERT_TRUE(QTest::qWaitFor([&] { return playback().getRecBytesDownloaded() > 0; }, kWaitMs));
    const QString partial = playback().tempRecName();
    ASSERT_TRUE(QFile::exists(partial));
    controller->DisconnectAndHide();
    EXPECT_FALSE(playback().isDownloading());
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_TRUE(waitForWorkers(shell.workers, 10000));
    // Cutting off the download on leave shows no failure box.
    EXPECT_TRUE(shell.ui.boxes.empty());
}

TEST_F(PlaybackClassroom, HeldBackScreenUpdatesAreDrawnOnceWhenAllowedAgain) {
    view().resize(1000, 700);
    // The window must be shown and exposed for paint events to reach the canvas.
    view().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view()));
    TRoomHeader room;
    room.ID = 1001;
    room.Name = "Recorded lesson";
    // No recording is played, so the canvas starts with no objects and the later count of 20 comes
    // only from the held rectangles.
    playback().InitRoomVars(room);
    wb::TActivePaintBox* canvas = controller->whiteboard()->canvas();
    ASSERT_NE(canvas, nullptr);
    QAbstractItemModel* chatRows = controller->sidePanel().chatView()->logView()->model();
    QAbstractItemModel* participantRows = controller->sidePanel().listView()->model();
    // The chat list follows its log row by row: held lines come in as one insertion.
    int chatChanges = 0;
    int participantResets = 0;
    QObject::connect(chatRows, &QAbstractItemModel::modelReset, chatRows, [&] { ++chatChanges; });
    QObject::connect(chatRows, &QAbstractItemModel::rowsInserted, chatRows, [&] { ++chatChanges; });
    QObject::connect(participantRows, &QAbstractItemModel::modelReset, participantRows, [&] { ++participantResets; });
    int paints = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        // Counts paint events and returns false, so the canvas still handles each paint.
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++*count;
            return false;
        }
    } counter(&paints);
    canvas->installEventFilter(&counter);
    // Whatever the window still had to draw after it appeared is drawn before counting starts.
    ASSERT_TRUE(canvas->renderer().waitForBuild(std::chrono::seconds(10)));
    for (int before = -1; before != paints;) {
        before = paints;
        QTest::qWait(200);
    }

    playback().setInterfaceUpdates(false);
    EXPECT_FALSE(controller->isInterfaceUpdateAllowed());
    // Counting starts at zero only once updates are held.
    paints = 0;
    for (int i = 0; i < 20; ++i) {
        const BoardObject object = rectangle(100 + i);
        controller->whiteboard()->Safe_PaintXObject(object.header, object.body);
        // addErrorLine puts the text into the chat log, where chatHas finds it.
        controller->context().addErrorLine("held line " + std::to_string(i));
        controller->sidePanel().participants().Safe_UpdateUserListView(true);
    }
    // The pause lets any paint or model signal that leaks through be delivered before the checks.
    QTest::qWait(100);
    // The state is current; the screen is not touched.
    EXPECT_EQ(canvas->objects().size(), 20u);
    EXPECT_TRUE(chatHas("held line 19"));
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(chatChanges, 0);
    EXPECT_EQ(participantResets, 0);

    playback().setInterfaceUpdates(true);
    EXPECT_TRUE(controller->isInterfaceUpdateAllowed());
    // Releasing the hold delivers the held chat lines as one change and the participant list as
    // one reset, both before setInterfaceUpdates returns. Paints come through the event loop, so
    // they are waited for.
    EXPECT_EQ(chatChanges, 1);
    EXPECT_EQ(participantResets, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, kWaitMs));
    // The counter lives on this stack frame, while the canvas lives on until TearDown, so the
    // filter is removed first.
    canvas->removeEventFilter(&counter);
}

}  // namespace
}  // namespace veltrin::testing

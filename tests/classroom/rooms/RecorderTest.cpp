/*
 * Checks RecorderFeature in three areas. Recorder answers, each given as an id and a result, set
 * the recording and paused flags, the record image, the pause button and a message box. Start,
 * pause and stop requests go out only for permitted roles in a live, connected session. A reminder
 * offered on joining a room is driven by hand-fired timers. The feature writes to a
 * RecordingButtons and schedules through ManualTimers, so each test reads state straight from
 * those fakes and from the fixture's boxes and commands. A last test checks how the side panel
 * labels the recorder's own participant row.
 */
#include <gtest/gtest.h>

#include "classroom/recorder/RecorderFeature.h"
#include "core/DefaultFlags.h"
#include "tests/classroom/rooms/RoomsFakes.h"
#include "wire/CommandIds.h"
#include "wire/RecorderConfiguration.h"

namespace veltrin::testing {
namespace {

// Keeps the last image name and pause visibility the feature set; "none" means the image was never
// set.
struct RecordingButtons final : RecorderButtons {
    void setRecordImage(const char* name) override { image = name; }
    void setPauseVisible(bool visible) override { pauseVisible = visible; }
    std::string image = "none";
    bool pauseVisible = false;
};

// Timers that fire only when the test says so.
struct ManualTimers {
    // Each scheduled callback is queued with its delay instead of running, so the test decides
    // when, and whether, it fires.
    OneShotTimer timer() {
        return [this](int ms, std::function<void()> fire) { pending.push_back({ms, std::move(fire)}); };
    }
    // Fires the oldest pending timer; answers its delay.
    int fireNext() {
        // Precondition: at least one timer is pending. The entry leaves the queue before it runs,
        // so a callback that schedules another timer appends behind it rather than having it
        // erased.
        auto [ms, fire] = std::move(pending.front());
        pending.erase(pending.begin());
        fire();
        return ms;
    }
    std::vector<std::pair<int, std::function<void()>>> pending;
};

struct RecorderFixture : RoomsFixture {
    // Builds a session for uid 101 whose role defaults to 1000, the role the request tests treat
    // as allowed to drive the recorder.
    explicit RecorderFixture(int userType = 1000) : RoomsFixture(101, userType) {}
    RecordingButtons buttons;
    ManualTimers timers;
    // Declared after buttons and timers, so both exist when the feature is built from them.
    RecorderFeature recorder{context, buttons, timers.timer()};
};

TEST(RecorderAnswers, EachAnswerSetsFlagsButtonsAndBox) {
    struct Case {
        std::vector<std::pair<int, int>> answers;
        bool recording, paused, pauseVisible;
        std::string image;
        QStringList titles;
    } const cases[] = {
        {{{96, 0}}, true, false, true, "tbf_48x48_recstop.png", {"Recorder Started"}},
        {{{96, 42}}, true, false, true, "tbf_48x48_recstop.png", {"Recorder Started"}},
        {{{96, 5}}, false, false, false, "none", {"Recorder Failed"}},
        {{{96, 0}, {98, 0}}, true, true, true, "tbf_48x48_recstop.png", {"Recorder Started"}},
        {{{96, 0}, {98, 0}, {98, 0}}, true, false, true, "tbf_48x48_recstop.png", {"Recorder Started"}},
        {{{96, 0}, {98, 3}}, true, false, true, "tbf_48x48_recstop.png", {"Recorder Started"}},
        {{{96, 0}, {98, 0}, {97, 7}}, false, false, false, "tbf_48x48_record.png", {"Recorder Started", "Recording Completed"}},
        {{{95, 0}, {99, 0}}, false, false, false, "none", {}},
    };
    // Each case starts a fresh fixture and feeds its answers in order. From the table: 96 with
    // result 0 or 42 starts recording, while 96 with 5 fails. 98 with 0 toggles pause, so a second
    // one resumes, but 98 with 3 changes nothing. 97 ends recording, restores the record image and
    // adds a completion box. 95 and 99 change nothing visible.
    for (const Case& c : cases) {
        RecorderFixture f;
        for (const auto& [id, result] : c.answers) f.recorder.Safe_NotifyRecorder(id, result);
        // Labels failures by the last answer as id * 100 + result, so {98, 3} reads 9803.
        SCOPED_TRACE(c.answers.back().first * 100 + c.answers.back().second);
        EXPECT_EQ(f.recorder.recording(), c.recording);
        EXPECT_EQ(f.recorder.recorderPaused(), c.paused);
        EXPECT_EQ(f.buttons.pauseVisible, c.pauseVisible);
        EXPECT_EQ(f.buttons.image, c.image);
        EXPECT_EQ(f.shell.ui.titles(), c.titles);
    }
    RecorderFixture f;
    f.recorder.Safe_NotifyRecorder(96, 5);
    // The failure box reports the result as the error code.
    EXPECT_EQ(f.shell.ui.boxes[0].text, "The Session Recorder has failed to start. \n\nError code is 5.");
}

TEST(RecorderRequests, OnlyLiveModeratorsWithAConnectionAsk) {
    {
        // Role 0 sends neither request.
        RecorderFixture attendee(0);
        attendee.recorder.acRec_StartStop();
        attendee.recorder.acRec_Pause();
        EXPECT_TRUE(attendee.takeSent().empty());
    }
    RecorderFixture f;
    // Nothing is sent while the connection source returns null, nor in playback.
    f.connected = false;
    f.recorder.acRec_StartStop();
    f.connected = true;
    f.context.setMode(ClassroomMode::Playback);
    f.recorder.acRec_StartStop();
    EXPECT_TRUE(f.takeSent().empty());
    f.context.setMode(ClassroomMode::Live);
    // The same start/stop action sends StartRecorder before the 96/0 answer and StopRecorder after
    // it, so the choice follows the recording flag.
    f.recorder.acRec_StartStop();
    f.recorder.acRec_Pause();
    f.recorder.Safe_NotifyRecorder(96, 0);
    f.recorder.acRec_StartStop();
    const auto sent = f.takeCommands();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].frame.CommandID, cmd::StartRecorder);
    // The start request carries a 296-byte recorder configuration.
    EXPECT_EQ(sent[0].payload.size(), 296u);
    EXPECT_EQ(sent[1].frame.CommandID, cmd::PauseRecorder);
    EXPECT_EQ(sent[2].frame.CommandID, cmd::StopRecorder);
    // The flags change only with the answers.
    EXPECT_TRUE(f.recorder.recording());
}

TEST(RecorderRequests, TheRobotNameIsFilledInWhenEmptyAndCutTo250Bytes) {
    struct Case {
        QString setting;
        std::string sent;
        QString stored;
    } const cases[] = {
        {QString(), "Session Recorder (Robot)", QStringLiteral("Session Recorder (Robot)")},
        {QStringLiteral("Robbie"), "Robbie", QStringLiteral("Robbie")},
        {QString(300, u'r'), std::string(250, 'r'), QString(300, u'r')},
    };
    // An empty setting is replaced by the default name, which is also saved back. A 300-character
    // name is sent cut to 250 bytes but stays whole in the settings.
    for (const Case& c : cases) {
        RecorderFixture f;
        f.shell.settings.setDefRecordingRobotName(c.setting);
        f.recorder.acRec_StartStop();
        const auto sent = f.takeCommands();
        ASSERT_EQ(sent.size(), 1u);
        MemoryInputStream in(sent[0].payload);
        TRecorderConfiguration config;
        config.readFromStream(in);
        EXPECT_EQ(config.RecorderName, c.sent);
        EXPECT_EQ(f.shell.settings.defRecordingRobotName(), c.stored);
    }
}

TEST(RecorderReminder, AfterTwentySecondsThenEveryMinuteAsChosen) {
    RecorderFixture f;
    f.context.roomHeader().AllowRecordings = true;
    f.shell.settings.setDefRecordingReminder(true);
    f.recorder.joinedRoom();
    ASSERT_EQ(f.timers.pending.size(), 1u);
    f.shell.ui.answer = 2;  // "Remind me in 1 minute."
    // The first reminder fires 20000 ms after joining. Answering "Remind me in 1 minute." queues
    // another one 60000 ms later.
    EXPECT_EQ(f.timers.fireNext(), 20000);
    ASSERT_EQ(f.shell.ui.boxes.size(), 1u);
    EXPECT_EQ(f.shell.ui.boxes[0].title, "Would you like to record your live session?");
    EXPECT_EQ(f.shell.ui.boxes[0].buttons, (QStringList{"Start Now", "No, Thanks", "Remind me in 1 minute."}));
    EXPECT_EQ(f.timers.fireNext(), 60000);
    f.shell.ui.answer = 0;  // "Start Now"
    // The third reminder is answered with Start Now, which sends the start request.
    EXPECT_EQ(f.timers.fireNext(), 60000);
    // Three reminders were shown, and Start Now leaves no timer behind.
    EXPECT_EQ(f.shell.ui.boxes.size(), 3u);
    EXPECT_TRUE(f.timers.pending.empty());
    const auto sent = f.takeCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].frame.CommandID, cmd::StartRecorder);

    // Started before the timer fires: no reminder. "No, Thanks" ends it.
    f.recorder.joinedRoom();
    f.recorder.Safe_NotifyRecorder(96, 0);
    f.timers.fireNext();
    EXPECT_EQ(f.shell.ui.boxes.size(), 4u);  // only the "Recorder Started" box
    // Joining once more resets recording to false.
    f.recorder.joinedRoom();
    EXPECT_FALSE(f.recorder.recording());
    f.shell.ui.answer = 1;
    // No, Thanks ends the reminder chain.
    f.timers.fireNext();
    EXPECT_TRUE(f.timers.pending.empty());
}

TEST(RecorderReminder, OnlyForModeratorsOfRecordableRoomsWhoAskedForIt) {
    struct Case {
        int userType;
        bool allowRecordings, setting;
        std::size_t timers;
    } const cases[] = {{1000, true, true, 1}, {0, true, true, 0}, {1000, false, true, 0}, {1000, true, false, 0}, {5, true, true, 1}};
    // From the table: roles 1000 and 5 get a timer and role 0 does not. No timer is queued when
    // the room forbids recordings or the setting is off.
    for (const Case& c : cases) {
        RecorderFixture f(c.userType);
        f.context.roomHeader().AllowRecordings = c.allowRecordings;
        f.shell.settings.setDefRecordingReminder(c.setting);
        f.recorder.joinedRoom();
        EXPECT_EQ(f.timers.pending.size(), c.timers) << c.userType << c.allowRecordings << c.setting;
    }
}

TEST(RecorderReminder, APendingReminderOutlivingTheFeatureDoesNothing) {
    ManualTimers timers;
    {
        RecorderFixture f;
        f.context.roomHeader().AllowRecordings = true;
        f.shell.settings.setDefRecordingReminder(true);
        // This feature schedules through the outer timers, so its callback outlives both the
        // feature and the fixture.
        RecorderFeature other(f.context, f.buttons, timers.timer());
        other.joinedRoom();
    }
    // The reminder queued by the destroyed feature is still pending.
    ASSERT_EQ(timers.pending.size(), 1u);
    timers.fireNext();  // must not touch the gone feature
}

}  // namespace
}  // namespace veltrin::testing

#include <QAbstractItemModel>
#include <QListView>

#include "classroom/ClassroomSidePanel.h"
#include "classroom/ClassroomView.h"
#include "classroom/participants/ParticipantListModel.h"
#include "classroom/participants/ParticipantListView.h"
#include "wire/RecorderIdentity.h"
#include "wire/UserItem.h"

namespace veltrin::testing {
namespace {

TEST(RecorderRow, TheRobotAwayReadsAsPausedOthersAsAway) {
    RecorderFixture f;
    ClassroomView view;
    ClassroomSidePanel panel(f.context, view);
    panel.resetForJoin(101, 1000, false);
    // Participant 300 uses kRecorderEmail and so is the recorder; 301 is an ordinary user. Both
    // get the same online status.
    for (const auto& [uid, email] : {std::pair<int, std::string>{300, kRecorderEmail}, {301, "ann@school.example"}}) {
        TUserItem u;
        u.UID = uid;
        u.FullName = "U" + std::to_string(uid);
        u.Email = email;
        u.OnlineStatus = 1;
        panel.participants().Safe_AddUserItem(u);
    }
    // Rebuilds the list so the model holds both rows before their second lines are read.
    panel.participants().Safe_UpdateUserListView(true);
    QAbstractItemModel* rows = panel.listView()->model();
    QStringList lines;
    // Collects the second-line text of every row in the list model.
    for (int r = 0; r < rows->rowCount(); ++r) lines << rows->index(r, 0).data(ParticipantListModel::SecondLineRole).toString();
    // The recorder's row reads as paused, where another user's row reads as away.
    EXPECT_TRUE(lines.contains(QStringLiteral("Recorder is paused."))) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(" - Away"))) << lines.join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace veltrin::testing

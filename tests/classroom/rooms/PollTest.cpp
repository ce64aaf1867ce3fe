/*
 * Exercises PollFeature through its windows and the commands it records. A moderator builds a poll
 * whose choices become a 26-bit answer mask. Attendees get one answer window per incoming poll,
 * with a countdown and answer buttons. Replies from known senders pile up in a results table until
 * a new poll is created. Each test builds a PollFixture, drives the feature through its ac* and
 * Safe_* entry points, and reads back sent commands, shown boxes and toasts. Deferred deletes are
 * flushed by hand because these tests never spin an event loop.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <climits>

#include "classroom/polls/PollFeature.h"
#include "tests/classroom/rooms/RoomsFakes.h"
#include "wire/CommandIds.h"
#include "wire/VCTools.h"

namespace veltrin::testing {
namespace {

// Delivers pending deleteLater events, so a window that was closed or cancelled is really
// destroyed before a QPointer or a window count is checked.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Builds an incoming poll from user 101 with the same PingType and MustReply that a created poll
// goes out with; only the answer mask and the text vary.
TPingPacket pollPacket(std::int32_t mask, std::string text = "Ready?") {
    TPingPacket p;
    p.FromID = 101;
    p.PingType = 2;
    p.MustReply = true;
    p.AnswerMask = mask;
    p.Text = std::move(text);
    return p;
}

// Decodes a recorded command's payload back into a packet so its fields can be compared.
TPingPacket sentPacket(const SentCommand& c) {
    MemoryInputStream in(c.payload);
    TPingPacket p;
    p.readFromStream(in);
    return p;
}

struct PollFixture : RoomsFixture {
    PollFeature polls{context, &window};
};

// Mask bit 25 maps to answer index 0 and bit 0 to index 25, so index = 25 - bit. For example,
// 50331648 is bits 25 and 24 (indices 0 and 1), and INT_MIN|2 keeps only bit 1 (index 24). Bits 26
// and above, the sign bit included, are ignored, and -1 offers all 26 indices in ascending order.
TEST(PollMask, OnlyTheLow26BitsOfferAnswers) {
    struct Case {
        std::int32_t mask;
        std::vector<int> offered;
    } const cases[] = {
        {50331648, {0, 1}},                     // "Yes" and "No"
        {1, {25}},                              // "Wrong" only
        {0, {}},
        {(1 << 26) | (1 << 27) | 1, {25}},      // wider bits do not shift the answers
        {INT_MIN | 2, {24}},
    };
    for (const Case& c : cases) EXPECT_EQ(offeredAnswerIndices(c.mask), c.offered) << c.mask;
    std::vector<int> all;
    for (int i = 0; i < 26; ++i) all.push_back(i);
    EXPECT_EQ(offeredAnswerIndices(-1), all);
}

TEST(PollCreate, QuestionAndChoicesAreCheckedBeforeThePollGoesOut) {
    PollFixture f;
    // With no results held, acPolling opens the creation window, which is then reached through
    // newPollWindow.
    f.polls.acPolling();
    VCPollingWindowController* w = f.polls.newPollWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "New Polling Session");

    w->questionField()->setText(QStringLiteral("abc"));
    w->choice(0)->setChecked(true);
    w->choice(1)->setChecked(true);
    // createdMask lists the 26 choices as digits, choice 0 first. Read as binary, this string is
    // 2^25 + 2^24 = 50331648, the AnswerMask checked further down.
    EXPECT_EQ(w->createdMask(), QStringLiteral("11") + QString(24, u'0'));
    // A three-character question is refused even with two choices. The next refusal, with four
    // characters and one choice, is for the choices. Each refusal shows its own box and sends
    // nothing.
    EXPECT_FALSE(w->acSendNewPoll());
    w->questionField()->setText(QStringLiteral("abcd"));
    w->choice(1)->setChecked(false);
    EXPECT_FALSE(w->acSendNewPoll());
    ASSERT_EQ(f.shell.ui.boxes.size(), 2u);
    EXPECT_EQ(f.shell.ui.boxes[0].title, "Poll not ready yet!");
    EXPECT_EQ(f.shell.ui.boxes[0].text, "Please specify some question or description.");
    EXPECT_EQ(f.shell.ui.boxes[1].text, "At least two options have to be specified.");
    EXPECT_EQ(f.shell.ui.boxes[1].buttons, QStringList{"OK"});
    EXPECT_TRUE(f.takeSent().empty());

    w->choice(1)->setChecked(true);
    // With four characters and two choices, the poll goes out as one PingPacket to ToID 0, from
    // the fixture's uid 101.
    EXPECT_TRUE(w->acSendNewPoll());
    const auto sent = f.takeCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].frame.CommandID, cmd::PingPacket);
    const TPingPacket p = sentPacket(sent[0]);
    EXPECT_EQ(p.AnswerMask, 50331648);
    EXPECT_EQ(p.Text, "abcd");
    EXPECT_EQ(p.FromID, 101);
    EXPECT_EQ(p.ToID, 0);
    EXPECT_EQ(p.PingType, 2);
    EXPECT_TRUE(p.MustReply);
    EXPECT_FALSE(p.MultipleAnswers);
    // Sending also clears the content mark once and hides the creation window.
    EXPECT_EQ(f.sent.contentMarkClears(), 1);
    EXPECT_FALSE(w->isVisible());
}

TEST(PollCreate, TheQuestionRefusesEditsPast200Characters) {
    PollFixture f;
    f.polls.acPolling();
    QLineEdit* q = f.polls.newPollWindow()->questionField();
    // The field holds at most 200 characters, so inserting two characters into 199 leaves 200.
    q->setText(QString(199, u'x'));
    q->insert(QStringLiteral("yz"));
    EXPECT_EQ(q->text().size(), 200);
}

TEST(PollAnswer, ButtonsCountdownAndSend) {
    PollFixture f;
    // Mask bits 25, 24 and 0 give indices 0, 1 and 25, shown as Yes, No and Wrong; each button's
    // answerId is its index plus one.
    f.polls.Safe_RunPoll(pollPacket((1 << 25) | (1 << 24) | 1));
    ASSERT_EQ(f.polls.answerWindows().size(), 1u);
    VCPollingWindowController* w = f.polls.answerWindows()[0];
    const auto& buttons = w->answerButtons();
    ASSERT_EQ(buttons.size(), 3u);
    const int ids[] = {1, 2, 26};
    const char* texts[] = {"Yes", "No", "Wrong"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[i]->property("answerId").toInt(), ids[i]);
        EXPECT_EQ(buttons[i]->text(), texts[i]);
        EXPECT_EQ(buttons[i]->size(), QSize(70, 50));
        // Buttons sit 75 pixels apart from x = 20, leaving a 5-pixel gap between 70-pixel buttons.
        // Since bottom() is y + height - 1, the next expression measures a 20-pixel margin below
        // the buttons.
        EXPECT_EQ(buttons[i]->x(), 20 + 75 * static_cast<int>(i));
        EXPECT_EQ(buttons[i]->parentWidget()->height() - buttons[i]->geometry().bottom() - 1, 20);
    }
    // A live poll counts down from 120, and each tictac takes one second off.
    EXPECT_EQ(w->countdownText(), "Closing in 120 seconds.");
    w->tictac();
    EXPECT_EQ(w->countdownText(), "Closing in 119 seconds.");

    w->acSend();  // nothing chosen
    // Sending with nothing chosen only shows a 3-second toast and keeps the window open.
    EXPECT_EQ(f.toasts, std::vector<std::string>{"Please make your choice and click Send."});
    EXPECT_EQ(f.toastSeconds, std::vector<double>{3.0});
    EXPECT_TRUE(w->isVisible());
    buttons[0]->click();
    // Clicking a second button unchecks the first, so at most one answer is chosen.
    buttons[2]->click();
    EXPECT_FALSE(buttons[0]->isChecked());
    w->acSend();
    // Choosing an answer sends exactly one command and hides the window.
    EXPECT_EQ(f.takeSent(), std::vector<std::string>{"66"});
    EXPECT_FALSE(w->isVisible());
}

TEST(PollAnswer, SendCarriesTheAskerAndTheChosenId) {
    PollFixture f;
    // Mask 3 sets bits 0 and 1, which are indices 25 and 24. Buttons run in ascending index, so
    // button 1 is index 25, answer id 26.
    f.polls.Safe_RunPoll(pollPacket(3));
    VCPollingWindowController* w = f.polls.answerWindows()[0];
    w->answerButtons()[1]->click();
    w->acSend();
    const auto sent = f.takeCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].frame.CommandID, cmd::PollResult);
    MemoryInputStream in(sent[0].payload);
    // The reply carries the asker's FromID first, then the chosen answer id.
    EXPECT_EQ(VCTools::readInt(in), 101);
    EXPECT_EQ(VCTools::readInt(in), 26);
}

TEST(PollAnswer, PlaybackCountsDownFromTenAndSendsNothing) {
    PollFixture f;
    // In playback, the countdown starts at 10 and sending only closes the window.
    f.context.setMode(ClassroomMode::Playback);
    f.polls.Safe_RunPoll(pollPacket(3));
    // A QPointer, so the window's later deletion can be observed.
    QPointer<VCPollingWindowController> w = f.polls.answerWindows()[0];
    EXPECT_EQ(w->secondsLeft(), 10);
    w->answerButtons()[0]->click();
    w->acSend();
    EXPECT_TRUE(f.takeSent().empty());
    EXPECT_FALSE(w->isVisible());

    f.polls.Safe_RunPoll(pollPacket(3));
    w = f.polls.answerWindows().back();
    // The tenth tick closes the window and schedules its deletion, which the flush then carries
    // out.
    for (int i = 0; i < 10; ++i) w->tictac();
    EXPECT_FALSE(w->isVisible());
    flushDeletes();
    EXPECT_TRUE(w.isNull());
}

TEST(PollAnswer, AFloodOfPollsOpensAtMostEightWindows) {
    PollFixture f;
    // Polls beyond kMaxAnswerWindows are dropped rather than opening more windows.
    for (int i = 0; i < 20; ++i) f.polls.Safe_RunPoll(pollPacket(3));
    EXPECT_EQ(f.polls.answerWindows().size(), PollFeature::kMaxAnswerWindows);
    // Cancelling sends nothing. Once its deletion is flushed, the slot is free and the next poll
    // fills it.
    f.polls.answerWindows()[0]->acCancel();
    flushDeletes();
    f.polls.Safe_RunPoll(pollPacket(3));
    EXPECT_EQ(f.polls.answerWindows().size(), PollFeature::kMaxAnswerWindows);
    EXPECT_TRUE(f.takeSent().empty());
}

TEST(PollResults, AFloodOfAnswersStopsAtTheRowLimit) {
    PollFixture f;
    f.addParticipant(102, "Ann Lee");
    // A hundred answers past kMaxResultRows add neither results nor table rows.
    for (std::size_t i = 0; i < PollFeature::kMaxResultRows + 100; ++i) f.polls.Safe_ShowPollResultFromUser(102, 1);
    EXPECT_EQ(f.polls.resultsWindow()->results().size(), PollFeature::kMaxResultRows);
    EXPECT_EQ(static_cast<std::size_t>(f.polls.resultsWindow()->resultsTable()->rowCount()), PollFeature::kMaxResultRows);
}

TEST(PollResults, RowsForKnownSendersKeptUntilCreateNew) {
    PollFixture f;
    f.addParticipant(102, "Ann Lee");
    f.polls.Safe_ShowPollResultFromUser(102, 1);
    f.polls.Safe_ShowPollResultFromUser(102, 26);
    f.polls.Safe_ShowPollResultFromUser(999, 1);  // unknown sender
    // Ids outside 1..26 still add a row for the known sender, but with empty answer text. With the
    // two valid answers and none for 999, that makes six rows.
    for (const int id : {0, 27, INT_MIN, INT_MAX}) f.polls.Safe_ShowPollResultFromUser(102, id);
    VCPollingWindowController* r = f.polls.resultsWindow();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->windowTitle(), "Polling Results");
    EXPECT_EQ(r->size(), QSize(281, 400));
    ASSERT_EQ(r->results().size(), 6u);
    EXPECT_EQ(r->results()[0].name, "Ann Lee");
    // Answer id 1 reads Yes and 26 reads Wrong, the same index order as in the mask.
    EXPECT_EQ(r->results()[0].answer, "Yes");
    EXPECT_EQ(r->results()[1].answer, "Wrong");
    for (std::size_t i = 2; i < 6; ++i) EXPECT_TRUE(r->results()[i].answer.isEmpty());
    EXPECT_EQ(r->resultsTable()->rowCount(), 6);
    EXPECT_EQ(r->resultsTable()->rowHeight(0), 32);

    // "Show Current" keeps the results and opens nothing new.
    f.shell.ui.answer = 0;
    // With results held, acPolling first asks; the fake shell answers with the button index set
    // just above.
    f.polls.acPolling();
    ASSERT_EQ(f.shell.ui.boxes.size(), 1u);
    EXPECT_EQ(f.shell.ui.boxes[0].title, "Create New Poll?");
    EXPECT_EQ(f.shell.ui.boxes[0].buttons, (QStringList{"Show Current", "Create New"}));
    EXPECT_EQ(f.polls.newPollWindow(), nullptr);
    EXPECT_EQ(f.polls.resultsWindow(), r);
    // "Create New" forgets them.
    f.shell.ui.answer = 1;
    f.polls.acPolling();
    EXPECT_NE(f.polls.newPollWindow(), nullptr);
    EXPECT_EQ(f.polls.resultsWindow(), nullptr);
    // The next answer builds a new results window holding only its own row.
    f.polls.Safe_ShowPollResultFromUser(102, 2);
    EXPECT_EQ(f.polls.resultsWindow()->results().size(), 1u);
}

}  // namespace
}  // namespace veltrin::testing

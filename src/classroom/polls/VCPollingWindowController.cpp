/*
 * One dialog class serves three uses, chosen by the factory that creates it: composing a new poll,
 * answering a received one, and listing answers. Each factory builds a non-modal dialog that
 * deletes itself when closed, then lays it out for its use. A new poll collects a question and a
 * mask of checked answers and sends them as a ping packet. An answer window shows the offered
 * answers as exclusive checkable buttons under a countdown and sends the chosen id to the asker.
 * The results use appends name and answer rows.
 */
#include "classroom/polls/VCPollingWindowController.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "classroom/SessionContext.h"
#include "core/UserInterface.h"
#include "core/VeltrinTools.h"
#include "session/OutgoingCommands.h"
#include "wire/Log.h"

namespace veltrin {
namespace {

constexpr int kAnswerSeconds = 120;
constexpr int kPlaybackAnswerSeconds = 10;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 50;
constexpr int kButtonPitch = 75;
constexpr int kButtonBottom = 20;
constexpr int kQuestionLimit = 200;
constexpr int kResultsWidth = 281;
constexpr int kResultsHeight = 400;
constexpr int kResultRowHeight = 32;

}  // namespace

// The mask is limited to kPollMaskBits and turned into a binary string. Each '1' among its first
// kPollAnswerCount characters yields its position: a string beginning "101" gives indices 0 and 2.
std::vector<int> offeredAnswerIndices(std::int32_t answerMask) {
    const QString bits = VeltrinTools::binaryStringWithInteger(answerMask & kPollMaskBits);
    std::vector<int> out;
    for (int i = 0; i < kPollAnswerCount && i < bits.size(); ++i)
        if (bits[i] == u'1') out.push_back(i);
    return out;
}

// Parented to the classroom window and deleted on close, so anyone holding one must use a guarded
// pointer, as PollFeature does. Non-modal, so the classroom stays usable.
VCPollingWindowController::VCPollingWindowController(Host host, Use use)
    : QDialog(host.classroomWindow), host_(host), use_(use) {
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
}

VCPollingWindowController* VCPollingWindowController::initForNewPoll(Host host) {
    auto* w = new VCPollingWindowController(host, Use::NewPoll);
    w->buildNewPoll();
    return w;
}

VCPollingWindowController* VCPollingWindowController::initWithPollData(Host host, const TPingPacket& packet) {
    auto* w = new VCPollingWindowController(host, Use::Answer);
    w->packet_ = packet;
    w->buildAnswer();
    return w;
}

VCPollingWindowController* VCPollingWindowController::initForResults(Host host) {
    auto* w = new VCPollingWindowController(host, Use::Results);
    w->buildResults();
    return w;
}

// The builders call this after sizing, so width() and height() are final. For example, a frame at
// x=100 and 800 wide, with a 300-wide dialog, puts the dialog at x=350.
void VCPollingWindowController::centreOverClassroom() {
    QWidget* over = host_.classroomWindow;
    if (over == nullptr) return;
    const QRect frame = over->geometry();
    move(frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2);
}

// ---- creating a poll

void VCPollingWindowController::buildNewPoll() {
    setWindowTitle(QStringLiteral("New Polling Session"));
    setObjectName(QStringLiteral("newPollWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Question:"), this));
    question_ = new QLineEdit(this);
    question_->setObjectName(QStringLiteral("pollQuestion"));
    // An edit that would make the question longer is refused, not cut.
    question_->setMaxLength(kQuestionLimit);
    question_->setAccessibleName(tr("Poll question"));
    layout->addWidget(question_);
    auto* grid = new QGridLayout;
    for (int i = 0; i < kPollAnswerCount; ++i) {
        auto* box = new QCheckBox(VeltrinTools::AnswerStringById(i), this);
        box->setProperty("answerIndex", i);
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { acAddChoice(i, on); });
        // Nine boxes per column: index 10 lands in row 1, column 1.
        grid->addWidget(box, i % 9, i / 9);
        choices_.push_back(box);
    }
    layout->addLayout(grid);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    auto* send = new QPushButton(tr("Send"), this);
    send->setObjectName(QStringLiteral("sendNewPoll"));
    send->setDefault(true);
    connect(send, &QPushButton::clicked, this, [this] { acSendNewPoll(); });
    row->addWidget(cancel);
    row->addWidget(send);
    layout->addLayout(row);
    adjustSize();
    centreOverClassroom();
}

QCheckBox* VCPollingWindowController::choice(int answerIndex) const {
    if (answerIndex < 0 || answerIndex >= static_cast<int>(choices_.size())) return nullptr;
    return choices_[static_cast<std::size_t>(answerIndex)];
}

void VCPollingWindowController::acAddChoice(int answerIndex, bool checked) {
    if (answerIndex < 0 || answerIndex >= kPollAnswerCount) return;
    // Character i of the mask mirrors box i, and binaryStringToInt reads it in that order when the
    // poll is sent.
    createdMask_[answerIndex] = checked ? u'1' : u'0';
}

bool VCPollingWindowController::acSendNewPoll() {
    UserInterface& ui = host_.context.ui();
    const QString title = QStringLiteral("Poll not ready yet!");
    // More than three characters are required: "Yes?" passes, "Yes" does not.
    if (question_->text().size() <= 3) {
        ui.showMessage(title, QStringLiteral("Please specify some question or description."), {QStringLiteral("OK")},
                       MessageStyle::Warning);
        return false;
    }
    // At least two boxes must be checked.
    if (createdMask_.count(u'1') < 2) {
        ui.showMessage(title, QStringLiteral("At least two options have to be specified."), {QStringLiteral("OK")},
                       MessageStyle::Warning);
        return false;
    }
    TPingPacket packet;
    packet.ID = 0;
    packet.FromID = host_.context.ownUid();
    packet.ToID = 0;
    packet.PingType = 2;
    packet.MustReply = true;
    packet.MultipleAnswers = false;
    packet.Text = question_->text().toStdString();
    packet.AnswerMask = VeltrinTools::binaryStringToInt(createdMask_);
    // With no live connection nothing is sent, but the window still closes and reports success.
    if (OutgoingCommands* c = host_.context.liveConnection()) c->send_PingPacket(packet);
    close();
    return true;
}

// ---- answering a poll

void VCPollingWindowController::buildAnswer() {
    setWindowTitle(tr("Poll"));
    setObjectName(QStringLiteral("pollAnswerWindow"));
    const std::vector<int> offered = offeredAnswerIndices(packet_.AnswerMask);
    auto* layout = new QVBoxLayout(this);
    auto* question = new QLabel(QString::fromStdString(packet_.Text), this);
    question->setObjectName(QStringLiteral("pollQuestionText"));
    question->setWordWrap(true);
    // Plain text, so a received question is never rendered as rich-text markup.
    question->setTextFormat(Qt::PlainText);
    layout->addWidget(question);
    countdown_ = new QLabel(this);
    countdown_->setObjectName(QStringLiteral("pollCountdown"));
    layout->addWidget(countdown_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(tr("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &VCPollingWindowController::acCancel);
    auto* send = new QPushButton(tr("Send"), this);
    send->setObjectName(QStringLiteral("sendAnswer"));
    send->setDefault(true);
    connect(send, &QPushButton::clicked, this, &VCPollingWindowController::acSend);
    row->addWidget(cancel);
    row->addWidget(send);
    layout->addLayout(row);

    // The answer buttons sit at fixed places: 70 × 50, 75 apart, 20 above the bottom.
    auto* strip = new QWidget(this);
    // The strip width is 20 on each side plus 75 per button: four answers give 340, and three give
    // 265, which is widened to the 300 minimum.
    const int stripWidth = 2 * kButtonBottom + static_cast<int>(offered.size()) * kButtonPitch;
    strip->setFixedSize(std::max(stripWidth, 300), kButtonHeight + kButtonBottom);
    // Exclusive: choosing a button releases every other one.
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    int position = 0;
    for (const int index : offered) {
        // position is incremented after the call, so setGeometry's position - 1 is this button's
        // own slot: slot 0 sits at x=20 and slot 1 at x=95.
        QPushButton* b = CreateButton(index, position++);
        b->setParent(strip);
        b->setGeometry(kButtonBottom + (position - 1) * kButtonPitch, 0, kButtonWidth, kButtonHeight);
    }
    layout->addWidget(strip);

    // In playback the countdown reaches zero and closes the window after 10 seconds. The
    // single-shot lifetime timer closes it after 120 seconds whatever the countdown shows.
    secondsLeft_ = host_.context.isPlayback() ? kPlaybackAnswerSeconds : kAnswerSeconds;
    countdown_->setText(countdownText());
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &VCPollingWindowController::tictac);
    tick_.start();
    lifetime_.setSingleShot(true);
    connect(&lifetime_, &QTimer::timeout, this, &QDialog::close);
    lifetime_.start(kAnswerSeconds * 1000);
    adjustSize();
    centreOverClassroom();
}

QPushButton* VCPollingWindowController::CreateButton(int answerIndex, int position) {
    auto* b = new QPushButton(VeltrinTools::AnswerStringById(answerIndex), this);
    b->setCheckable(true);
    // The answer id is the index plus one. It is both the button's id in the group and the value
    // acSend sends; AddAnswerOfUser subtracts one again to get the text.
    b->setProperty("answerId", answerIndex + 1);
    b->setObjectName(QStringLiteral("answer%1").arg(position));
    group_->addButton(b, answerIndex + 1);
    buttons_.push_back(b);
    return b;
}

QString VCPollingWindowController::countdownText() const {
    return QStringLiteral("Closing in %1 seconds.").arg(secondsLeft_);
}

// Runs once a second: from 120 the label counts down, and at zero the ticking stops and the window
// closes.
void VCPollingWindowController::tictac() {
    --secondsLeft_;
    if (countdown_) countdown_->setText(countdownText());
    if (secondsLeft_ <= 0) {
        tick_.stop();
        close();
    }
}

void VCPollingWindowController::acSend() {
    // In playback there is no live asker, so Send only closes the window.
    if (host_.context.isPlayback()) {
        close();
        return;
    }
    // The group is exclusive, so at most one button is checked; its id is sent and the window
    // closes. With none checked, a three-second toast asks for a choice and the window stays open.
    for (QPushButton* b : buttons_) {
        if (!b->isChecked()) continue;
        if (OutgoingCommands* c = host_.context.liveConnection())
            c->send_PollResultToUserId(packet_.FromID, b->property("answerId").toInt());
        close();
        return;
    }
    host_.context.forceToast("Please make your choice and click Send.", 3.0);
}

void VCPollingWindowController::acCancel() { close(); }

// ---- results

void VCPollingWindowController::buildResults() {
    setWindowTitle(QStringLiteral("Polling Results"));
    setObjectName(QStringLiteral("pollResultsWindow"));
    setFixedSize(kResultsWidth, kResultsHeight);
    auto* layout = new QVBoxLayout(this);
    table_ = new QTableWidget(0, 2, this);
    table_->setHorizontalHeaderLabels({tr("Participant"), tr("Answer")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(kResultRowHeight);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAccessibleName(tr("Polling results"));
    layout->addWidget(table_);
    centreOverClassroom();
}

void VCPollingWindowController::AddAnswerOfUser(const QString& name, int answerId) {
    // Ids outside 1..26 show no text; the test keeps answerId - 1 from overflowing.
    const QString answer =
        answerId >= 1 && answerId <= kPollAnswerCount ? VeltrinTools::AnswerStringById(answerId - 1) : QString();
    // The answers are kept in rows_ as well as in the table, and the feature reads their count to
    // enforce its row cap.
    rows_.push_back({name, answer});
    const int row = table_->rowCount();
    table_->insertRow(row);
    table_->setItem(row, 0, new QTableWidgetItem(name));
    table_->setItem(row, 1, new QTableWidgetItem(answer));
}

}  // namespace veltrin

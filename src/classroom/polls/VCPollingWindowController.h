#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

#include "wire/PingPacket.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace veltrin {

class SessionContext;

// Offered answers: the low 26 bits of a poll's AnswerMask, answer index i being bit 25 - i.
// Anything above those bits is ignored: a wider or negative mask would shift every answer.
inline constexpr int kPollAnswerCount = 26;
inline constexpr std::int32_t kPollMaskBits = (1 << kPollAnswerCount) - 1;
// The answer indices a mask offers, in index order.
std::vector<int> offeredAnswerIndices(std::int32_t answerMask);

// One window class for the three uses of a poll: creating one (moderator), answering one (every
// receiver) and collecting the answers (the asker). Each use builds only its own controls.
class VCPollingWindowController final : public QDialog {
    Q_OBJECT

public:
    enum class Use { NewPoll, Answer, Results };

    // What the windows need of the classroom; main thread only.
    struct Host {
        SessionContext& context;
        // The window the poll windows centre over and are attached to.
        QWidget* classroomWindow = nullptr;
    };

    static VCPollingWindowController* initForNewPoll(Host host);
    static VCPollingWindowController* initWithPollData(Host host, const TPingPacket& packet);
    static VCPollingWindowController* initForResults(Host host);

    Use use() const { return use_; }

    // ---- creating
    QString createdMask() const { return createdMask_; }
    QLineEdit* questionField() const { return question_; }
    QCheckBox* choice(int answerIndex) const;
    void acAddChoice(int answerIndex, bool checked);
    // Answers whether the poll went out (the window then closes).
    bool acSendNewPoll();

    // ---- answering
    const TPingPacket& packet() const { return packet_; }
    const std::vector<QPushButton*>& answerButtons() const { return buttons_; }
    int secondsLeft() const { return secondsLeft_; }
    QString countdownText() const;
    // One second of the countdown.
    void tictac();
    void acSend();
    void acCancel();

    // ---- results
    struct ResultRow {
        QString name;
        QString answer;
    };
    const std::vector<ResultRow>& results() const { return rows_; }
    void AddAnswerOfUser(const QString& name, int answerId);
    QTableWidget* resultsTable() const { return table_; }

private:
    VCPollingWindowController(Host host, Use use);
    void buildNewPoll();
    void buildAnswer();
    void buildResults();
    QPushButton* CreateButton(int answerIndex, int position);
    void centreOverClassroom();

    Host host_;
    Use use_;
    TPingPacket packet_;
    QString createdMask_ = QString(kPollAnswerCount, u'0');
    QLineEdit* question_ = nullptr;
    std::vector<QCheckBox*> choices_;
    std::vector<QPushButton*> buttons_;
    QButtonGroup* group_ = nullptr;
    QLabel* countdown_ = nullptr;
    QTimer tick_;
    QTimer lifetime_;
    int secondsLeft_ = 0;
    std::vector<ResultRow> rows_;
    QTableWidget* table_ = nullptr;
};

}  // namespace veltrin

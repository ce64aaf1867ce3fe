#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <vector>

#include "core/Classroom.h"
#include "core/DefaultFlags.h"
#include "core/SessionParameters.h"
#include "classroom/MainLink.h"
#include "classroom/SessionContext.h"
#include "classroom/participants/ParticipantModel.h"
#include "core/UserInterface.h"
#include "session/Workers.h"

namespace veltrin::testing {

// Records every box the classroom shows and answers them with a chosen button.
class RecordingUi final : public UserInterface {
public:
    struct Box {
        QString title;
        QString text;
        QStringList buttons;
    };
    int showMessage(const QString& title, const QString& text, const QStringList& buttons, MessageStyle) override {
        boxes.push_back({title, text, buttons});
        return answer;
    }
    std::optional<QString> selectFileToSave(const QStringList&) override { return std::nullopt; }
    void openUrl(const QUrl& url) override { urls.push_back(url); }
    void quit() override { ++quits; }

    QStringList titles() const {
        QStringList t;
        for (const Box& b : boxes) t << b.title;
        return t;
    }

    int answer = 0;
    std::vector<Box> boxes;
    std::vector<QUrl> urls;
    int quits = 0;
};

class RecordingDelegate final : public ClassroomDelegate {
public:
    void classroomConnectionStatus(int status) override { statuses.push_back(status); }
    void classroomRemoveView(bool remove) override {
        if (remove) ++removals;
    }
    std::vector<int> statuses;
    int removals = 0;
};

// Settings in a throw-away file, the session parameters, the recorders and the workers a classroom
// needs. The workers are declared first: they outlive everything a test builds on the shell.
struct FakeShell {
    Workers workers;
    // The moderator tips page would start the web engine and look for the maker's site in every
    // moderator's join; tests that want it turn it back on.
    FakeShell() : settings(DefaultFlags::Storage{dir.filePath(QStringLiteral("settings.ini"))}) {
        settings.setDefShowModeratorTips(false);
    }
    // Whatever the classrooms handed off ends before the shell goes.
    ~FakeShell() {
        if (!waitForWorkers(workers, 10000)) std::fputs("FakeShell: background work did not end\n", stderr);
    }
    FakeShell(const FakeShell&) = delete;
    FakeShell& operator=(const FakeShell&) = delete;

    ClassroomContext context(ClassroomMode mode = ClassroomMode::Live) {
        return ClassroomContext{mode, session, settings, ui, delegate};
    }

    QTemporaryDir dir;
    DefaultFlags settings;
    SessionParameters session;
    RecordingUi ui;
    RecordingDelegate delegate;
};

// The session context of a feature tested without a controller: a live session on `shell` with
// toasts shown at once, and participants whose own permissions the test sets.
class FeatureContext final : private ParticipantModelHost {
public:
    FeatureContext(FakeShell& shell, UserInterface& ui)
        : context(ClassroomMode::Live, shell.session, shell.settings, ui, shell.workers) {
        context.setParticipants(&participants);
        context.setToastsSuppressed(false);
    }
    explicit FeatureContext(FakeShell& shell) : FeatureContext(shell, shell.ui) {}

    SessionContext context;
    ParticipantModel participants{static_cast<ParticipantModelHost&>(*this)};

private:
    void participantListRefreshed() override {}
    void updateMyControls() override {}
    void displayToast(const std::string&, double) override {}
    void localUserTypeChanged(int) override {}
    bool isMicActive() const override { return false; }
    OutgoingCommands* connection() override { return nullptr; }
};

}  // namespace veltrin::testing

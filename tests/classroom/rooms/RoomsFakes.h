#pragma once

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "classroom/SessionContext.h"
#include "session/OutgoingCommands.h"
#include "tests/classroom/FakeShell.h"
#include "tests/classroom/chat/ChatFakes.h"
#include "wire/UserItem.h"

namespace veltrin::testing {

// A feature's session: a live classroom of `uid` with the given role, whose commands are recorded,
// a classroom window to centre over, and the toasts it showed.
struct RoomsFixture {
    explicit RoomsFixture(int uid = 101, int userType = 1000) : sent(uid, 1001) {
        feature.context.clientRecord().UID = uid;
        feature.context.clientRecord().UserTypeID = userType;
        feature.context.setConnectionSource([this]() -> OutgoingCommands* { return connected ? &sent : nullptr; });
        feature.context.setToastDisplay([this](const std::string& text, double seconds) {
            toasts.push_back(text);
            toastSeconds.push_back(seconds);
        });
        window.resize(1000, 700);
    }

    void addParticipant(int uid, const std::string& name, int userType = 0) {
        TUserItem u;
        u.UID = uid;
        u.FullName = name;
        u.UserTypeID = userType;
        feature.participants.Safe_AddUserItem(u);
    }
    // The commands sent since the last call, in the compact form of describe().
    std::vector<std::string> takeSent() { return describe(sent.take()); }
    std::vector<SentCommand> takeCommands() { return splitCommands(sent.take()); }

    FakeShell shell;
    FeatureContext feature{shell};
    SessionContext& context = feature.context;
    CommandBuffer sent;
    bool connected = true;
    QWidget window;
    std::vector<std::string> toasts;
    std::vector<double> toastSeconds;
};

}  // namespace veltrin::testing

/*
 * Carries the session's own entry points over to their target through Marshalled, one marshaller
 * per entry-point interface, each method wrapping the same call in a lambda handed to post or to
 * wait. Posted calls copy every argument into the lambda, since they may run after the caller has
 * returned. Waited calls capture by reference, and where the target answers, as with the notice
 * setting, wait hands that answer back. The choice between the two follows the entry points' own
 * contract.
 */
#pragma once

// The marshallers of the session's own entry points (see session/features/SessionEntryPoints.h for
// which wait and which are posted).

#include "classroom/MainThreadGate.h"
#include "session/features/SessionEntryPoints.h"

namespace veltrin {

class SessionMarshaller final : public Marshalled<SessionEntryPoints> {
public:
    using Marshalled::Marshalled;
    void Safe_JoinedVirtualRoom(std::int32_t roomId, const TRoomHeader& roomHeader,
                                const TClientRecord& clientRecord) override {
        // The room header and client record are copied into the lambda, so the caller's records
        // may change or go away once this returns.
        post([roomId, roomHeader, clientRecord](SessionEntryPoints& t) {
            t.Safe_JoinedVirtualRoom(roomId, roomHeader, clientRecord);
        });
    }
    void Safe_JoinedVirtualRoomDenied(int result) override {
        post([result](SessionEntryPoints& t) { t.Safe_JoinedVirtualRoomDenied(result); });
    }
    void Safe_Disconnect(const std::string& message) override {
        // Captured by reference: the waiting caller keeps the message alive until the target has
        // run.
        wait([&](SessionEntryPoints& t) { t.Safe_Disconnect(message); });
    }
    void Safe_ProcessTokenError(int result) override {
        wait([&](SessionEntryPoints& t) { t.Safe_ProcessTokenError(result); });
    }
    void Safe_Kick(const std::string& reason) override {
        post([reason](SessionEntryPoints& t) { t.Safe_Kick(reason); });
    }
};

class AccountMarshaller final : public Marshalled<AccountEntryPoints> {
public:
    using Marshalled::Marshalled;
    // Each account setter waits, capturing its argument by reference only for the duration of the
    // call.
    void Safe_SetHostAccountType(int type) override {
        wait([&](AccountEntryPoints& t) { t.Safe_SetHostAccountType(type); });
    }
    void Safe_SetHostAccountInt(int value) override {
        wait([&](AccountEntryPoints& t) { t.Safe_SetHostAccountInt(value); });
    }
    void Safe_SetAccountDataEx(const TAccountDataEx& accountData) override {
        wait([&](AccountEntryPoints& t) { t.Safe_SetAccountDataEx(accountData); });
    }
    void Safe_SetMikesCount(int count) override {
        wait([&](AccountEntryPoints& t) { t.Safe_SetMikesCount(count); });
    }
};

class NoticeMarshaller final : public Marshalled<NoticeEntryPoints> {
public:
    using Marshalled::Marshalled;
    bool Safe_GetNoticeSetting(NoticeSetting setting) override {
        // The one call here with a result: wait returns what the lambda returns, which is the
        // target's setting.
        return wait([&](NoticeEntryPoints& t) { return t.Safe_GetNoticeSetting(setting); });
    }
    void Safe_DisplayToast(const std::string& text, double seconds) override {
        post([text, seconds](NoticeEntryPoints& t) { t.Safe_DisplayToast(text, seconds); });
    }
    void Safe_PlaySound(const std::string& name) override {
        post([name](NoticeEntryPoints& t) { t.Safe_PlaySound(name); });
    }
    void Safe_PlaySoundIfSet(NoticeSetting setting, const std::string& name) override {
        post([setting, name](NoticeEntryPoints& t) { t.Safe_PlaySoundIfSet(setting, name); });
    }
};

class ViewMarshaller final : public Marshalled<ViewEntryPoints> {
public:
    using Marshalled::Marshalled;
    void Safe_SetView(int view) override {
        wait([&](ViewEntryPoints& t) { t.Safe_SetView(view); });
    }
    void Safe_BlinkView(BlinkTarget target) override {
        post([target](ViewEntryPoints& t) { t.Safe_BlinkView(target); });
    }
};

}  // namespace veltrin

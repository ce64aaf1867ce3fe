/*
 * Decodes the session's own commands, namely join answers, the dual-user disconnect, token errors,
 * remote ports, account facts, the microphone count and the room's view, and hands them to the
 * session, account and view entry points. One stateless SessionDecoders instance is shared by all
 * handlers. The session entry point is required. Handlers that need the account or view entry
 * point are registered only when that entry point exists, which is why they use their pointers
 * without checking.
 */
#include <memory>

#include "session/features/DecodeSupport.h"
#include "session/features/SessionEntryPoints.h"

namespace veltrin {
namespace {

using IS = MemoryInputStream;
using namespace decode;

// The text shown to the user when this user ID is taken over by another connection.
const char* const kDualUserMessage =
    "Your user ID was just used for another connection. \n\nThis may occur if you tried starting "
    "another session on the same computer or if you have shared your username/password with another "
    "person logging into the classroom right now.";

class SessionDecoders {
public:
    SessionDecoders(SessionEntryPoints& session, AccountEntryPoints* account, ViewEntryPoints* views)
        : session_(session), account_(account), views_(views) {}

    // Fields are read in wire order: room id, two 20-byte fixed strings each followed by an int,
    // then the room header and the client record.
    void DoJoinVirtualRoom(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) {
            session_.Safe_JoinedVirtualRoomDenied(cmd.Result);
            return;
        }
        const std::int32_t roomId = VCTools::readInt(is);
        // Four fields the client has never used.
        VCTools::readFixedString(is, 20);
        VCTools::readInt(is);
        VCTools::readFixedString(is, 20);
        VCTools::readInt(is);
        const auto roomHeader = readRecord<TRoomHeader>(is);
        const auto clientRecord = readRecord<TClientRecord>(is);
        session_.Safe_JoinedVirtualRoom(roomId, roomHeader, clientRecord);
    }

    // Disconnects whatever the Result, without reading the payload.
    void DoDualUserDisconnect(const TCommand&, IS&) { session_.Safe_Disconnect(kDualUserMessage); }

    // Only a refused token is reported; an accepted one needs no action.
    void DoToken(const TCommand& cmd, IS&) {
        if (cmd.Result != 0) session_.Safe_ProcessTokenError(cmd.Result);
    }

    void DoGetRemotePorts(const TCommand&, IS& is) {
        // Read and dropped: the client has no use for the two values.
        VCTools::readInt(is);
        VCTools::readInt(is);
    }

    // The type is read before the value; neither is set unless Result is 0.
    void DoGetHostAccountType(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        const std::int32_t type = VCTools::readInt(is);
        const std::int32_t value = VCTools::readInt(is);
        account_->Safe_SetHostAccountType(type);
        account_->Safe_SetHostAccountInt(value);
    }

    // The record is read and stored without looking at Result.
    void DoGetAccountAdditionalData(const TCommand&, IS& is) {
        account_->Safe_SetAccountDataEx(readRecord<TAccountDataEx>(is));
    }

    void DoUpdateMikesCount(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        account_->Safe_SetMikesCount(VCTools::readInt(is));
    }

    // Serves both SetCurrentView and GetBoardView; the int goes through unchanged: 0 whiteboard, 1
    // web browser, 2 shared screen.
    void DoGetBoardView(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        views_->Safe_SetView(VCTools::readInt(is));
    }

private:
    SessionEntryPoints& session_;
    AccountEntryPoints* account_;
    ViewEntryPoints* views_;
};

}  // namespace

void installSessionDecoders(DecoderRegistry& r, const DecoderContext& context) {
    auto* session = context.entryPoints.find<SessionEntryPoints>();
    if (session == nullptr) return;
    auto* account = context.entryPoints.find<AccountEntryPoints>();
    auto* views = context.entryPoints.find<ViewEntryPoints>();
    auto d = std::make_shared<SessionDecoders>(*session, account, views);
    using D = SessionDecoders;
    r.on(cmd::JoinVirtualRoom, bind(d, &D::DoJoinVirtualRoom));
    r.on(cmd::DualUserDisconnect, bind(d, &D::DoDualUserDisconnect));
    r.on(cmd::Token, bind(d, &D::DoToken));
    r.on(cmd::NeedRemotePorts, bind(d, &D::DoGetRemotePorts));
    // These three handlers call account_ unchecked, so they are only registered when the account
    // entry point exists.
    if (account != nullptr) {
        r.on(cmd::HostAccountType, bind(d, &D::DoGetHostAccountType));
        r.on(cmd::AccountAdditionalData, bind(d, &D::DoGetAccountAdditionalData));
        r.on(cmd::MikesCount, bind(d, &D::DoUpdateMikesCount));
    }
    // Likewise, the view handler is registered only with a view entry point, since it calls views_
    // unchecked.
    if (views != nullptr) r.on({cmd::SetCurrentView, cmd::GetBoardView}, bind(d, &D::DoGetBoardView));
}

}  // namespace veltrin

/*
 * Decodes chat frames through one ChatDecoders object, which every registered binding holds by
 * shared_ptr. Messages, the replayed chat log, clearing, and the chat and notes status go to
 * ChatEntryPoints. Senders are looked up through the optional participant entry points, and sounds
 * go through the optional notice entry points. Without ChatEntryPoints nothing is registered.
 */
#include <memory>

#include "session/features/ChatEntryPoints.h"
#include "session/features/DecodeSupport.h"
#include "session/features/ParticipantEntryPoints.h"
#include "session/features/SessionEntryPoints.h"
#include "wire/Log.h"

namespace veltrin {
namespace {

using IS = MemoryInputStream;
using namespace decode;

class ChatDecoders {
public:
    ChatDecoders(ChatEntryPoints& chat, ParticipantEntryPoints* users, NoticeEntryPoints* notices)
        : chat_(chat), users_(users), notices_(notices) {}

    void DoTextMessage(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        auto message = readRecord<TTextMessage>(is);
        // The sender's current full name replaces the name to show. With no participant list, or
        // an unknown sender, NameToUse stays as read from the record and the miss is only logged.
        const auto sender = users_ ? users_->Safe_GetUserByID(message.FromUID) : std::nullopt;
        if (sender) {
            message.NameToUse = sender->FullName;
        } else {
            logLine("user missing");
        }
        // The sound request comes before the message is shown, and it is skipped when there are no
        // notice entry points.
        if (notices_) notices_->Safe_PlaySoundIfSet(NoticeSetting::BeepOnMessages, "sndTextMessage.aiff");
        chat_.Safe_UpdateTextView(message);
    }

    void DoLoadTextChatLog(const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        // Entries: the name to show, the frame the message once came in, and the message itself
        // unless that frame was empty. A cut-off last entry is dropped.
        while (is.buffered() > 0 && VCTools::checkIS(is)) {
            const std::string name = VCTools::readStringIntSize(is);
            TCommand frame;
            if (!VCTools::readCommandNoCreate(is, frame)) break;
            // An empty frame has no message record after it, so the entry ends with its name and
            // header, and nothing is shown for it.
            if (frame.DataSize == 0) continue;
            auto message = readRecord<TTextMessage>(is);
            if (!VCTools::checkIS(is)) break;
            message.NameToUse = name;
            chat_.Safe_UpdateTextView(message);
        }
    }

    void DoClearChatLog(const TCommand& cmd, IS&) {
        if (cmd.Result == 0) chat_.Safe_ClearTextChatLog();
    }

    void DoGetChatStatus(const TCommand& cmd, IS& is) {
        if (cmd.Result == 0) chat_.Safe_SetChatStatus(VCTools::readInt(is));
    }

    void DoGetNotesStatus(const TCommand& cmd, IS& is) {
        if (cmd.Result == 0) chat_.Safe_SetNotesStatus(VCTools::readInt(is));
    }

private:
    ChatEntryPoints& chat_;
    ParticipantEntryPoints* users_;
    NoticeEntryPoints* notices_;
};

}  // namespace

void installChatDecoders(DecoderRegistry& r, const DecoderContext& context) {
    auto* chat = context.entryPoints.find<ChatEntryPoints>();
    if (chat == nullptr) return;
    // Participant and notice entry points may be null; the decoders test them before each use.
    auto d = std::make_shared<ChatDecoders>(*chat, context.entryPoints.find<ParticipantEntryPoints>(),
                                            context.entryPoints.find<NoticeEntryPoints>());
    using D = ChatDecoders;
    r.on({cmd::TextMessage, cmd::TextMessageType1}, bind(d, &D::DoTextMessage));
    r.on(cmd::TextChatLog, bind(d, &D::DoLoadTextChatLog));
    r.on(cmd::ClearChatLog, bind(d, &D::DoClearChatLog));
    // The get and set answers both carry the status as one int, so they share one decoder.
    r.on({cmd::GetChatStatus, cmd::SetChatStatus}, bind(d, &D::DoGetChatStatus));
    r.on({cmd::SetNotesStatus, cmd::GetNotesStatus}, bind(d, &D::DoGetNotesStatus));
}

}  // namespace veltrin

#pragma once

#include <string>

#include "session/DecoderRegistry.h"
#include "wire/Records.h"

namespace veltrin {

// ---- text chat and session notes (threads: see SessionEntryPoints.h)
class ChatEntryPoints {
public:
    virtual ~ChatEntryPoints() = default;

    // [wait]
    virtual void Safe_UpdateTextView(const TTextMessage& message) = 0;
    // [wait]
    virtual void Safe_AddNotificationMessage(const std::string& text) = 0;
    // [wait]
    virtual void Safe_AddErrorMessage(const std::string& text) = 0;
    // [post]
    virtual void Safe_SetChatStatus(int status) = 0;
    // [post]
    virtual void Safe_SetNotesStatus(int status) = 0;
    // [post]
    virtual void Safe_ClearTextChatLog() = 0;
};

// Messages, the chat log, chat and notes status, clearing the log.
void installChatDecoders(DecoderRegistry& registry, const DecoderContext& context);

}  // namespace veltrin

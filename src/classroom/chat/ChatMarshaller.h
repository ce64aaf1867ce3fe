#pragma once

// Brings the chat entry points from the reader threads to the text chat.

#include "classroom/MainThreadGate.h"
#include "session/features/ChatEntryPoints.h"

namespace veltrin {

class ChatMarshaller final : public Marshalled<ChatEntryPoints> {
public:
    using Marshalled::Marshalled;
    void Safe_UpdateTextView(const TTextMessage& message) override {
        wait([&](ChatEntryPoints& t) { t.Safe_UpdateTextView(message); });
    }
    void Safe_AddNotificationMessage(const std::string& text) override {
        wait([&](ChatEntryPoints& t) { t.Safe_AddNotificationMessage(text); });
    }
    void Safe_AddErrorMessage(const std::string& text) override {
        wait([&](ChatEntryPoints& t) { t.Safe_AddErrorMessage(text); });
    }
    void Safe_SetChatStatus(int status) override {
        post([status](ChatEntryPoints& t) { t.Safe_SetChatStatus(status); });
    }
    void Safe_SetNotesStatus(int status) override {
        post([status](ChatEntryPoints& t) { t.Safe_SetNotesStatus(status); });
    }
    void Safe_ClearTextChatLog() override {
        post([](ChatEntryPoints& t) { t.Safe_ClearTextChatLog(); });
    }
};

}  // namespace veltrin

#pragma once

// Brings the chat entry points from the reader threads to the text chat.

#include <atomic>
#include <memory>

#include "classroom/MainThreadGate.h"
#include "session/features/ChatEntryPoints.h"

namespace veltrin {

class ChatMarshaller final : public Marshalled<ChatEntryPoints> {
public:
    using Marshalled::Marshalled;

    // Lines are posted, not waited for: the reader goes on with the commands behind a line while
    // the main thread shows it. So that a peer faster than the main thread cannot queue lines
    // without bound, the reader waits for the main thread once this many are on their way; each
    // takes the main thread well under a millisecond, so that is also about the longest the queue
    // holds it up in one go.
    static constexpr int kLinesInFlight = 32;

    void Safe_UpdateTextView(const TTextMessage& message) override {
        if (inFlight_->fetch_add(1, std::memory_order_acq_rel) >= kLinesInFlight) {
            wait([&](ChatEntryPoints& t) { t.Safe_UpdateTextView(message); });
            inFlight_->fetch_sub(1, std::memory_order_acq_rel);
            return;
        }
        // A line the closed gate drops stays counted: the reader then waits, which a closed gate
        // answers at once.
        post([message, inFlight = inFlight_](ChatEntryPoints& t) {
            inFlight->fetch_sub(1, std::memory_order_acq_rel);
            t.Safe_UpdateTextView(message);
        });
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

private:
    std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace veltrin

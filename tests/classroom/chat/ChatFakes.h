/*
 * Test doubles for the text chat. A session records outgoing commands into a byte buffer and
 * answers identity questions from plain fields. A display and a UI count or record every call and
 * return answers set in advance. Helpers split the recorded bytes back into commands and render
 * them as short strings. `ChatFixture` wires the three fakes into one `TextChat` with a fixed
 * clock. Tests therefore set fields on the fakes, drive the chat, and compare counters, prompts,
 * boxes and `sent()` against expected values.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "wire/CommandIds.h"
#include "core/UserInterface.h"
#include "classroom/chat/TextChat.h"
#include "session/OutgoingCommands.h"
#include "wire/Records.h"
#include "wire/TCommand.h"

namespace veltrin::testing {

struct FakeChatSession final : TextChatSession {
    // With `connected` false the chat gets no command sink, which is how a test can simulate
    // having no connection.
    OutgoingCommands* outgoing() override { return connected ? &sent : nullptr; }
    int localUid() const override { return uid; }
    int localUserType() const override { return userType; }
    bool isPlayback() const override { return playback; }
    std::optional<std::string> fullNameOf(int id) const override {
        const auto it = names.find(id);
        if (it == names.end()) return std::nullopt;
        return it->second;
    }
    bool showsDisconnectionNotification() const override { return notices; }

    // The local user. Notes to or from 7 count as the user's own in the routing tests.
    int uid = 7;
    // 0 is an attendee; the tests use 1000 for a moderator and expect 999 to be treated as an
    // attendee.
    int userType = 0;
    bool playback = false;
    bool notices = true;
    bool connected = true;
    std::map<int, std::string> names;
    // Every command the chat sends is appended here. `sent()` decodes these bytes.
    CommandBuffer sent{7, 0x10002};
};

struct RecordingChatDisplay final : TextChatDisplay {
    void chatLogChanged() override { ++chatReloads; }
    void scrollChatToEnd() override { ++chatScrolls; }
    void chatLineArrived() override { ++chatLines; }
    void notesLogChanged() override { ++notesReloads; }
    void blinkNotesButton() override { ++notesBlinks; }
    void chatControlsChanged() override { ++controlUpdates; }
    // Text and duration go into two parallel lists, so entry i of each belongs to the same toast.
    void showToast(const QString& text, double seconds) override {
        toasts << text;
        toastSeconds.push_back(seconds);
    }
    // An empty `sheetAnswer` stands for the user cancelling the text sheet.
    std::optional<QString> askForText(const QString& prompt) override {
        prompts << prompt;
        return sheetAnswer;
    }

    int chatReloads = 0, chatScrolls = 0, chatLines = 0, notesReloads = 0, notesBlinks = 0, controlUpdates = 0;
    QStringList toasts;
    std::vector<double> toastSeconds;
    QStringList prompts;
    std::optional<QString> sheetAnswer;
};

struct RecordingChatUi final : UserInterface {
    struct Box {
        QString title, text;
        QStringList buttons;
    };
    // Returns `answer` as the index of the chosen button. In the clearing tests, 0 is the first
    // button and 2 is the third.
    int showMessage(const QString& title, const QString& text, const QStringList& buttons, MessageStyle) override {
        boxes.push_back({title, text, buttons});
        return answer;
    }
    // An unset `savePath` means the user cancelled the file picker.
    std::optional<QString> selectFileToSave(const QStringList& types) override {
        pickedTypes = types;
        return savePath;
    }
    void openUrl(const QUrl&) override {}
    void quit() override {}

    int answer = 0;
    std::vector<Box> boxes;
    std::optional<QString> savePath;
    QStringList pickedTypes;
};

// One command as it went out: its frame and payload.
struct SentCommand {
    TCommand frame;
    Bytes payload;
};

// Walks the buffer header by header. Each header's `DataSize` gives how many payload bytes follow
// it before the next header. The loop stops when less than a whole header remains, so trailing
// bytes shorter than a header are ignored.
inline std::vector<SentCommand> splitCommands(const Bytes& bytes) {
    std::vector<SentCommand> out;
    std::size_t at = 0;
    while (at + TCommand::kSize <= bytes.size()) {
        SentCommand c{TCommand::decode(bytes.data() + at), {}};
        at += TCommand::kSize;
        const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at);
        c.payload.assign(begin, begin + static_cast<std::ptrdiff_t>(c.frame.DataSize));
        at += c.frame.DataSize;
        out.push_back(std::move(c));
    }
    return out;
}

// Reads the first four payload bytes as a little-endian 32-bit value; bytes 01 00 00 00 give 1.
// `at()` throws if the payload is shorter than four bytes.
inline std::int32_t intPayload(const SentCommand& c) {
    return static_cast<std::int32_t>(c.payload.at(0) | (c.payload.at(1) << 8) | (c.payload.at(2) << 16) |
                                     (c.payload.at(3) << 24));
}

// Decodes the payload with the message's own stream reader.
inline TTextMessage messagePayload(const SentCommand& c) {
    MemoryInputStream is(c.payload);
    TTextMessage m;
    m.readFromStream(is);
    return m;
}

// The sent commands in a compact form: "151:1", "130:0>hello" (type, receiver and text of a message),
// "163" for commands without payload.
inline std::vector<std::string> describe(const Bytes& bytes) {
    // Text messages show type, receiver and text. For example, type 0 to user 0 with "hi\r\n"
    // becomes "<id>:0>0:hi\r\n". Other commands show their value only when the payload is exactly
    // four bytes, so any other payload length leaves the bare command ID.
    std::vector<std::string> out;
    for (const SentCommand& c : splitCommands(bytes)) {
        std::string d = std::to_string(c.frame.CommandID);
        if (c.frame.CommandID == cmd::TextMessage || c.frame.CommandID == cmd::TextMessageType1) {
            const TTextMessage m = messagePayload(c);
            d += ":" + std::to_string(m.MessageType) + ">" + std::to_string(m.ToUID) + ":" + m.Text;
        } else if (c.payload.size() == 4) {
            d += ":" + std::to_string(intPayload(c));
        }
        out.push_back(d);
    }
    return out;
}

// The name defaults to empty so the receiving chat fills it from the participant list. A non-empty
// name is kept as given.
inline TTextMessage makeMessage(int kind, int from, int to, std::string text, std::string name = {}) {
    TTextMessage m;
    m.MessageType = kind;
    m.FromUID = from;
    m.ToUID = to;
    m.Text = std::move(text);
    m.NameToUse = std::move(name);
    return m;
}

// A chat with its recorders, at a fixed time.
struct ChatFixture {
    // The clock is pinned to 13:07, which is why log times read "13:07" and export stamps read
    // "01:07".
    ChatFixture() { chat.setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(13, 7)); }); }
    std::vector<std::string> sent() const { return describe(session.sent.data()); }

    FakeChatSession session;
    RecordingChatDisplay display;
    RecordingChatUi ui;
    // Declared after the fakes so they are constructed before the chat, which keeps references to
    // all three.
    TextChat chat{session, display, ui};
};

}  // namespace veltrin::testing

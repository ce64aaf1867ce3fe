// A chat flood at wire speed through the real chat path: the chat decoders on a reader thread, the
// marshallers, the text chat and its list on the main thread (offscreen). Measures how long the
// main thread is ever held up (an event-loop probe: a 1 ms timer and the longest gap between its
// ticks), how soon the reader reaches a ping written behind the flood (the client answers pings on
// the reader thread, so that is when it answers), and how long a chat-log replay with huge names
// delays the line after it.
//
// Usage: veltrin_bench_chat_flood [lines=10000] [line bytes=30000] [runs=3]. Prints each run and the
// medians.

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "classroom/MainThreadGate.h"
#include "classroom/SessionMarshallers.h"
#include "classroom/chat/ChatMarshaller.h"
#include "classroom/chat/TextChat.h"
#include "classroom/chat/TextChatView.h"
#include "classroom/participants/ParticipantMarshaller.h"
#include "core/UserInterface.h"
#include "session/CommandHandler.h"
#include "wire/CommandIds.h"
#include "wire/Log.h"
#include "wire/Streams.h"
#include "wire/TextMessage.h"
#include "wire/VCTools.h"

namespace veltrin::bench {
namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kSender = 3;
// Not a command the chat knows: the reader passes it to the probe below, where a real client would
// answer a ping.
constexpr std::uint16_t kPingId = cmd::KeepAlive;

// The classroom side the chat decoders ask: the real participant list with the sender on it, no sounds.
struct Notices final : NoticeEntryPoints {
    bool Safe_GetNoticeSetting(NoticeSetting) override { return false; }
    void Safe_DisplayToast(const std::string&, double) override {}
    void Safe_PlaySound(const std::string&) override {}
};

struct ListHost final : ParticipantModelHost {
    void participantListRefreshed() override {}
    void updateMyControls() override {}
    void displayToast(const std::string&, double) override {}
    void localUserTypeChanged(int) override {}
    bool isMicActive() const override { return false; }
    OutgoingCommands* connection() override { return nullptr; }
};

struct Session final : TextChatSession {
    OutgoingCommands* outgoing() override { return nullptr; }
    int localUid() const override { return 101; }
    int localUserType() const override { return 0; }
    bool isPlayback() const override { return false; }
    std::optional<std::string> fullNameOf(int) const override { return std::nullopt; }
    bool showsDisconnectionNotification() const override { return true; }
};

// Forwards to the view as the classroom's side panel does.
struct Display final : TextChatDisplay {
    void chatLogChanged() override {
        if (view) view->reloadLog();
    }
    void scrollChatToEnd() override {
        if (view) view->scrollToEnd();
    }
    void chatLineArrived() override {}
    void notesLogChanged() override {}
    void blinkNotesButton() override {}
    void chatControlsChanged() override {}
    void showToast(const QString&, double) override {}
    std::optional<QString> askForText(const QString&) override { return std::nullopt; }
    TextChatView* view = nullptr;
};

struct Ui final : UserInterface {
    int showMessage(const QString&, const QString&, const QStringList&, MessageStyle) override { return 0; }
    std::optional<QString> selectFileToSave(const QStringList&) override { return std::nullopt; }
    void openUrl(const QUrl&) override {}
    void quit() override {}
};

Bytes frame(std::uint16_t id, const Bytes& payload) {
    Bytes out;
    VCTools::writeCommandMD(out, TCommand(id, kSender, 1001, static_cast<std::uint32_t>(payload.size())));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes textLine(const std::string& text) {
    TTextMessage message;
    message.FromUID = kSender;
    message.RoomID = 1001;
    message.Text = text;
    Bytes record;
    message.writeToMD(record);
    return frame(cmd::TextMessage, record);
}

// A chat-log replay of `entries` lines whose sender names are `nameBytes` long.
Bytes chatLogReplay(int entries, std::size_t nameBytes) {
    TTextMessage message;
    message.FromUID = kSender;
    message.RoomID = 1001;
    message.Text = "hello";
    Bytes record;
    message.writeToMD(record);
    Bytes payload;
    for (int i = 0; i < entries; ++i) {
        VCTools::writeStringIntSizeMD(payload, std::string(nameBytes, static_cast<char>('a' + i)));
        VCTools::writeCommandMD(payload,
                                TCommand(cmd::TextMessage, kSender, 1001, static_cast<std::uint32_t>(record.size())));
        payload.insert(payload.end(), record.begin(), record.end());
    }
    return frame(cmd::TextChatLog, payload);
}

struct Figures {
    double seconds = 0;            // until the last line is on the list
    double linesPerSecond = 0;
    double maxBlockMs = 0;         // longest gap between probe ticks, less the 1 ms period
    double maxBusyMs = 0;          // most processor time the main thread spent between two ticks
    double medianPingMs = 0;
    double maxPingMs = 0;
    double replayNextLineMs = 0;   // from writing a chat-log replay to the line after it on the list
};

// The stream the reader sees: `lines` lines, a ping after every 100, then the replay and one line.
Figures runOnce(int lines, std::size_t lineBytes) {
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) std::abort();
    // As much in flight as a loopback connection holds.
    const int buffer = 4 << 20;
    ::setsockopt(sockets[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    ::setsockopt(sockets[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);

    Session session;
    Display display;
    Ui ui;
    TextChat chat(session, display, ui);
    TextChatView view(chat);
    display.view = &view;
    view.resize(320, 640);
    view.show();

    auto gate = MainThreadGate::create();
    ListHost listHost;
    ParticipantModel participants(listHost);
    TUserItem sender;
    sender.UID = kSender;
    sender.FullName = "Ann Example";
    participants.Safe_AddUserItem(sender);
    Notices notices;
    ParticipantMarshaller participantDoor(gate, participants);
    NoticeMarshaller noticeDoor(gate, notices);
    ChatMarshaller chatDoor(gate, chat);
    EntryPointSet entryPoints;
    entryPoints.provide<ParticipantEntryPoints>(&participantDoor);
    entryPoints.provide<NoticeEntryPoints>(&noticeDoor);
    entryPoints.provide<ChatEntryPoints>(&chatDoor);
    static constexpr DecoderInstaller kInstallers[] = {installChatDecoders};
    auto handler = CommandHandler::create(101, 1001, entryPoints, kInstallers);

    // Ping times: written (after the write returned) and reached by the reader.
    std::mutex pingMutex;
    std::vector<Clock::time_point> pingWritten, pingReached;
    Clock::time_point replayWritten{};
    std::atomic<bool> readerDone{false};

    const Bytes line = textLine(std::string(lineBytes, 'x'));
    const Bytes ping = frame(kPingId, {});
    const Bytes replay = chatLogReplay(8, 1 << 20);
    const Bytes lastLine = textLine("after the replay");

    std::thread writer([&] {
        FdOutputStream out(sockets[0]);
        for (int i = 0; i < lines; ++i) {
            VCTools::writeToStream(out, line.data(), line.size());
            if (i % 100 == 99) {
                VCTools::writeToStream(out, ping.data(), ping.size());
                std::lock_guard lock(pingMutex);
                pingWritten.push_back(Clock::now());
            }
        }
        {
            std::lock_guard lock(pingMutex);
            replayWritten = Clock::now();
        }
        VCTools::writeToStream(out, replay.data(), replay.size());
        VCTools::writeToStream(out, lastLine.data(), lastLine.size());
        ::shutdown(sockets[0], SHUT_WR);
    });
    std::thread reader([&] {
        FdInputStream in(sockets[1]);
        TCommand command;
        Bytes payload;
        while (VCTools::readCommandNoCreate(in, command)) {
            payload.resize(command.DataSize);
            if (in.readFully(payload.data(), payload.size()) != payload.size()) break;
            if (command.CommandID == kPingId) {
                std::lock_guard lock(pingMutex);
                pingReached.push_back(Clock::now());
                continue;
            }
            handler->HandleInput(command, payload);
        }
        readerDone = true;
    });

    // The probe and the end: the line after the replay is on the list.
    const auto start = Clock::now();
    Clock::time_point lastTick = start;
    double maxGapMs = 0;
    // The wall-clock gap also counts time the main thread waited to be scheduled on a busy machine;
    // its own processor time between ticks is what the chat costs it.
    const auto threadCpuMs = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    double lastCpu = threadCpuMs();
    double maxBusyMs = 0;
    Clock::time_point replayShown{};
    const std::uint64_t allLines = static_cast<std::uint64_t>(lines) + 8 + 1;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        maxGapMs = std::max(maxGapMs, Ms(now - lastTick).count());
        lastTick = now;
        const double cpu = threadCpuMs();
        maxBusyMs = std::max(maxBusyMs, cpu - lastCpu);
        lastCpu = cpu;
        if (chat.chatLogChanges().appended >= allLines && readerDone) {
            replayShown = now;
            QCoreApplication::quit();
        }
    });
    probe.start();
    QCoreApplication::exec();
    writer.join();
    reader.join();
    gate->close();
    ::close(sockets[0]);
    ::close(sockets[1]);

    Figures f;
    f.seconds = std::chrono::duration<double>(replayShown - start).count();
    f.linesPerSecond = lines / f.seconds;
    f.maxBlockMs = std::max(0.0, maxGapMs - 1.0);
    f.maxBusyMs = maxBusyMs;
    std::vector<double> pings;
    for (std::size_t i = 0; i < std::min(pingWritten.size(), pingReached.size()); ++i)
        pings.push_back(std::max(0.0, Ms(pingReached[i] - pingWritten[i]).count()));
    std::sort(pings.begin(), pings.end());
    if (!pings.empty()) {
        f.medianPingMs = pings[pings.size() / 2];
        f.maxPingMs = pings.back();
    }
    f.replayNextLineMs = Ms(replayShown - replayWritten).count();
    return f;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace
}  // namespace veltrin::bench

int main(int argc, char** argv) {
    using namespace veltrin::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Keep per-line diagnostics out of the figures.
    veltrin::setLogSink([](std::string_view) {});
    const int lines = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::size_t lineBytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 30000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    std::vector<double> seconds, rate, block, busy, ping, pingMax, replay;
    for (int run = 0; run < runs; ++run) {
        const Figures f = runOnce(lines, lineBytes);
        std::printf("run %d: %d lines of %zu bytes in %.2f s (%.0f lines/s), main thread blocked at most %.1f ms (busy %.1f ms), "
                    "ping reached after %.1f ms median / %.1f ms most, line after the replay %.1f ms\n",
                    run + 1, lines, lineBytes, f.seconds, f.linesPerSecond, f.maxBlockMs, f.maxBusyMs, f.medianPingMs, f.maxPingMs,
                    f.replayNextLineMs);
        std::fflush(stdout);
        seconds.push_back(f.seconds);
        rate.push_back(f.linesPerSecond);
        block.push_back(f.maxBlockMs);
        busy.push_back(f.maxBusyMs);
        ping.push_back(f.medianPingMs);
        pingMax.push_back(f.maxPingMs);
        replay.push_back(f.replayNextLineMs);
    }
    std::printf("median of %d runs: %.2f s, %.0f lines/s, main thread blocked at most %.1f ms (busy %.1f ms), ping "
                "%.1f ms median / %.1f ms most, line after the replay %.1f ms\n",
                runs, median(seconds), median(rate), median(block), median(busy), median(ping), median(pingMax),
                median(replay));
    return 0;
}

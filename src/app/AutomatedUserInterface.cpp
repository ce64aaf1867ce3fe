#include "AutomatedUserInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "wire/Log.h"

namespace veltrin {

std::optional<int> AutomatedUserInterface::fromEnvironment() {
    const char* value = std::getenv("VELTRIN_AUTOMATION");
    if (value == nullptr) return std::nullopt;
    char* end = nullptr;
    const long answer = std::strtol(value, &end, 10);
    return end != value && answer >= 0 && answer < 3 ? static_cast<int>(answer) : 0;
}

int AutomatedUserInterface::showMessage(const QString& title, const QString& text, const QStringList& buttons,
                                        MessageStyle) {
    const int answer = buttons.isEmpty() ? 0 : std::min(answer_, static_cast<int>(buttons.size()) - 1);
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    logf("automation: box \"%s\" \"%s\" -> %s", qPrintable(title), qPrintable(flat),
         buttons.isEmpty() ? "" : qPrintable(buttons.at(answer)));
    return answer;
}

std::optional<QString> AutomatedUserInterface::selectFileToSave(const QStringList&) {
    logLine("automation: save panel cancelled");
    return std::nullopt;
}

void AutomatedUserInterface::openUrl(const QUrl& url) {
    logf("automation: open %s", qPrintable(url.toString()));
}

void AutomatedUserInterface::quit() {
    logLine("automation: quit");
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
}

namespace {

// How long the calling thread has waited for a processor while it could run, in milliseconds
// (the second field of the scheduler's statistics); 0 where the system does not tell.
qint64 runQueueWaitMs() {
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (file == nullptr) return 0;
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    const int fields = std::fscanf(file, "%llu %llu", &running, &waiting);
    std::fclose(file);
    return fields == 2 ? static_cast<qint64>(waiting / 1000000) : 0;
}

}  // namespace

void startLatencyProbeFromEnvironment(QObject& owner) {
    if (!qEnvironmentVariableIsSet("VELTRIN_AUTOMATION_LATENCY")) return;
    constexpr qint64 kTickMs = 10;
    constexpr qint64 kReportMs = 250;
    auto* timer = new QTimer(&owner);
    timer->setTimerType(Qt::PreciseTimer);
    struct State {
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 lastWait = 0;
        qint64 lastReport = 0;
        qint64 worst = 0;
    };
    auto state = std::make_shared<State>();
    state->clock.start();
    state->lastWait = runQueueWaitMs();
    // Time the loop spent waiting for a processor on a busy machine is the machine's, not the
    // client's: it is taken off, so what is reported is the client's own work and waits.
    QObject::connect(timer, &QTimer::timeout, &owner, [state] {
        const qint64 now = state->clock.elapsed();
        const qint64 wait = runQueueWaitMs();
        state->worst = std::max(state->worst, now - state->lastTick - kTickMs - (wait - state->lastWait));
        state->lastTick = now;
        state->lastWait = wait;
        if (now - state->lastReport < kReportMs) return;
        logf("automation: latency %lld ms", static_cast<long long>(std::max<qint64>(state->worst, 0)));
        state->worst = 0;
        state->lastReport = now;
    });
    timer->start(kTickMs);
}

}  // namespace veltrin

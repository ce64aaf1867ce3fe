#include "AutomatedUserInterface.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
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

void startLatencyProbeFromEnvironment(QObject& owner) {
    if (!qEnvironmentVariableIsSet("VELTRIN_AUTOMATION_LATENCY")) return;
    constexpr qint64 kTickMs = 10;
    constexpr qint64 kReportMs = 250;
    auto* timer = new QTimer(&owner);
    timer->setTimerType(Qt::PreciseTimer);
    struct State {
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 lastReport = 0;
        qint64 worst = 0;
    };
    auto state = std::make_shared<State>();
    state->clock.start();
    QObject::connect(timer, &QTimer::timeout, &owner, [state] {
        const qint64 now = state->clock.elapsed();
        state->worst = std::max(state->worst, now - state->lastTick - kTickMs);
        state->lastTick = now;
        if (now - state->lastReport < kReportMs) return;
        logf("automation: latency %lld ms", static_cast<long long>(std::max<qint64>(state->worst, 0)));
        state->worst = 0;
        state->lastReport = now;
    });
    timer->start(kTickMs);
}

}  // namespace veltrin

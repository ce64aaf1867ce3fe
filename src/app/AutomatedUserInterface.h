#pragma once

#include "core/UserInterface.h"

class QObject;

namespace veltrin {

// The user interface of an unattended run (VELTRIN_AUTOMATION set): every box is written to the
// log instead of being shown and is answered with the button whose index the variable gives (its
// first button when the value is not a number), addresses are logged instead of opened, and quit
// quits. End-to-end tests drive the real client this way and read what it would have shown.
class AutomatedUserInterface final : public UserInterface {
public:
    explicit AutomatedUserInterface(int answer) : answer_(answer) {}

    // The automation answer from the environment, or nothing when the run is attended.
    static std::optional<int> fromEnvironment();

    int showMessage(const QString& title, const QString& text, const QStringList& buttons,
                    MessageStyle style) override;
    std::optional<QString> selectFileToSave(const QStringList& fileTypes) override;
    void openUrl(const QUrl& url) override;
    void quit() override;

private:
    int answer_;
};

// With VELTRIN_AUTOMATION_LATENCY set, a run measures how late its event loop serves a 10 ms timer
// and logs the worst lateness of every quarter of a second: "automation: latency 3 ms". Time the
// main thread only waited for a processor is not counted, so a busy test machine does not show as
// a blocked client. A test reads from it the longest time the main thread was kept from its
// events; lines that stop coming mean the loop is blocked right now.
void startLatencyProbeFromEnvironment(QObject& owner);

}  // namespace veltrin

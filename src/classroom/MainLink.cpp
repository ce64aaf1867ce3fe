#include "classroom/MainLink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <chrono>
#include <utility>

#include "session/Workers.h"

namespace veltrin {

void retire(Workers& workers, std::shared_ptr<MainLink> link) {
    if (!link) return;
    if (link->sequence) link->sequence->cancel();
    workers.start("RetireMainLink", [link = std::move(link)]() mutable {
        // The sequence goes first: its thread may still be using the connector.
        link->sequence.reset();
        if (link->connector) link->connector->DisconnectSocket();
        link.reset();
    });
}

bool waitForWorkers(Workers& workers, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!workers.idle() && !deadline.hasExpired()) {
        // Keep serving the main-thread calls the tasks may be waiting on.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        workers.waitUntilIdle(std::chrono::milliseconds(5));
    }
    workers.reap();
    return workers.idle();
}

}  // namespace veltrin

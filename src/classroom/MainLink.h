#pragma once

#include <memory>

#include "classroom/ConnectionMarshaller.h"
#include "session/ConnectSequence.h"
#include "session/TSocketConnector.h"

namespace veltrin {

class Workers;

// One main connection of a classroom: the marshaller its threads report through, the connector and
// the sequence that opens it. Declared in that order so that the marshaller outlives the connector
// and the sequence, and the connector outlives the sequence that drives it.
struct MainLink {
    std::shared_ptr<ConnectionMarshaller> marshaller;
    std::unique_ptr<TSocketConnector> connector;
    std::unique_ptr<ConnectSequence> sequence;
};

// Lets go of a main connection: stops its connect sequence at once and ends the rest on one of the
// workers' threads, so that the main thread never joins threads that may be waiting for it.
void retire(Workers& workers, std::shared_ptr<MainLink> link);

// Waits until the workers have nothing left to do, at most `timeoutMs`, while serving the main-thread
// calls their tasks may be waiting on. Main thread only; the application calls it before it quits,
// tests before they end.
bool waitForWorkers(Workers& workers, int timeoutMs);

}  // namespace veltrin

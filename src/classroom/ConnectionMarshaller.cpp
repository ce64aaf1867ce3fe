/*
 * Carries the main connection's reports from its threads to the Target on the main thread through
 * the classroom's gate, and builds each reader thread's dispatcher from the shared feature links.
 */
#include "classroom/ConnectionMarshaller.h"

#include <QCoreApplication>
#include <QThread>

namespace veltrin {

void ConnectionMarshaller::Safe_NotifyConnectionStatusChange(int status) {
    target_.wait([status](Target& t) { t._notifyConnectionStatusChange(status); });
}

void ConnectionMarshaller::Safe_SetClientRecord(const TClientRecord& record) {
    // wait blocks the calling thread until the main thread has run the call, which is why the
    // record and the strings can be captured by reference.
    target_.wait([&record](Target& t) { t.setClientRecord(record); });
}

void ConnectionMarshaller::Safe_UpdateNeeded(const std::string& serverVersion, const std::string& serverDate) {
    target_.wait([&](Target& t) { t.updateNeeded(serverVersion, serverDate); });
}

void ConnectionMarshaller::Safe_ClearGreenTics() {
    target_.wait([](Target& t) { t.clearGreenTics(); });
}

void ConnectionMarshaller::Safe_SetConnectedPort(int port) {
    target_.wait([port](Target& t) { t.setConnectedPort(port); });
}

void ConnectionMarshaller::Safe_UpdateAvailable() {
    target_.wait([](Target& t) { t.updateAvailable(); });
}

void ConnectionMarshaller::Safe_ReceiveConnectionResult(int result) {
    // Posted without waiting and stamped with this connection's serial, so a Target that has moved
    // on to another connection can ignore the result.
    target_.post([serial = serial_, result](Target& t) { t.connectFinished(serial, result); });
}

bool ConnectionMarshaller::isMainThread() const {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

std::unique_ptr<FrameHandler> ConnectionMarshaller::createFrameHandler(int uid, int rid,
                                                                     OutgoingCommands& connection) {
    return features_->createFrameHandler(uid, rid, &connection);
}

}  // namespace veltrin

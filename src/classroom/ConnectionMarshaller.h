#pragma once

#include <memory>
#include <string>

#include "classroom/FeatureLinks.h"
#include "session/ConnectionObserver.h"

namespace veltrin {

struct TClientRecord;

// What the main connection reports, brought to the classroom on the main thread; and the
// dispatcher each of its reader threads decodes with, built from the classroom's features.
class ConnectionMarshaller final : public ConnectionObserver {
public:
    // The main-thread halves of the connection's reports.
    class Target {
    public:
        virtual ~Target() = default;
        virtual void _notifyConnectionStatusChange(int status) = 0;
        virtual void setClientRecord(const TClientRecord& record) = 0;
        virtual void updateNeeded(const std::string& serverVersion, const std::string& serverDate) = 0;
        virtual void clearGreenTics() = 0;
        // The connect sequence: the port it tries, whether to update, and its result. `serial`
        // names the connection, so that a result that arrives after it was let go is ignored.
        virtual void setConnectedPort(int port) = 0;
        virtual void updateAvailable() = 0;
        virtual void connectFinished(int serial, int result) = 0;
    };

    // `serial` names this connection in the reports of its connect sequence.
    ConnectionMarshaller(std::shared_ptr<const FeatureLinks> features, Target& target, int serial)
        : features_(std::move(features)), target_(features_->gate(), target), serial_(serial) {}

    int serial() const { return serial_; }

    void Safe_NotifyConnectionStatusChange(int status) override;
    void Safe_SetClientRecord(const TClientRecord& record) override;
    void Safe_UpdateNeeded(const std::string& serverVersion, const std::string& serverDate) override;
    void Safe_ClearGreenTics() override;
    void Safe_SetConnectedPort(int port) override;
    void Safe_UpdateAvailable() override;
    void Safe_ReceiveConnectionResult(int result) override;
    bool isMainThread() const override;
    std::unique_ptr<FrameHandler> createFrameHandler(int uid, int rid, OutgoingCommands& connection) override;

private:
    // Reaches the target through the classroom's gate, like every feature.
    class Waiter final {
    public:
        Waiter(std::shared_ptr<MainThreadGate> gate, Target& target) : gate_(std::move(gate)), target_(target) {}
        template <typename F>
        void wait(F&& work) {
            gate_->wait([this, &work] { work(target_); });
        }
        template <typename F>
        void post(F&& work) {
            gate_->post([target = &target_, work = std::forward<F>(work)]() mutable { work(*target); });
        }

    private:
        std::shared_ptr<MainThreadGate> gate_;
        Target& target_;
    };

    std::shared_ptr<const FeatureLinks> features_;
    Waiter target_;
    const int serial_;
};

}  // namespace veltrin

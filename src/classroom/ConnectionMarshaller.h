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
    };

    ConnectionMarshaller(std::shared_ptr<const FeatureLinks> features, Target& target)
        : features_(std::move(features)), target_(features_->gate(), target) {}

    void Safe_NotifyConnectionStatusChange(int status) override;
    void Safe_SetClientRecord(const TClientRecord& record) override;
    void Safe_UpdateNeeded(const std::string& serverVersion, const std::string& serverDate) override;
    void Safe_ClearGreenTics() override;
    bool isMainThread() const override;
    std::unique_ptr<FrameHandler> createFrameHandler(int uid, int rid) override;

private:
    // Reaches the target through the classroom's gate, like every feature.
    class Waiter final {
    public:
        Waiter(std::shared_ptr<MainThreadGate> gate, Target& target) : gate_(std::move(gate)), target_(target) {}
        template <typename F>
        void wait(F&& work) {
            gate_->wait([this, &work] { work(target_); });
        }

    private:
        std::shared_ptr<MainThreadGate> gate_;
        Target& target_;
    };

    std::shared_ptr<const FeatureLinks> features_;
    Waiter target_;
};

}  // namespace veltrin

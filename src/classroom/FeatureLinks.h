#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "classroom/MainThreadGate.h"
#include "session/CommandHandler.h"
#include "session/ConnectionReplies.h"
#include "session/DecoderRegistry.h"

namespace veltrin {

// What a classroom's reader threads decode into: the marshalled entry points of its features and
// each feature's decoders. Filled on the main thread while the classroom is put together, before
// its first connection; afterwards only read, from any thread. Every dispatcher built from it keeps
// it alive, so the marshallers outlive the threads that call them.
class FeatureLinks final : public std::enable_shared_from_this<FeatureLinks> {
public:
    static std::shared_ptr<FeatureLinks> create(std::shared_ptr<MainThreadGate> gate) {
        return std::shared_ptr<FeatureLinks>(new FeatureLinks(std::move(gate)));
    }

    // Reader threads reach `target` through a marshaller of type M (a Marshalled<Interface>); the
    // marshaller may take the feature's own type where it does part of the work before handing over.
    template <class Marshaller, class Feature>
    void link(Feature& target) {
        static_assert(std::is_base_of_v<typename Marshaller::Target, Feature>);
        auto marshaller = std::make_shared<Marshaller>(gate_, target);
        entryPoints_.provide<typename Marshaller::Target>(marshaller.get());
        owned_.push_back(std::move(marshaller));
    }
    void addDecoders(DecoderInstaller install) { installers_.push_back(install); }

    // The dispatcher of a reader thread; any thread. Its answers go back on `connection` from the
    // reader's own thread, never through the main thread; without a connection (a recording played
    // back) nothing is answered.
    std::unique_ptr<CommandHandler> createFrameHandler(int uid, int rid, OutgoingCommands* connection) const {
        auto dispatcher = std::make_shared<Dispatcher>(shared_from_this(), entryPoints_, connection);
        return CommandHandler::create(uid, rid, dispatcher->entryPoints, installers_, dispatcher);
    }

    const EntryPointSet& entryPoints() const { return entryPoints_; }
    const std::shared_ptr<MainThreadGate>& gate() const { return gate_; }

private:
    // What one dispatcher decodes into: these links, with the answers bound to its own connection.
    struct Dispatcher {
        Dispatcher(std::shared_ptr<const FeatureLinks> owner, const EntryPointSet& shared, OutgoingCommands* connection)
            : links(std::move(owner)), entryPoints(shared) {
            if (connection != nullptr) {
                replies = std::make_unique<ConnectionReplies>(*connection);
                entryPoints.provide<ReplyEntryPoints>(replies.get());
            }
        }
        std::shared_ptr<const FeatureLinks> links;
        EntryPointSet entryPoints;
        std::unique_ptr<ConnectionReplies> replies;
    };

    explicit FeatureLinks(std::shared_ptr<MainThreadGate> gate) : gate_(std::move(gate)) {}

    std::shared_ptr<MainThreadGate> gate_;
    EntryPointSet entryPoints_;
    std::vector<DecoderInstaller> installers_;
    std::vector<std::shared_ptr<void>> owned_;
};

}  // namespace veltrin

#pragma once

#include <memory>
#include <vector>

#include "classroom/MainThreadGate.h"
#include "session/CommandHandler.h"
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

    // Reader threads reach `target` through a marshaller of type M (a Marshalled<Interface>).
    template <class Marshaller>
    void link(typename Marshaller::Target& target) {
        auto marshaller = std::make_shared<Marshaller>(gate_, target);
        entryPoints_.provide<typename Marshaller::Target>(marshaller.get());
        owned_.push_back(std::move(marshaller));
    }
    void addDecoders(DecoderInstaller install) { installers_.push_back(install); }

    // The dispatcher of a reader thread; any thread.
    std::unique_ptr<CommandHandler> createFrameHandler(int uid, int rid) const {
        return CommandHandler::create(uid, rid, entryPoints_, installers_, shared_from_this());
    }

    const EntryPointSet& entryPoints() const { return entryPoints_; }
    const std::shared_ptr<MainThreadGate>& gate() const { return gate_; }

private:
    explicit FeatureLinks(std::shared_ptr<MainThreadGate> gate) : gate_(std::move(gate)) {}

    std::shared_ptr<MainThreadGate> gate_;
    EntryPointSet entryPoints_;
    std::vector<DecoderInstaller> installers_;
    std::vector<std::shared_ptr<void>> owned_;
};

}  // namespace veltrin

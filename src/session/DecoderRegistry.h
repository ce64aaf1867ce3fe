#pragma once

#include <functional>
#include <initializer_list>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "wire/CommandIds.h"

namespace veltrin {

class MemoryInputStream;
struct TCommand;

// The entry-point interfaces of the features a classroom has, found by type. Features that are not
// part of the classroom are simply absent, and their decoders are not installed. Non-owning: the
// owner keeps every provided object alive for as long as a dispatcher built from it runs.
class EntryPointSet {
public:
    template <class Interface>
    void provide(Interface* implementation) {
        if (implementation != nullptr) interfaces_[std::type_index(typeid(Interface))] = implementation;
    }
    template <class Interface>
    Interface* find() const {
        const auto it = interfaces_.find(std::type_index(typeid(Interface)));
        return it == interfaces_.end() ? nullptr : static_cast<Interface*>(it->second);
    }

private:
    std::unordered_map<std::type_index, void*> interfaces_;
};

// What a feature's decoders are built with: the own user and room, fixed when the reader starts,
// and the entry points they call.
struct DecoderContext {
    int uid = 0;
    int rid = 0;
    const EntryPointSet& entryPoints;

    bool isOwn(std::int64_t userId) const { return userId == uid; }
};

// Command id -> the decoder that reads its payload and calls the feature. Built once per reader
// thread and then only read, so lookups need no lock.
class DecoderRegistry {
public:
    using Decoder = std::function<void(const TCommand&, MemoryInputStream&)>;

    // A later decoder for the same id replaces the earlier one.
    void on(cmd::Id id, Decoder decoder);
    void on(std::initializer_list<cmd::Id> ids, const Decoder& decoder);

    bool handles(cmd::Id id) const;
    // Runs the decoder of the frame's id; answers false, reading nothing, when there is none.
    bool dispatch(const TCommand& command, MemoryInputStream& payload) const;

private:
    // Ids are small (16 bits) and dense: a table indexed by id.
    std::vector<Decoder> decoders_;
};

// Installs one feature's decoders. Each feature provides one; a classroom lists those of the
// features it has.
using DecoderInstaller = void (*)(DecoderRegistry&, const DecoderContext&);

}  // namespace veltrin

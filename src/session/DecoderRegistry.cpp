/*
 * Keeps decoders in a vector indexed by command id; on() grows it as needed, and dispatch() calls
 * a slot's decoder only when it is set.
 */
#include "session/DecoderRegistry.h"

#include "wire/TCommand.h"

namespace veltrin {

void DecoderRegistry::on(cmd::Id id, Decoder decoder) {
    // New slots start empty, so ids never registered answer false.
    if (decoders_.size() <= id) decoders_.resize(static_cast<std::size_t>(id) + 1);
    decoders_[id] = std::move(decoder);
}

void DecoderRegistry::on(std::initializer_list<cmd::Id> ids, const Decoder& decoder) {
    for (const cmd::Id id : ids) on(id, decoder);
}

bool DecoderRegistry::handles(cmd::Id id) const {
    return id < decoders_.size() && decoders_[id] != nullptr;
}

bool DecoderRegistry::dispatch(const TCommand& command, MemoryInputStream& payload) const {
    if (!handles(command.CommandID)) return false;
    decoders_[command.CommandID](command, payload);
    return true;
}

}  // namespace veltrin

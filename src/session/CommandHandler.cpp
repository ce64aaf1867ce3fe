/*
 * Routes each incoming frame to a decoder from a registry built once from the classroom's feature
 * installers. create runs every installer against one shared context, then moves the finished
 * registry into the handler, whose keepAlive_ holds what the decoders call into.
 */
#include "session/CommandHandler.h"

#include <utility>

#include "wire/Log.h"
#include "wire/Streams.h"
#include "wire/TCommand.h"

namespace veltrin {

CommandHandler::CommandHandler(DecoderRegistry registry, std::shared_ptr<const void> keepAlive)
    : registry_(std::move(registry)), keepAlive_(std::move(keepAlive)) {}

CommandHandler::~CommandHandler() {
    logLine("CommandHandler - dealloc");
}

std::unique_ptr<CommandHandler> CommandHandler::create(int uid, int rid, const EntryPointSet& entryPoints,
                                                       std::span<const DecoderInstaller> installers,
                                                       std::shared_ptr<const void> keepAlive) {
    DecoderRegistry registry;
    const DecoderContext context{uid, rid, entryPoints};
    // Installers run in list order; a later one registering an id already taken replaces the
    // earlier decoder.
    for (const DecoderInstaller install : installers) install(registry, context);
    return std::make_unique<CommandHandler>(std::move(registry), std::move(keepAlive));
}

void CommandHandler::HandleInput(const TCommand& command, std::span<const std::uint8_t> payload) {
    MemoryInputStream is(payload);
    registry_.dispatch(command, is);
    is.close();
}

}  // namespace veltrin

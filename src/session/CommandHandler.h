#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "session/DecoderRegistry.h"
#include "session/FrameHandler.h"

namespace veltrin {

struct TCommand;

// The dispatcher of incoming frames: looks the command id up in its decoder registry and lets that
// feature's decoder read the payload in place. Runs on the reader thread that owns it (one per
// connection, or the recording player's). Ids without a decoder — unknown ones, those only the
// client sends, and those of features the classroom does not have — are skipped with their payload
// unread. Decoders follow one rule for hostile payloads: a payload shorter than expected gives zero
// or empty values and the call is still made; counts from the wire are never trusted for allocation,
// and lists end where the payload ends.
class CommandHandler final : public FrameHandler {
public:
    // `keepAlive` owns what the decoders call into, for as long as the handler lives.
    explicit CommandHandler(DecoderRegistry registry, std::shared_ptr<const void> keepAlive = {});
    ~CommandHandler() override;

    CommandHandler(const CommandHandler&) = delete;
    CommandHandler& operator=(const CommandHandler&) = delete;

    // Builds the registry from the installers of the features a classroom has. `uid` is the own
    // user id and `rid` the room id, both fixed when the reader starts.
    static std::unique_ptr<CommandHandler> create(int uid, int rid, const EntryPointSet& entryPoints,
                                                  std::span<const DecoderInstaller> installers,
                                                  std::shared_ptr<const void> keepAlive = {});

    void HandleInput(const TCommand& command, std::span<const std::uint8_t> payload) override;

    const DecoderRegistry& registry() const { return registry_; }

private:
    DecoderRegistry registry_;
    std::shared_ptr<const void> keepAlive_;
};

}  // namespace veltrin

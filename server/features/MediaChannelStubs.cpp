/*
 * For each listed channel, only Audio so far, registers a selector handler that logs the
 * connection's serial and closes that connection with "channel not served".
 */
#include "server/core/Client.h"
#include "server/core/Server.h"
#include "server/features/Features.h"
#include "wire/CommandIds.h"
#include "wire/Log.h"

namespace veltrin::server {

void installMediaChannelStubs(Server& server) {
    for (const std::int32_t channel : {selector::Audio}) {
        server.onSelector(channel, [channel](Server&, Client& client) {
            logf("channel %d not served yet; closing connection %llu", channel,
                 static_cast<unsigned long long>(client.serial()));
            client.close("channel not served");
        });
    }
}

}  // namespace veltrin::server

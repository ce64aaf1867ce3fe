/*
 * Registers two main-channel answers about the account: one sends the company's host account type
 * and value as two ints, the other the account data made for the asking client, both with result
 * 0.
 */
#include "server/core/Client.h"
#include "server/core/Records.h"
#include "server/core/Server.h"
#include "server/features/Features.h"
#include "wire/CommandIds.h"

namespace veltrin::server {

void installAccountFeature(Server& server) {
    HandlerRegistry& r = server.mainChannel();
    r.on(cmd::HostAccountType, [](CommandContext& ctx) {
        const Company& co = ctx.server.config().company;
        Bytes payload;
        VCTools::writeIntMD(payload, co.hostAccountType);
        VCTools::writeIntMD(payload, co.hostAccountValue);
        ctx.client.sendFrame(cmd::HostAccountType, 0, payload);
    });
    r.on(cmd::AccountAdditionalData, [](CommandContext& ctx) {
        Bytes payload;
        makeAccountData(ctx.server, ctx.client).writeToMD(payload);
        ctx.client.sendFrame(cmd::AccountAdditionalData, 0, payload);
    });
}

}  // namespace veltrin::server

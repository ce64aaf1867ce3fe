// How fast the reference server relays a moderator's frames to an attendee, with and without the
// room's recorder robot writing every one of them to its file (the robot runs on the server's one
// io thread, so its work shows in the relay rate).

#include <benchmark/benchmark.h>

#include <thread>

#include "RawClient.h"
#include "server/core/Asio.h"
#include "server/core/Config.h"
#include "server/core/Server.h"
#include "wire/CommandIds.h"
#include "wire/RecorderConfiguration.h"

namespace {

using namespace veltrin;
using namespace veltrin::server;

constexpr std::int32_t kRoom = 1001;
// An id no feature claims: relayed unchanged, and recorded like any other frame.
constexpr std::uint16_t kRelayId = 200;
constexpr int kBatch = 256;

void relay(benchmark::State& state) {
    const bool withRobot = state.range(0) != 0;
    const auto payloadSize = static_cast<std::size_t>(state.range(1));
    asio::io_context io(1);
    Server server(io, demoConfig());  // recordings go to a private folder, removed at the end
    const auto port = server.listen("127.0.0.1:0").port();
    std::thread thread([&] { io.run(); });

    testkit::RawClient teacher;
    testkit::RawClient student;
    bool ready = teacher.open("127.0.0.1", port, "teacher", "teacher") == 0 && teacher.join(kRoom) &&
                 student.open("127.0.0.1", port, "student1", "student1") == 0 && student.join(kRoom);
    if (ready && withRobot) {
        TRecorderConfiguration configuration;
        Bytes payload;
        configuration.writeToMD(payload);
        teacher.sendFrame(cmd::StartRecorder, payload);
        auto answer = teacher.waitFor(cmd::StartRecorder);
        ready = answer && answer->header.Result == 0;
    }
    if (!ready) state.SkipWithError("no classroom to relay in");

    const Bytes payload(payloadSize, 7);
    for (auto _ : state) {
        if (!ready) break;
        for (int i = 0; i < kBatch; ++i) teacher.sendFrame(kRelayId, payload);
        for (int i = 0; i < kBatch; ++i) {
            if (!student.waitFor(kRelayId)) {
                state.SkipWithError("a relayed frame did not arrive");
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * static_cast<std::int64_t>(payloadSize));

    if (withRobot && ready) {
        teacher.sendFrame(cmd::StopRecorder);
        teacher.waitFor(cmd::StopRecorder);
    }
    asio::post(io, [&] { server.stop(); });
    thread.join();
}

BENCHMARK(relay)->ArgNames({"robot", "bytes"})->ArgsProduct({{0, 1}, {64, 4096}})->UseRealTime();

}  // namespace

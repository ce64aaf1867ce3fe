/*
 * Drives the server with oversized, cut-off, random, unread and silent traffic and checks that the
 * offending connection is dropped while the other clients in room 1001 are still served. Each test
 * logs clients on through the ServerFixture helpers and lets one of them misbehave. It then asks a
 * well-behaved client for the room's member list, or reads the server's counters and its "users"
 * control answer. RobustnessTest uses the default options, while SlowReaderTest and TimeoutTest
 * pass a smaller queue limit or shorter timeouts to the ServerFixture constructor.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <random>

#include "ServerTestSupport.h"
#include "wire/CommandIds.h"

namespace veltrin::server::test {
namespace {

using testkit::decodeUserList;

class RobustnessTest : public ServerFixture {
protected:
    // Whoever is listed in the room, as `asker` sees it.
    std::vector<std::string> roomMembers(RawClient& asker) {
        std::vector<std::string> names;
        // Any failure to send, a timeout or an undecodable list yields an empty vector, so a
        // comparison with an expected non-empty list fails instead of crashing.
        if (!asker.sendFrame(cmd::GetClientIDs)) return names;
        auto list = asker.waitFor(cmd::GetClientIDs);
        if (!list) return names;
        if (auto users = decodeUserList(*list))
            for (const auto& u : *users) names.push_back(u.UserName);
        return names;
    }
};

TEST_F(RobustnessTest, OversizedFrameDropsOnlyItsSender) {
    auto bystander = logOn("teacher", 1001);
    // Three declared sizes past the limit: one byte over 16 MiB, a value with the high bit set,
    // and the largest 32-bit value.
    for (std::uint32_t size : {16u * 1024 * 1024 + 1, 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        // A fresh sender is logged on each round because the one before is expected to have been
        // disconnected.
        auto bomber = logOn("student1", 1001);
        // The last constructor argument is the declared payload size, and sendFrame(bomb, {})
        // sends no body, so the close has to come from the header alone.
        TCommand bomb(kPlainRelayId, static_cast<std::uint32_t>(bomber->uid()), 1001, size);
        ASSERT_TRUE(bomber->sendFrame(bomb, {}));
        EXPECT_TRUE(bomber->waitClosed());
        // The bystander's list shows only itself, so the sender has left the room and the server
        // still answers.
        EXPECT_EQ(roomMembers(*bystander), std::vector<std::string>{"teacher"});
    }
    // One drop for each oversized size in the loop.
    EXPECT_EQ(server_.stats().dropped, 3u);
    // The largest allowed frame still goes through.
    auto big = logOn("student2", 1001);
    // Exactly 16 * 1024 * 1024 = 16777216 bytes, one byte under the first rejected size, must be
    // relayed whole; the 20-second wait allows for the transfer.
    const Bytes payload(16u * 1024 * 1024, 0x5A);
    ASSERT_TRUE(big->sendFrame(kPlainRelayId, payload));
    auto relayed = bystander->waitFor(kPlainRelayId, std::chrono::seconds(20));
    ASSERT_TRUE(relayed);
    EXPECT_EQ(relayed->payload.size(), payload.size());
}

TEST_F(RobustnessTest, ClientVanishingMidFrameIsCleanedUp) {
    auto stays = logOn("teacher", 1001);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // The header announces 1000 payload bytes and no case sends them all, so every close leaves
    // the server in the middle of a frame.
    TCommand header(kPlainRelayId, 102, 1001, 1000);
    Bytes headerBytes;
    VCTools::writeCommandMD(headerBytes, header);
    Bytes partPayload = headerBytes;
    // The header followed by 10 of the 1000 announced bytes.
    partPayload.resize(partPayload.size() + 10, 0x11);
    const Case cases[] = {
        {"inside the header", Bytes(headerBytes.begin(), headerBytes.begin() + 9)},
        {"after the header", headerBytes},
        {"inside the payload", partPayload},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto leaving = logOn("student1", 1001);
        ASSERT_TRUE(leaving->sendBytes(c.bytes));
        leaving->close();
        // The control answer lists name:uid:room for each user, and the disconnect is handled
        // asynchronously, hence the polling.
        ASSERT_TRUE(eventually([&] { return server_.control("users") == "users teacher:101:1001"; }));
        EXPECT_EQ(roomMembers(*stays), std::vector<std::string>{"teacher"});
    }
    // After three cut-off clients, only the teacher is counted as active.
    EXPECT_EQ(server_.stats().active, 1u);
}

TEST_F(RobustnessTest, ClientLeavingDuringTheOpeningIsCleanedUp) {
    // Cut points around the field borders of the 142-byte opening: nothing sent, inside and at the
    // end of the version (31, 32), one byte into the selector (33), at its end (36), one byte into
    // the log-on (37), mid log-on, and one byte short of complete (141).
    const std::size_t cutAt[] = {0, 1, 31, 32, 33, 36, 37, 100, 141};
    for (std::size_t n : cutAt) {
        SCOPED_TRACE(n);
        RawClient raw;
        ASSERT_TRUE(raw.connect("127.0.0.1", server_.port()));
        // The opening of a real client, cut after n bytes: version (32), selector (4), log-on (106).
        Bytes opening;
        VCTools::writeFixedStringMD(opening, "8.0", 10);
        VCTools::writeFixedStringMD(opening, "Mar-01-2015", 20);
        VCTools::writeBEIntMD(opening, 250);
        TSimpleLogin login;
        login.Username = login.Password = "student1";
        login.writeToMD(opening);
        // If the log-on record changed size, the cut points would no longer fall on the borders
        // they are meant to test.
        ASSERT_EQ(opening.size(), 142u);
        ASSERT_TRUE(raw.sendBytes(std::span<const std::uint8_t>(opening).first(n)));
        raw.close();
        // Reaching 0 active clients shows the half-open connection was released, whatever stage it
        // had reached.
        ASSERT_TRUE(eventually([&] { return server_.stats().active == 0; }));
    }
    // No user is left registered, so the answer carries no names.
    EXPECT_EQ(server_.control("users"), "users");
}

TEST_F(RobustnessTest, GarbageNeverTakesTheServerDown) {
    // A fixed seed makes a failing run replay the same bytes.
    std::mt19937 rng(20150301);
    auto randomBytes = [&](std::size_t n) {
        Bytes b(n);
        for (auto& x : b) x = static_cast<std::uint8_t>(rng());
        return b;
    };
    // Before the log-on: any bytes at all.
    for (int i = 0; i < 40; ++i) {
        RawClient raw;
        ASSERT_TRUE(raw.connect("127.0.0.1", server_.port()));
        // Sends 1 to 2000 bytes; the send result is ignored because the server may already have
        // closed the connection.
        raw.sendBytes(randomBytes(1 + rng() % 2000));
        // Every other connection waits briefly for the server's close, so half the clients
        // disconnect only after the server has reacted.
        if (i % 2 == 0) raw.waitClosed(std::chrono::milliseconds(50));
    }
    // After the log-on: well-framed commands with random ids and payloads, then raw noise.
    auto watcher = logOn("teacher", 1001);
    auto noisy = logOn("student1", 1001);
    for (int i = 0; i < 400; ++i) {
        // Ids 0 to 199 with payloads of 0 to 63 bytes, correctly framed, so the server parses each
        // one and must cope with any command it meets.
        const auto id = static_cast<std::uint16_t>(rng() % 200);
        noisy->sendFrame(id, randomBytes(rng() % 64));
    }
    ASSERT_TRUE(noisy->join(1001));  // whatever the noise did, it can come back
    EXPECT_EQ(roomMembers(*noisy), (std::vector<std::string>{"teacher", "student1"}));
    // 5000 unframed bytes after the log-on, then a close; the server must drop this client and
    // keep the watcher.
    noisy->sendBytes(randomBytes(5000));
    noisy->close();
    ASSERT_TRUE(eventually([&] { return server_.stats().active == 1; }));  // only the watcher is left

    // Still serving: a fresh client goes all the way through.
    auto fresh = logOn("student2", 1001);
    EXPECT_EQ(roomMembers(*fresh), (std::vector<std::string>{"teacher", "student2"}));
}

class SlowReaderTest : public ServerFixture {
protected:
    // A queue limit of 256 * 1024 bytes, the size of four of the 64 KiB chunks sent below.
    static ServerOptions smallBacklog() {
        ServerOptions o;
        o.maxQueuedBytes = 256 * 1024;
        return o;
    }
    SlowReaderTest() : ServerFixture(smallBacklog()) {}
};

TEST_F(SlowReaderTest, ClientThatStopsReadingIsDroppedWithoutHoldingUpOthers) {
    auto silent = logOn("student1", 1001);
    const int tiny = 4096;
    ::setsockopt(silent->fd(), SOL_SOCKET, SO_RCVBUF, &tiny, sizeof tiny);
    auto talker = logOn("teacher", 1001);
    auto listener = logOn("student2", 1001);

    // Far more than the socket buffers and the backlog limit together can hold.
    const Bytes chunk(64 * 1024, 0x42);
    int sent = 0;
    // Stops as soon as the server reports a drop, after at most 400 chunks (25 MiB).
    for (; sent < 400 && server_.stats().dropped == 0; ++sent) {
        ASSERT_TRUE(talker->sendFrame(kPlainRelayId, chunk));
        // The listener keeps up, so only the silent client falls behind.
        ASSERT_TRUE(listener->waitFor(kPlainRelayId)) << sent;
    }
    // Exactly one drop: the silent client, not the listener that kept reading.
    ASSERT_TRUE(eventually([&] { return server_.stats().dropped == 1; }));
    // student1 is gone, while the talker and the listener keep their places.
    EXPECT_EQ(server_.control("users"), "users teacher:101:1001 student2:103:1001");
    // The talker is served as before.
    ASSERT_TRUE(talker->sendFrame(cmd::HostAccountType));
    EXPECT_TRUE(talker->waitFor(cmd::HostAccountType));
}

class TimeoutTest : public ServerFixture {
protected:
    static ServerOptions shortTimeouts() {
        ServerOptions o;
        // Long enough for a log-on on a busy machine, short enough for a quick test.
        o.handshakeTimeout = std::chrono::milliseconds(1000);
        // The idle timeout is shorter than the handshake timeout, so a logged-on client that sends
        // nothing is closed after about half a second.
        o.idleTimeout = std::chrono::milliseconds(500);
        return o;
    }
    TimeoutTest() : ServerFixture(shortTimeouts()) {}
};

TEST_F(TimeoutTest, SilentConnectionsAreDropped) {
    // Sends nothing at all, so only the handshake timeout can close it.
    RawClient mute;
    ASSERT_TRUE(mute.connect("127.0.0.1", server_.port()));
    RawClient halfway;
    ASSERT_TRUE(halfway.connect("127.0.0.1", server_.port()));
    // Stops after the version, so the handshake never completes.
    ASSERT_TRUE(halfway.sendVersion());
    // Logged on and then silent, which the idle timeout covers.
    auto idle = logOn("teacher");
    EXPECT_TRUE(mute.waitClosed());
    EXPECT_TRUE(halfway.waitClosed());
    EXPECT_TRUE(idle->waitClosed());
    // All three closes are counted as drops.
    EXPECT_EQ(server_.stats().dropped, 3u);
}

}  // namespace
}  // namespace veltrin::server::test

/*
 * Tests TcpStreamPair on loopback. A direct connection to the in-test echo server must carry bytes
 * both ways, leave the socket options the class promises set in the kernel, and end its input
 * after shutdown or a receive timeout. Every failed open, whether direct or through a proxy, must
 * return false, leave the pair closed and give a reason.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>

#include "platform/net/TcpStreamPair.h"
#include "platform_test_support.h"

namespace veltrin::test {
namespace {

TEST(TcpStreamPair, ConnectsDirectlyAndCarriesBytesBothWays) {
    EchoServer echo;
    TcpStreamPair pair("127.0.0.1", echo.port());
    ASSERT_TRUE(pair.open(4000)) << pair.errorText();
    ASSERT_TRUE(pair.isOpen());
    ASSERT_GE(pair.nativeSocket(), 0);

    // setNoDelay reports 0 on success, and the option is then read back from the kernel rather
    // than taken on trust.
    EXPECT_EQ(pair.setNoDelay(), 0);
    int noDelay = 0;
    socklen_t len = sizeof noDelay;
    ::getsockopt(pair.nativeSocket(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &len);
    EXPECT_NE(noDelay, 0);

    // A vanished peer is noticed by the kernel: idle probes and a limit on unacknowledged data.
    auto option = [&](int level, int name) {
        int value = 0;
        socklen_t size = sizeof value;
        ::getsockopt(pair.nativeSocket(), level, name, &value, &size);
        return value;
    };
    // Each keepalive value is compared with the class's own constants, so changing those constants
    // keeps the test in step.
    EXPECT_NE(option(SOL_SOCKET, SO_KEEPALIVE), 0);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), TcpStreamPair::kKeepAliveIdleSeconds);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), TcpStreamPair::kKeepAliveIntervalSeconds);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), TcpStreamPair::kKeepAliveProbes);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_USER_TIMEOUT), static_cast<int>(TcpStreamPair::kUnacknowledgedLimitMs));

    const std::string text = "ping";
    ASSERT_TRUE(pair.output().writeAll(text.data(), text.size()));
    std::string back(text.size(), '\0');
    ASSERT_EQ(pair.input().readFully(back.data(), back.size()), text.size());
    EXPECT_EQ(back, text);

    // Shutting down ends the stream for the reader.
    pair.shutdown();
    char c;
    // After shutdown, readSome returns 0 bytes, as at the end of a stream, and the input stops
    // being readable.
    EXPECT_EQ(pair.input().readSome(&c, 1), 0u);
    EXPECT_FALSE(pair.input().readable());
}

TEST(TcpStreamPair, AReceiveTimeoutEndsAWaitForAPeerThatSaysNothing) {
    EchoServer echo;
    TcpStreamPair pair("127.0.0.1", echo.port());
    ASSERT_TRUE(pair.open(4000)) << pair.errorText();
    // The echo server only answers what it is sent, so this read blocks until the 50 timeout ends
    // it. It also returns 0 bytes, like an orderly end, but the status is Error, which tells the
    // two apart.
    ASSERT_EQ(pair.setReceiveTimeout(50), 0);
    char c;
    EXPECT_EQ(pair.input().readSome(&c, 1), 0u);
    EXPECT_EQ(pair.input().status(), StreamStatus::Error);
}

TEST(TcpStreamPair, FailsToOpenWithAReason) {
    SilentListener silent;
    const struct {
        const char* name;
        std::string host;
        int port;
        SocksProxy proxy;
    } cases[] = {
        {"nobody listening", "127.0.0.1", closedPort(), {}},
        {"port out of range", "127.0.0.1", 70000, {}},
        {"unknown host", "no-such-host.invalid", 80, {}},
        {"proxy not listening", "127.0.0.1", 80, {5, "127.0.0.1", closedPort(), "", ""}},
        {"SOCKS 4 proxy that never answers", "127.0.0.1", 80, {4, "127.0.0.1", silent.port(), "", ""}},
        {"SOCKS 5 proxy that never answers", "127.0.0.1", 80, {5, "127.0.0.1", silent.port(), "", ""}},
    };
    for (const auto& c : cases) {
        TcpStreamPair pair(c.host, c.port);
        pair.setProxy(c.proxy);
        // The short limit of 200 bounds how long the cases that wait on a silent proxy take.
        EXPECT_FALSE(pair.open(200)) << c.name;
        EXPECT_FALSE(pair.isOpen()) << c.name;
        EXPECT_FALSE(pair.errorText().empty()) << c.name;
    }
}

}  // namespace
}  // namespace veltrin::test

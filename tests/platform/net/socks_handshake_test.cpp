// The SOCKS handshake against a scripted proxy: what the client asks, and how it takes every kind
// of reply a broken or hostile proxy can give.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/net/SocksHandshake.h"

namespace veltrin::test {
namespace {

// Serves the proxy's replies and keeps what the client sent. A read past the replies fails, as a
// proxy that closes does.
class ScriptedProxy final : public SocksLink {
public:
    explicit ScriptedProxy(std::vector<std::uint8_t> replies) : replies_(std::move(replies)) {}

    // Sending never fails, and every byte is appended in order, so a test can compare the client's
    // whole side of the conversation byte for byte.
    bool send(const std::uint8_t* data, std::size_t size) override {
        sent.insert(sent.end(), data, data + size);
        return true;
    }
    bool receive(std::uint8_t* data, std::size_t size) override {
        // read never exceeds replies_.size(), so this subtraction cannot wrap. A request for more
        // than is left consumes the rest and fails, as a proxy closing in the middle of a reply
        // would.
        if (size > replies_.size() - read) {
            read = replies_.size();
            return false;
        }
        std::memcpy(data, replies_.data() + read, size);
        read += size;
        return true;
    }

    std::vector<std::uint8_t> sent;
    // This counts how many reply bytes the client has consumed. The granted cases check that it
    // equals the reply's length, which proves the handshake stopped at the end of the reply.
    std::size_t read = 0;

private:
    std::vector<std::uint8_t> replies_;
};

using Reply = std::vector<std::uint8_t>;

// This joins the replies of consecutive handshake stages into one script, in the order the client
// reads them.
Reply concat(std::initializer_list<Reply> parts) {
    Reply all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(SocksHandshake, SendsTheRequestsOfBothVersions) {
    // A SOCKS 4 reply is 8 bytes, and the second byte, 90, grants the request.
    ScriptedProxy v4({0, 90, 0, 0, 0, 0, 0, 0});
    std::string error;
    ASSERT_TRUE(socks4Handshake(v4, "127.0.0.1", 2001, {4, "proxy", 1080, "u", ""}, error)) << error;
    // The expected request is version 4, command 1 (connect), then port 2001 big-endian as 0x07
    // 0xd1 (7*256 + 209 = 2001), then the four address bytes, then the user id "u" with its
    // terminating zero. SOCKS 4 carries no password.
    EXPECT_EQ(v4.sent, (Reply{4, 1, 0x07, 0xd1, 127, 0, 0, 1, 'u', 0}));

    // The script has three stages: the method choice 2 (user name and password), the
    // authentication status 1,0 (success), and a connect reply with an IPv4 bound address and
    // port.
    ScriptedProxy v5(concat({{5, 2}, {1, 0}, {5, 0, 0, 1, 10, 0, 0, 1, 0x1f, 0x90}}));
    ASSERT_TRUE(socks5Handshake(v5, "classroom.example", 2001, {5, "proxy", 1080, "teacher", "secret"}, error))
        << error;
    const std::string name = "classroom.example";
    // The expected bytes are a greeting offering methods 0 and 2, then length-prefixed user and
    // password after subnegotiation version 1, then a connect request with address type 3 and the
    // name length 17 ("classroom.example"). The end() - 1 drops each literal's terminating zero.
    Reply request = concat({{5, 2, 0, 2}, {1, 7}, Reply(std::begin("teacher"), std::end("teacher") - 1), {6},
                            Reply(std::begin("secret"), std::end("secret") - 1), {5, 1, 0, 3, 17}});
    request.insert(request.end(), name.begin(), name.end());
    request.insert(request.end(), {0x07, 0xd1});
    EXPECT_EQ(v5.sent, request);
}

TEST(SocksHandshake, TakesEveryReplyForWhatItIsAndReadsNoFurther) {
    const Reply noAuth{5, 0};
    // The length byte is 255, followed by 255 name bytes and the 2 port bytes: the longest bound
    // name a one-byte length allows.
    Reply longName{5, 0, 0, 3, 255};
    longName.insert(longName.end(), 255 + 2, 'n');
    // Address type 4 is followed by 16 address bytes and 2 port bytes, which makes 18.
    Reply ipv6{5, 0, 0, 4};
    ipv6.insert(ipv6.end(), 18, 0);
    const struct {
        const char* what;
        int version;
        std::string user;
        Reply replies;
        bool granted;
        std::string error;  // a part of the reason given
    } cases[] = {
        {"SOCKS 4 granted", 4, "", {0, 90, 0, 0, 0, 0, 0, 0}, true, ""},
        {"SOCKS 4 refused", 4, "", {0, 91, 0, 0, 0, 0, 0, 0}, false, "refused the connection (code 91)"},
        {"SOCKS 4 short reply", 4, "", {0, 90, 0, 0, 0}, false, "did not answer"},
        {"SOCKS 4 no reply", 4, "", {}, false, "did not answer"},
        {"method choice of another version", 5, "", {4, 0}, false, "did not answer"},
        {"closes after the greeting", 5, "", noAuth, false, "did not answer the connect request"},
        {"no usable method", 5, "", {5, 0xff}, false, "no usable authentication method"},
        {"password asked without a user", 5, "", {5, 2}, false, "no usable authentication method"},
        {"password refused", 5, "teacher", {5, 2, 1, 1}, false, "refused the user name or password"},
        {"closes in the authentication", 5, "teacher", {5, 2, 1}, false, "did not answer the authentication"},
        {"connect reply of another version", 5, "", concat({noAuth, {4, 0, 0, 1, 0, 0, 0, 0, 0, 0}}), false,
         "did not answer the connect request"},
        {"connect refused", 5, "", concat({noAuth, {5, 2, 0, 1, 0, 0, 0, 0, 0, 0}}), false,
         "refused the connection (code 2)"},
        {"unknown address type", 5, "", concat({noAuth, {5, 0, 0, 9, 0, 0, 0, 0, 0, 0}}), false,
         "unknown address type"},
        {"bound address cut short", 5, "", concat({noAuth, {5, 0, 0, 1, 10, 0}}), false, "answer ended early"},
        {"IPv6 bound address", 5, "", concat({noAuth, ipv6}), true, ""},
        {"longest bound host name", 5, "", concat({noAuth, longName}), true, ""},
        {"no bound host-name length", 5, "", concat({noAuth, {5, 0, 0, 3}}), false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // After a whole reply, a byte that belongs to the relayed connection and must stay unread.
        Reply replies = c.replies;
        // The extra 0xee byte is checked at the granted branch: read must still equal the unpadded
        // length.
        if (c.granted) replies.push_back(0xee);
        ScriptedProxy proxy(replies);
        // A password is given only together with a user. In the "password asked without a user"
        // case the client therefore has no credentials for method 2.
        const SocksProxy settings{c.version, "proxy", 1080, c.user, c.user.empty() ? "" : "secret"};
        std::string error;
        const bool granted = c.version == 4 ? socks4Handshake(proxy, "127.0.0.1", 2001, settings, error)
                                            : socks5Handshake(proxy, "127.0.0.1", 2001, settings, error);
        EXPECT_EQ(granted, c.granted);
        if (c.granted) {
            EXPECT_EQ(proxy.read, c.replies.size());
            EXPECT_TRUE(error.empty()) << error;
        } else {
            // An empty expected reason is not skipped: it requires the error to stay empty.
            if (c.error.empty()) {
                EXPECT_TRUE(error.empty()) << error;
            } else {
                EXPECT_NE(error.find(c.error), std::string::npos) << error;
            }
        }
    }
}

TEST(SocksHandshake, RefusesWhatItCannotSend) {
    std::string error;
    ScriptedProxy longUser({5, 2});
    // The proxy picks method 2, so the client would go on to send the 256-byte user name, one byte
    // more than its length field can hold.
    EXPECT_FALSE(socks5Handshake(longUser, "127.0.0.1", 2001, {5, "proxy", 1080, std::string(256, 'u'), "p"}, error));
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
    ScriptedProxy longHost({5, 0});
    // With an empty user the greeting offers only method 0, which gives 5,1,0 before the 256-byte
    // host is refused.
    EXPECT_FALSE(socks5Handshake(longHost, std::string(256, 'h'), 2001, {5, "proxy", 1080, "", ""}, error));
    EXPECT_NE(error.find("host name too long"), std::string::npos) << error;
    // Nothing of the request went out: only the greeting.
    EXPECT_EQ(longHost.sent, (Reply{5, 1, 0}));
}

}  // namespace
}  // namespace veltrin::test

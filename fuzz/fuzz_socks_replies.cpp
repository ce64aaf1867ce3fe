// The client's side of a SOCKS 4 and SOCKS 5 handshake against a proxy whose replies are the
// input. Input: one knob byte (version, destination form, with or without a user, link failures),
// then the proxy's bytes. The handshake may only read what it asks for, must never read past its
// own buffers (the sanitizers watch), must say why whenever it fails before the address, and must
// not succeed unless the proxy granted the connection.
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "platform/net/SocksHandshake.h"

using namespace veltrin;

namespace {

class ScriptedProxy final : public SocksLink {
public:
    ScriptedProxy(std::span<const std::uint8_t> replies, int failSendAt)
        : replies_(replies), failSendAt_(failSendAt) {}

    bool send(const std::uint8_t* data, std::size_t size) override {
        fuzz::check(data != nullptr && size >= 3 && size <= 600);
        if (sends_++ == failSendAt_) return false;
        return true;
    }
    bool receive(std::uint8_t* data, std::size_t size) override {
        fuzz::check(size >= 1 && size <= 260);
        if (size > replies_.size() - at_) {
            at_ = replies_.size();  // a proxy that closes after part of its answer
            return false;
        }
        std::memcpy(data, replies_.data() + at_, size);
        at_ += size;
        return true;
    }

    std::size_t consumed() const { return at_; }
    std::span<const std::uint8_t> replies() const { return replies_; }

private:
    std::span<const std::uint8_t> replies_;
    std::size_t at_ = 0;
    int sends_ = 0;
    int failSendAt_;
};

constexpr const char* kHosts[] = {"127.0.0.1", "::1", "classroom.example", "10.1.2.3"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t knobs = data[0];
    const bool v5 = (knobs & 1) != 0;
    std::string host = kHosts[(knobs >> 1) & 3];
    // SOCKS 4 resolves a name itself: only one the hosts file answers, so that no run waits for a
    // name server.
    if (!v5 && host.find(':') != std::string::npos) host = "127.0.0.1";
    if (!v5 && host == "classroom.example") host = "localhost";
    // A name longer than SOCKS 5 can carry.
    if (v5 && (knobs & 0x80) != 0) host = std::string(256, 'h');
    SocksProxy proxy{v5 ? 5 : 4, "127.0.0.1", 1080, "", ""};
    if ((knobs & 0x08) != 0) {
        proxy.user = "teacher";
        proxy.password = "secret";
    }
    if ((knobs & 0x40) != 0) proxy.user = std::string(300, 'u');  // too long for SOCKS 5
    const int failSendAt = (knobs & 0x30) == 0x30 ? (knobs >> 2) % 3 : -1;

    ScriptedProxy link({data + 1, size - 1}, failSendAt);
    std::string error;
    const bool ok = v5 ? socks5Handshake(link, host, 2001, proxy, error) : socks4Handshake(link, host, 2001, proxy, error);
    const auto replies = link.replies();
    if (ok) {
        fuzz::check(error.empty());
        if (v5) {
            fuzz::check(link.consumed() >= 2 + 4 + 2 && replies[0] == 5);
            // The connect reply (after the method choice and any authentication status) granted it.
            const std::size_t head = replies[1] == 2 && !proxy.user.empty() ? 4 : 2;
            fuzz::check(replies[head] == 5 && replies[head + 1] == 0);
        } else {
            fuzz::check(link.consumed() == 8 && replies[1] == 90);
        }
    } else {
        // Only a reply cut off inside a SOCKS 5 host-name address may leave the reason to the caller.
        fuzz::check(!error.empty() || (v5 && link.consumed() == replies.size()));
    }
    return 0;
}

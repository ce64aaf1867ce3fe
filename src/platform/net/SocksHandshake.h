#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace veltrin {

// SOCKS proxy of a connection. version 0 means a direct connection.
struct SocksProxy {
    int version = 0;  // 0 none, 4 SOCKS 4, 5 SOCKS 5
    std::string host;
    int port = 1080;
    std::string user;
    std::string password;

    bool enabled() const { return version == 4 || version == 5; }
    bool operator==(const SocksProxy&) const = default;
};

// The connection to the proxy as the handshake uses it: a request goes out whole, and a reply is
// read in exact amounts. Either answers false once the connection has failed, closed or run out of
// time; the handshake then gives up.
class SocksLink {
public:
    virtual ~SocksLink() = default;
    virtual bool send(const std::uint8_t* data, std::size_t size) = 0;
    virtual bool receive(std::uint8_t* data, std::size_t size) = 0;
};

// Asks the proxy at the other end of `link` to connect to host:port, with the proxy's user name
// (and, for SOCKS 5, password). Answers whether the proxy now relays to that address; otherwise
// `error` says why, or is left empty when the proxy's reply broke off after its address type.
// Every reply from the proxy is read only as far as it announces and never past fixed buffers.
bool socks4Handshake(SocksLink& link, const std::string& host, int port, const SocksProxy& proxy,
                     std::string& error);
bool socks5Handshake(SocksLink& link, const std::string& host, int port, const SocksProxy& proxy,
                     std::string& error);

}  // namespace veltrin

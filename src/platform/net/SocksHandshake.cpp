#include "SocksHandshake.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "wire/Streams.h"

namespace veltrin {
namespace {

void appendPort(Bytes& b, int port) {
    b.push_back(static_cast<std::uint8_t>((port >> 8) & 0xff));
    b.push_back(static_cast<std::uint8_t>(port & 0xff));
}

}  // namespace

bool socks4Handshake(SocksLink& link, const std::string& host, int port, const SocksProxy& proxy,
                     std::string& error) {
    // SOCKS 4 carries an IPv4 address; resolve locally and fall back to the 4a host-name form.
    Bytes req{4, 1};
    appendPort(req, port);
    in_addr v4{};
    bool haveV4 = ::inet_pton(AF_INET, host.c_str(), &v4) == 1;
    if (!haveV4) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0 && list != nullptr) {
            v4 = reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
            haveV4 = true;
        }
        if (list != nullptr) ::freeaddrinfo(list);
    }
    const auto* ip = reinterpret_cast<const std::uint8_t*>(&v4.s_addr);
    if (haveV4)
        req.insert(req.end(), ip, ip + 4);
    else
        req.insert(req.end(), {0, 0, 0, 1});
    req.insert(req.end(), proxy.user.begin(), proxy.user.end());
    req.push_back(0);
    if (!haveV4) {
        req.insert(req.end(), host.begin(), host.end());
        req.push_back(0);
    }
    std::uint8_t reply[8];
    if (!link.send(req.data(), req.size()) || !link.receive(reply, sizeof reply)) {
        error = "SOCKS 4 proxy did not answer";
        return false;
    }
    if (reply[1] != 90) {
        error = "SOCKS 4 proxy refused the connection (code " + std::to_string(reply[1]) + ")";
        return false;
    }
    return true;
}

bool socks5Handshake(SocksLink& link, const std::string& host, int port, const SocksProxy& proxy,
                     std::string& error) {
    const bool withPassword = !proxy.user.empty();
    Bytes hello = withPassword ? Bytes{5, 2, 0, 2} : Bytes{5, 1, 0};
    std::uint8_t choice[2];
    if (!link.send(hello.data(), hello.size()) || !link.receive(choice, 2) || choice[0] != 5) {
        error = "SOCKS 5 proxy did not answer";
        return false;
    }
    if (choice[1] == 2 && withPassword) {
        if (proxy.user.size() > 255 || proxy.password.size() > 255) {
            error = "SOCKS 5 user name or password too long";
            return false;
        }
        Bytes auth{1, static_cast<std::uint8_t>(proxy.user.size())};
        auth.insert(auth.end(), proxy.user.begin(), proxy.user.end());
        auth.push_back(static_cast<std::uint8_t>(proxy.password.size()));
        auth.insert(auth.end(), proxy.password.begin(), proxy.password.end());
        std::uint8_t status[2];
        if (!link.send(auth.data(), auth.size()) || !link.receive(status, 2)) {
            error = "SOCKS 5 proxy did not answer the authentication";
            return false;
        }
        if (status[1] != 0) {
            error = "SOCKS 5 proxy refused the user name or password";
            return false;
        }
    } else if (choice[1] != 0) {
        error = "SOCKS 5 proxy offers no usable authentication method";
        return false;
    }

    Bytes req{5, 1, 0};
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        req.push_back(1);
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v4.s_addr);
        req.insert(req.end(), p, p + 4);
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        req.push_back(4);
        req.insert(req.end(), v6.s6_addr, v6.s6_addr + 16);
    } else {
        if (host.size() > 255) {
            error = "host name too long for SOCKS 5";
            return false;
        }
        req.push_back(3);
        req.push_back(static_cast<std::uint8_t>(host.size()));
        req.insert(req.end(), host.begin(), host.end());
    }
    appendPort(req, port);
    std::uint8_t head[4];
    if (!link.send(req.data(), req.size()) || !link.receive(head, 4) || head[0] != 5) {
        error = "SOCKS 5 proxy did not answer the connect request";
        return false;
    }
    if (head[1] != 0) {
        error = "SOCKS 5 proxy refused the connection (code " + std::to_string(head[1]) + ")";
        return false;
    }
    std::size_t rest = 2;  // the bound port
    if (head[3] == 1) {
        rest += 4;
    } else if (head[3] == 4) {
        rest += 16;
    } else if (head[3] == 3) {
        std::uint8_t len = 0;
        if (!link.receive(&len, 1)) return false;
        rest += len;
    } else {
        error = "SOCKS 5 proxy answered an unknown address type";
        return false;
    }
    std::uint8_t skip[260];
    if (!link.receive(skip, rest)) {
        error = "SOCKS 5 proxy answer ended early";
        return false;
    }
    return true;
}

}  // namespace veltrin

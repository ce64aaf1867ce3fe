/*
 * Serves a fixed set of pages over HTTP on a loopback port chosen by the kernel, from one
 * background thread. The constructor binds and listens, reads the assigned port back, and only
 * then starts serve(), so the thread always sees a ready listener. serve() handles one connection
 * at a time. It logs each request's path into requests_ under mutex_, and the test thread reads
 * that log through requests() and count(). The destructor raises stopping_, which serve() notices
 * within one 50 ms poll, and closes the listener only after the join.
 */
#include "tests/support/PageServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace veltrin::testing {

PageServer::PageServer(std::map<std::string, std::string> pages) : pages_(std::move(pages)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads the real number back into
    // port_.
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

PageServer::~PageServer() {
    // serve() checks the flag between polls, so the join can also wait for a request in progress,
    // up to about 2 s for each silent read.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::vector<std::string> PageServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int PageServer::count(const std::string& path) const {
    std::lock_guard lock(mutex_);
    // Matches whole logged paths, query included: a request for "/a?x=1" does not count towards
    // "/a".
    return static_cast<int>(std::count(requests_.begin(), requests_.end(), path));
}

void PageServer::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) continue;
        // The request line and headers; a page request has no body.
        std::string request;
        char buffer[4096];
        // Reads until the blank line that ends the headers, or until 64 KiB have arrived,
        // whichever comes first.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd readable{connection, POLLIN, 0};
            // A client that stays silent for 2 s ends the reading, and whatever arrived so far is
            // parsed.
            if (::poll(&readable, 1, 2000) <= 0) break;
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t pathStart = request.find(' ');
        // For "GET /a?b=1 HTTP/1.1" the first space follows the method and the second ends the
        // path, which gives "/a?b=1". If either space is missing, the 400 reply stands and nothing
        // is logged.
        const std::size_t pathEnd = pathStart == std::string::npos ? pathStart : request.find(' ', pathStart + 1);
        std::string response = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        if (pathEnd != std::string::npos) {
            const std::string path = request.substr(pathStart + 1, pathEnd - pathStart - 1);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(path);
            }
            // The query is dropped only for the lookup: "/a?b=1" finds the page "/a". With no '?',
            // find gives npos and substr keeps the whole path.
            const auto page = pages_.find(path.substr(0, path.find('?')));
            if (page == pages_.end()) {
                response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                response = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                           "Content-Length: " + std::to_string(page->second.size()) + "\r\nConnection: close\r\n\r\n" +
                           page->second;
            }
        }
        for (std::size_t sent = 0; sent < response.size();) {
            // MSG_NOSIGNAL keeps a client that has already closed from raising SIGPIPE in the test
            // process. Partial sends continue from `sent`.
            const ssize_t n = ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        ::close(connection);
    }
}

}  // namespace veltrin::testing

#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veltrin::testing {

// A loopback web server for the guided browser's tests: it serves fixed pages by path (404
// otherwise, with no body) and logs every requested path, query included, in order. One thread,
// one request per connection.
class PageServer {
public:
    explicit PageServer(std::map<std::string, std::string> pages);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::vector<std::string> requests() const;
    int count(const std::string& path) const;

private:
    void serve();

    std::map<std::string, std::string> pages_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace veltrin::testing

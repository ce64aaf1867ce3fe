// 64 MiB up and down through the reference server's file channel (in process, on loopback) beside
// a plain loopback copy of the same file (send from disk, write to disk), in one run. Prints the
// median of three runs of each, the file channel's throughput as a share of the plain copy's, and
// the resident set while downloading (flat: the file streams to disk).
//
//   build/bench/veltrin_bench_transfer [MiB]

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "bench/BenchRss.h"
#include "library/FileDownloader.h"
#include "library/FileUploader.h"
#include "tests/server/InProcessServer.h"
#include "tests/server/RawClient.h"

using namespace veltrin;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Sorts a copy and takes the element at size/2, which with the three runs here is the middle one.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The baseline: the file read and sent over a loopback TCP connection, received and written.
double plainCopy(const fs::path& from, const fs::path& to) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 1);
    // The zeroed address leaves the port at 0, so bind took a free loopback port; getsockname
    // reads it back into addr for connect.
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // The clock starts before the receiver thread exists, so thread start, accept and connect all
    // count towards the baseline.
    const auto start = Clock::now();
    std::thread receiver([&] {
        const int fd = ::accept(listener, nullptr, nullptr);
        // The receiver fsyncs before closing, so the baseline's time includes flushing the written
        // file to disk.
        const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char> buf(256 * 1024);
        for (ssize_t n; (n = ::recv(fd, buf.data(), buf.size(), 0)) > 0;) {
            if (::write(out, buf.data(), static_cast<std::size_t>(n)) != n) break;
        }
        ::fsync(out);
        ::close(out);
        ::close(fd);
    });
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    const int in = ::open(from.c_str(), O_RDONLY);
    std::vector<char> buf(256 * 1024);
    for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;) {
        // MSG_NOSIGNAL makes a send on a closed connection fail with an error instead of raising
        // SIGPIPE. A short or failed send ends the loop.
        if (::send(s, buf.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
    }
    ::close(in);
    ::shutdown(s, SHUT_WR);
    // The shutdown above gives the receiver end of file (recv returns 0), which ends its loop.
    // Joining before the clock stops counts its fsync.
    receiver.join();
    ::close(s);
    ::close(listener);
    return seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    // Size in MiB comes from the first argument, 64 otherwise. Everything goes under a temp folder
    // named with the process id, so runs side by side do not collide.
    const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const fs::path dir = fs::temp_directory_path() / ("veltrin-transfer-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "store");
    fs::create_directories(dir / "down");
    const fs::path source = dir / "big.bin";
    {
        std::ofstream out(source, std::ios::binary);
        std::vector<char> block(1 << 20);
        // One 1 MiB block of byte values i × 31, wrapping at 256, written `mib` times.
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
        for (std::size_t i = 0; i < mib; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }

    server::ServerOptions options;
    options.libraryDir = (dir / "store").string();
    // The upload limit is one MiB above the file: for 64 MiB it is 65 << 20 = 68157440 bytes.
    options.maxUpload = (mib + 1) << 20;
    server::test::InProcessServer server(server::demoConfig(), options);
    testkit::RawClient teacher;
    if (teacher.open("127.0.0.1", server.port(), "teacher", "teacher") != 0 || !teacher.join(1001)) {
        std::fprintf(stderr, "cannot join the demo room\n");
        return 1;
    }

    std::vector<double> up, down, plain;
    long rssBefore = 0, rssPeak = 0;
    for (int run = 0; run < 3; ++run) {
        auto start = Clock::now();
        FileUploader uploader("127.0.0.1", server.port());
        // The uploader is made inside the timed span, so its setup counts towards the upload time.
        const int u = uploader.UploadFile(source.string(), "big", "", 1001, 0, 0, 101, "Terry Teacher", true);
        up.push_back(seconds(start));

        FileDownloader downloader("127.0.0.1", server.port());
        rssBefore = bench::currentRssKiB();
        // Resident set is sampled on each progress call, so rssPeak is the largest seen over all
        // three downloads, while rssBefore keeps the last run's value.
        downloader.setProgress([&](std::int64_t, std::int64_t) { rssPeak = std::max(rssPeak, bench::currentRssKiB()); });
        std::string saved;
        start = Clock::now();
        const int d = downloader.DownloadFile("big.bin", (dir / "down").string(), 101, 1001, &saved);
        down.push_back(seconds(start));
        if (u != 0 || d != 0) std::fprintf(stderr, "upload %d, download %d\n", u, d);
        // The downloaded copy is removed after each run so the next download does not find it in
        // place.
        fs::remove(saved);

        plain.push_back(plainCopy(source, dir / "plain.bin"));
    }
    // The same bytes move in each case, so the throughput share is the inverse of the time ratio:
    // a plain copy of 0.5 s against an upload of 1.0 s prints 50%.
    const double base = median(plain);
    std::printf("%zu MiB: plain loopback copy %.3f s; upload %.3f s (%.0f%% of its throughput); download %.3f s "
                "(%.0f%%)\n",
                mib, base, median(up), 100.0 * base / median(up), median(down), 100.0 * base / median(down));
    std::printf("resident set while downloading: %.1f MiB before, %.1f MiB at most\n", rssBefore / 1024.0,
                rssPeak / 1024.0);
    fs::remove_all(dir);
    return 0;
}

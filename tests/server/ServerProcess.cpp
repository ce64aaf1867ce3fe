/*
 * Spawns the server executable with piped stdin, stdout and stderr, and before start returns,
 * reads its stdout lines for listening addresses, the HTTP address and "ready". After startup,
 * stdout carries the one-line answers to control commands written on stdin, mixed with unsolicited
 * "recorded " notices; control and waitForNotice keep the lines they do not return in notices_. A
 * separate thread reads stderr, sorts "recv" trace lines from other diagnostics under mutex_ and
 * wakes waiters through changed_. The destructor closes stdin to stop the server, falls back to
 * SIGKILL, joins the stderr thread and deletes any temporary rooms file.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

// posix_spawn is given environ, so the child sees the same environment as the test process.
extern char** environ;

namespace veltrin::testkit {

namespace {

using Clock = std::chrono::steady_clock;

// A past deadline gives 0, so poll returns at once; a negative poll timeout would mean waiting
// forever.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Only lines of the form "recv UID CMD SIZE" are accepted, for example "recv 101 200 7" gives uid
// 101, command 200 and size 7. Any other line, or a recv line with non-numeric fields, gives
// nullopt and is kept in other_; extra trailing words are ignored.
std::optional<TraceEntry> parseTrace(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    TraceEntry e;
    if (!(in >> word) || word != "recv" || !(in >> e.uid >> e.command >> e.size)) return std::nullopt;
    return e;
}

}  // namespace

ServerProcess::ServerProcess() : ServerProcess(Options{}) {}

ServerProcess::ServerProcess(Options options) : options_(std::move(options)) {
    // An empty binary falls back to defaultBinary.
    if (options_.binary.empty()) options_.binary = defaultBinary();
}

// The environment variable, when set, overrides the path compiled in as VELTRIN_SERVER_BINARY.
std::string ServerProcess::defaultBinary() {
    if (const char* env = std::getenv("VELTRIN_SERVER_BINARY")) return env;
    return VELTRIN_SERVER_BINARY;
}

// Steps: close stdin and wait up to 5 s, kill and wait again if needed, then close the remaining
// descriptors, join the stderr thread and delete the rooms file.
ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        if (stdinFd_ >= 0) {
            // Closing stdin ends the control channel, which stops the server.
            ::close(stdinFd_);
            stdinFd_ = -1;
        }
        // waitExit gives -1 both on timeout and on death by signal; pid_ is still positive only in
        // the timeout case, so SIGKILL is sent only then.
        if (waitExit(std::chrono::seconds(5)) == -1 && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitExit(std::chrono::seconds(5));
        }
    }
    if (stdinFd_ >= 0) ::close(stdinFd_);
    if (stdoutFd_ >= 0) ::close(stdoutFd_);
    // The stderr thread sees EOF only when every write end of the stderr pipe is closed, so this
    // join waits for the child's exit.
    if (stderrThread_.joinable()) stderrThread_.join();
    if (!roomsPath_.empty()) std::remove(roomsPath_.c_str());
}

bool ServerProcess::start(std::chrono::milliseconds timeout) {
    std::vector<std::string> args{options_.binary};
    for (int i = 0; i < options_.listenPorts; ++i) {
        args.push_back("--listen");
        // Port 0 lets the system pick a free port; the real ports are learned from the "listening"
        // lines below.
        args.push_back("127.0.0.1:0");
    }
    if (options_.trace) args.push_back("--trace");
    if (!options_.roomsText.empty()) {
        // mkstemp replaces the XXXXXX in path in place, so path then names the created file.
        char path[] = "/tmp/veltrin-rooms-XXXXXX";
        const int fd = ::mkstemp(path);
        // The comma expression stores the message in error_ and returns false.
        if (fd < 0) return error_ = "cannot create the rooms file", false;
        const bool written = ::write(fd, options_.roomsText.data(), options_.roomsText.size()) ==
                             static_cast<ssize_t>(options_.roomsText.size());
        ::close(fd);
        // roomsPath_ is set even when the write fails, so the destructor still deletes the file.
        roomsPath_ = path;
        if (!written) return error_ = "cannot write the rooms file", false;
        args.push_back("--rooms");
        args.push_back(roomsPath_);
    }
    args.insert(args.end(), options_.extraArgs.begin(), options_.extraArgs.end());

    int in[2], out[2], err[2];
    // With O_CLOEXEC, the parent's pipe ends do not survive exec in the child; the dup2 actions
    // create new standard descriptors without the flag, so the child keeps only those three.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return error_ = "pipe failed", false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv;
    // argv points into the strings in args, so args must outlive the posix_spawn call.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid_, options_.binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The child's ends were closed in the parent above, so reads on stdout and stderr reach EOF
    // once the child exits.
    stdinFd_ = in[1];
    stdoutFd_ = out[0];
    // The thread starts even when the spawn failed; it then sees EOF at once, so the destructor's
    // join still returns.
    stderrThread_ = std::thread([this, fd = err[0]] { stderrLoop(fd); });
    if (rc != 0) {
        pid_ = -1;
        return error_ = "cannot start " + options_.binary, false;
    }

    // One deadline covers all startup lines, so timeout limits the whole startup, not each line.
    const auto deadline = Clock::now() + timeout;
    while (true) {
        auto line = readStdoutLine(deadline);
        if (!line) return error_ = "no \"ready\" from the server", false;
        if (*line == "ready") return true;
        if (line->rfind("listening ", 0) == 0) {
            listening_.push_back(line->substr(10));
            const auto colon = line->rfind(':');
            ports_.push_back(static_cast<std::uint16_t>(std::stoi(line->substr(colon + 1))));
        } else if (line->rfind("http ", 0) == 0) {
            httpAddress_ = line->substr(5);
        }
    }
}

// A notice is any line that starts with "recorded ".
bool ServerProcess::isNotice(const std::string& line) { return line.rfind("recorded ", 0) == 0; }

// notices_ is searched first, so a notice read during an earlier control call is found; the first
// line that matches the prefix is removed and returned. Every line read while waiting is appended
// to notices_, whatever it is.
std::optional<std::string> ServerProcess::waitForNotice(const std::string& prefix, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        for (auto it = notices_.begin(); it != notices_.end(); ++it) {
            if (it->rfind(prefix, 0) != 0) continue;
            std::string line = *it;
            notices_.erase(it);
            return line;
        }
        auto line = readStdoutLine(deadline);
        if (!line) return std::nullopt;
        notices_.push_back(*line);
    }
}

// Complete buffered lines are returned before anything more is read, so one read that holds
// several lines serves several calls; a partial line stays in stdoutBuffer_ until its newline
// arrives. EOF, a read error or the deadline gives nullopt.
std::optional<std::string> ServerProcess::readStdoutLine(Clock::time_point deadline) {
    while (true) {
        if (auto nl = stdoutBuffer_.find('\n'); nl != std::string::npos) {
            std::string line = stdoutBuffer_.substr(0, nl);
            stdoutBuffer_.erase(0, nl + 1);
            return line;
        }
        if (stdoutFd_ < 0) return std::nullopt;
        pollfd p{stdoutFd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, remainingMs(deadline));
        // On EINTR, poll is retried with the remaining time recomputed from the same deadline.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char buf[4096];
        const ssize_t n = ::read(stdoutFd_, buf, sizeof buf);
        if (n <= 0) return std::nullopt;
        stdoutBuffer_.append(buf, static_cast<std::size_t>(n));
    }
}

// The first non-notice line read within the timeout is returned as the answer, and notices read
// before it are queued; lines already in notices_ are not checked.
std::optional<std::string> ServerProcess::control(const std::string& line, std::chrono::milliseconds timeout) {
    if (stdinFd_ < 0) return std::nullopt;
    const std::string text = line + "\n";
    if (::write(stdinFd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return std::nullopt;
    const auto deadline = Clock::now() + timeout;
    while (true) {
        auto answer = readStdoutLine(deadline);
        if (!answer || !isNotice(*answer)) return answer;
        notices_.push_back(*answer);
    }
}

// This loop runs on stderrThread_ until EOF or a read error. Each complete line is sorted under
// the lock, and waiters are woken once per chunk read; text after the last newline is not recorded
// when the stream ends.
void ServerProcess::stderrLoop(int fd) {
    std::string pending;
    char buf[4096];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            std::lock_guard lock(mutex_);
            if (auto e = parseTrace(line)) {
                trace_.push_back(*e);
            } else {
                other_.push_back(line);
            }
        }
        changed_.notify_all();
    }
    ::close(fd);
}

// A copy is returned, so callers can iterate over it without holding the lock.
std::vector<TraceEntry> ServerProcess::trace() const {
    std::lock_guard lock(mutex_);
    return trace_;
}

// This filters a snapshot from trace(), so entries that arrive later are not included.
std::vector<TraceEntry> ServerProcess::traceOf(std::int32_t uid) const {
    std::vector<TraceEntry> out;
    for (const auto& e : trace())
        if (e.uid == uid) out.push_back(e);
    return out;
}

std::vector<std::string> ServerProcess::otherStderr() const {
    std::lock_guard lock(mutex_);
    return other_;
}

// wait_for checks the predicate before it waits, so a line that is already present gives true at
// once; on timeout, the predicate's final value is returned.
bool ServerProcess::waitForStderr(const std::string& fragment, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        for (const auto& l : other_)
            if (l.find(fragment) != std::string::npos) return true;
        return false;
    });
}

bool ServerProcess::waitForTrace(const std::function<bool(const std::vector<TraceEntry>&)>& done,
                                 std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // done runs while mutex_ is held, so it must not call members that lock mutex_ again, such as
    // trace().
    return changed_.wait_for(lock, timeout, [&] { return done(trace_); });
}

bool ServerProcess::waitForCommand(std::int32_t uid, int command, std::chrono::milliseconds timeout) const {
    return waitForTrace(
        [&](const std::vector<TraceEntry>& t) {
            for (const auto& e : t)
                if (e.uid == uid && e.command == command) return true;
            return false;
        },
        timeout);
}

// WNOHANG checks the status without blocking, every 10 ms. The result is the exit code for a
// normal exit and -1 on timeout, on death by signal, on a waitpid error or when no child runs;
// pid_ is cleared only once the child is reaped.
int ServerProcess::waitExit(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    const auto deadline = Clock::now() + timeout;
    while (true) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (r < 0 || Clock::now() >= deadline) return -1;
        // Child exit has no descriptor to wait on; poll the status in short steps.
        ::poll(nullptr, 0, 10);
    }
}

// No signal is sent when no child runs; then, or if the child does not exit in time, the result is
// -1.
int ServerProcess::signalAndWait(int signal, std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    return waitExit(timeout);
}

}  // namespace veltrin::testkit

/*
 * Routes each log line either to a sink set by a test or to the system log, copying it to stderr
 * when wanted. logLine uses notice priority; logDebug uses debug priority and reaches the terminal
 * only with VELTRIN_LOG_DEBUG. The printf-style variants format the text first, then take the same
 * paths.
 */
#include "Log.h"

#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace veltrin {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

LogSink& sink() {
    static LogSink s;
    return s;
}

void writeDefault(std::string_view text, int priority, bool toTerminal) {
    static std::once_flag opened;
    // The system log is opened once, on the first line written without a sink.
    std::call_once(opened, [] { openlog("veltrin", LOG_PID, LOG_USER); });
    syslog(priority, "%.*s", static_cast<int>(text.size()), text.data());
    if (!toTerminal) return;
    // Straight to the descriptor in one write: lines of several threads stay whole, and the stdio
    // stream stderr, which the Speex wrapper lends out while it decodes, is not read here.
    std::string line;
    line.reserve(text.size() + 10);
    line.append("veltrin: ").append(text).push_back('\n');
    for (std::size_t at = 0; at < line.size();) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + at, line.size() - at);
        // A write interrupted by a signal is retried. A partial write continues from where it
        // stopped. Any other failure drops the rest of the line.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

bool terminalWanted() {
    // End-to-end tests read the client's log from stderr, hence the override.
    static const bool toStderr = isatty(STDERR_FILENO) == 1 || std::getenv("VELTRIN_LOG_STDERR") != nullptr;
    return toStderr;
}

bool debugToTerminalWanted() {
    static const bool wanted = std::getenv("VELTRIN_LOG_DEBUG") != nullptr;
    return wanted;
}

// The sink of a test, or nothing.
LogSink currentSink() {
    std::lock_guard lock(sinkMutex());
    // The sink is copied under the lock and called after the lock is released, so a sink may
    // itself log or call setLogSink.
    return sink();
}

template <typename Emit>
void formatThen(const char* format, va_list args, Emit emit) {
    char small[512];
    va_list copy;
    // vsnprintf consumes args, so a copy is kept for a second pass when the text does not fit.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(copy);
        return;
    }
    // A 600-character text, for example, gives n = 600, which is too long for 512 bytes. It is
    // formatted again into 601 bytes and trimmed to 600.
    if (static_cast<std::size_t>(n) < sizeof small) {
        va_end(copy);
        emit(std::string_view(small, static_cast<std::size_t>(n)));
        return;
    }
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    big.resize(static_cast<std::size_t>(n));
    emit(std::string_view(big));
}

}  // namespace

void logLine(std::string_view text) {
    if (LogSink current = currentSink())
        current(text);
    else
        writeDefault(text, LOG_NOTICE, terminalWanted());
}

void logDebug(std::string_view text) {
    if (LogSink current = currentSink())
        current(text);
    else
        writeDefault(text, LOG_DEBUG, debugToTerminalWanted());
}

void logf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatThen(format, args, [](std::string_view text) { logLine(text); });
    va_end(args);
}

void logDebugf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatThen(format, args, [](std::string_view text) { logDebug(text); });
    va_end(args);
}

void setLogSink(LogSink s) {
    std::lock_guard lock(sinkMutex());
    sink() = std::move(s);
}

}  // namespace veltrin

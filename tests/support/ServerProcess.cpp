#include "ServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QThread>

namespace veltrin::testing {

ServerProcess::~ServerProcess() { stop(); }

// VELTRIN_SERVER_PATH is a macro that must be defined when this file is compiled.
QString serverExecutable() { return QStringLiteral(VELTRIN_SERVER_PATH); }

bool ServerProcess::start(int listenCount, const QStringList& extraArgs) {
    QStringList args;
    for (int i = 0; i < listenCount; ++i) args << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
    args << QStringLiteral("--trace") << extraArgs;
    process_.setProgram(serverExecutable());
    process_.setArguments(args);
    process_.start();
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("cannot start ") + serverExecutable();
        return false;
    }
    QByteArray out;
    QElapsedTimer timer;
    timer.start();
    static const QRegularExpression listening(QStringLiteral("^listening [^:]+:(\\d+)$"));
    // The loop ends on "ready", when the child exits, or after 10 s. Each pass waits at most 100
    // ms for new output.
    while (timer.elapsed() < 10000) {
        process_.waitForReadyRead(100);
        out += process_.readAllStandardOutput();
        stderr_ += process_.readAllStandardError();
        if (out.contains("ready")) break;
        if (process_.state() != QProcess::Running) break;
    }
    stdout_ = out;
    for (const QByteArray& line : out.split('\n')) {
        const auto m = listening.match(QString::fromUtf8(line.trimmed()));
        if (m.hasMatch()) ports_.push_back(m.captured(1).toInt());
    }
    // If "ready" is missing or the number of ports differs from listenCount, start() fails, and
    // error_ holds both streams for the test's message.
    if (!out.contains("ready") || static_cast<int>(ports_.size()) != listenCount) {
        error_ = QString::fromUtf8(out + stderr_);
        return false;
    }
    return true;
}

void ServerProcess::stop() {
    // Returns at once when no child runs, so the destructor does nothing after a failed start or
    // an earlier stop().
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    // Closing the write channel gives the server end-of-file on stdin after the quit line.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

void ServerProcess::control(const QString& line) {
    process_.write((line + QLatin1Char('\n')).toUtf8());
    process_.waitForBytesWritten(1000);
}

void ServerProcess::drain() { stderr_ += process_.readAllStandardError(); }

QString ServerProcess::outputLine(const QString& prefix) {
    stdout_ += process_.readAllStandardOutput();
    // Only whole lines: a line still being written could be cut short.
    const qsizetype end = stdout_.lastIndexOf('\n');
    if (end < 0) return {};
    // stdout_ is never trimmed, so this finds the first matching line since start, not the newest
    // one.
    for (const QByteArray& line : stdout_.left(end).split('\n')) {
        const QString text = QString::fromUtf8(line.trimmed());
        if (text.startsWith(prefix)) return text;
    }
    return {};
}

std::vector<ServerProcess::Received> ServerProcess::received() {
    drain();
    std::vector<Received> result;
    // The uid may be negative. Text after the size is allowed because the pattern has no end
    // anchor.
    static const QRegularExpression recv(QStringLiteral("^recv (-?\\d+) (\\d+) (\\d+)"));
    // The whole of stderr_ is parsed again on each call, so the result always holds every trace
    // line since start.
    for (const QByteArray& line : stderr_.split('\n')) {
        const auto m = recv.match(QString::fromUtf8(line.trimmed()));
        if (m.hasMatch()) result.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()});
    }
    return result;
}

std::vector<int> ServerProcess::commandsFrom(int uid) {
    std::vector<int> commands;
    for (const Received& r : received())
        if (r.uid == uid) commands.push_back(r.command);
    return commands;
}

bool ServerProcess::waitForCommandWithoutEvents(int uid, int command, int count, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    // waitForReadyRead waits on the current read channel. The trace arrives on standard error, so
    // that channel is selected for the loop and the caller's channel is restored afterwards.
    const QProcess::ProcessChannel previous = process_.readChannel();
    process_.setReadChannel(QProcess::StandardError);
    bool seen = false;
    while (!seen && timer.elapsed() <= timeout.count()) {
        int n = 0;
        for (const Received& r : received()) n += (r.uid == uid && r.command == command) ? 1 : 0;
        seen = n >= count;
        // Blocks for up to 20 ms on the process alone; no Qt events are dispatched during the
        // wait.
        if (!seen) process_.waitForReadyRead(20);
    }
    process_.setReadChannel(previous);
    return seen;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count()) return false;
        // The condition is checked before the timeout, so a condition that holds on the last pass
        // still counts as success.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

int closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const int port = server.serverPort();
    // After close nothing listens on the port, so connecting to it is refused until something else
    // binds it.
    server.close();
    return port;
}

QString writeTempFile(const QString& content) {
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/veltrin-test-XXXXXX.txt"));
    // Auto-removal is off so the file outlives the QTemporaryFile destroyed at return. The caller
    // gets its path, or an empty string if it could not be opened.
    file.setAutoRemove(false);
    if (!file.open()) return {};
    file.write(content.toUtf8());
    return file.fileName();
}

}  // namespace veltrin::testing

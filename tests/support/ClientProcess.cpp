/*
 * Runs the client executable as a child process, isolated inside its own home_ directory.
 * setSettings writes an ini file under home_, and start points HOME, XDG_CONFIG_HOME,
 * XDG_RUNTIME_DIR and TMPDIR into home_, selects the offscreen Qt platform and applies
 * extraEnvironment_ last, so its entries override these. Standard output and error are merged; log
 * gathers them, and stop, also run by the destructor, terminates the client and then kills it.
 */
#include "ClientProcess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace veltrin::testing {

QString clientExecutable() {
    // Another build of the client (e.g. with sanitizers) in place of the one built beside the tests.
    const QString other = qEnvironmentVariable("VELTRIN_CLIENT");
    return other.isEmpty() ? QStringLiteral(VELTRIN_CLIENT_PATH) : other;
}

ClientProcess::ClientProcess() { process_.setProcessChannelMode(QProcess::MergedChannels); }

ClientProcess::~ClientProcess() { stop(); }

QString ClientProcess::settingsFile() {
    // Creates the folders first, so the returned path can be opened for writing.
    QDir(home_.path()).mkpath(QStringLiteral("config/Veltrin"));
    return home_.filePath(QStringLiteral("config/Veltrin/Veltrin.ini"));
}

void ClientProcess::setSettings(const QStringList& lines) {
    QFile file(settingsFile());
    // If the file cannot be opened, no settings are written and nothing reports it.
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write("[General]\n");
    for (const QString& line : lines) file.write((line + QLatin1Char('\n')).toUtf8());
}

bool ClientProcess::start(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELTRIN_AUTOMATION"), QStringLiteral("0"));
    env.insert(QStringLiteral("VELTRIN_LOG_STDERR"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    QDir(home_.path()).mkpath(QStringLiteral("runtime"));
    // Owner-only access, as an XDG runtime directory is expected to have.
    QFile::setPermissions(home_.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                          QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), home_.path());
    env.insert(extraEnvironment_);
    process_.setProcessEnvironment(env);
    process_.setProgram(clientExecutable());
    process_.setArguments(arguments);
    process_.start();
    // False if the client has not started within 5 seconds.
    return process_.waitForStarted(5000);
}

void ClientProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // Allows 5 seconds to exit after terminate, then kills and waits up to 3 more seconds.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

QString ClientProcess::log() {
    // readAll consumes what it returns, so output_ keeps everything read so far and each call
    // returns the whole log.
    output_ += process_.readAll();
    return QString::fromUtf8(output_);
}

}  // namespace veltrin::testing

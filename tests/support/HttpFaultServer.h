#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <cstdint>

class QTcpSocket;

namespace veltrin::testing {

// A loopback web server that misbehaves on purpose, for download tests: every path answers in one
// way chosen by the test (a file, a status, a redirect, a compressed bomb, a body that stalls, never
// ends or is not as long as announced). With a certificate and key it speaks HTTPS. It runs on the
// thread that creates it, so the test's event loop must run while it is used (waitUntil does).
class HttpFaultServer final : public QTcpServer {
public:
    // Plain HTTP, or HTTPS with the PEM certificate and key at these paths.
    explicit HttpFaultServer(QString certificatePath = {}, QString keyPath = {});
    ~HttpFaultServer() override;

    quint16 port() const { return serverPort(); }
    QString url(const QString& path) const;

    // 200 with Content-Length and `body`.
    void addFile(const QString& path, QByteArray body);
    // `status` with a short body.
    void addStatus(const QString& path, int status);
    void addRedirect(const QString& path, const QString& location, int status = 302);
    // 200, "Content-Encoding: gzip": `inflatedSize` zero bytes compressed to a small body.
    void addGzipBomb(const QString& path, std::int64_t inflatedSize);
    // Announces `announced` bytes, sends `first` and then nothing, holding the connection open.
    void addStall(const QString& path, std::int64_t announced, QByteArray first);
    // No Content-Length; sends until the client goes (or `cap` bytes, so a broken client cannot
    // make the test write without end).
    void addEndless(const QString& path, std::int64_t cap = std::int64_t{256} << 20);
    // Announces `announced` bytes but sends `body` (longer or shorter) and closes.
    void addLie(const QString& path, std::int64_t announced, QByteArray body);

    int requestCount(const QString& path) const { return requests_.value(path); }
    std::int64_t endlessBytesSent() const { return endlessSent_; }
    QByteArray lastRequestHeaders() const { return lastRequest_; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Route {
        enum class Kind { Plain, Stall, Endless } kind = Kind::Plain;
        QByteArray head;  // status line and headers, with the blank line
        QByteArray body;
        std::int64_t cap = 0;
    };
    void add(const QString& path, Route route);
    void serve(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const QByteArray& path);
    void feedEndless(QTcpSocket* socket, std::int64_t cap);

    QString certificatePath_;
    QString keyPath_;
    QHash<QString, Route> routes_;
    QHash<QString, int> requests_;
    QByteArray lastRequest_;
    std::int64_t endlessSent_ = 0;
    QList<QPointer<QTcpSocket>> sockets_;
};

// A self-signed certificate and key for 127.0.0.1 made by the openssl tool into `folder`; false
// when the tool failed. `name` keeps several apart.
bool makeSelfSignedCertificate(const QString& folder, const QString& name, QString* certificatePath,
                               QString* keyPath);

}  // namespace veltrin::testing

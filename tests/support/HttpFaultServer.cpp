/*
 * Serves canned HTTP responses from a table of routes filled by the add methods before the client
 * asks. Each accepted connection, wrapped in TLS when a certificate path was given, gathers bytes
 * until the blank line after the headers, records them, takes the path from the request line and
 * writes the route's prepared head and body. Plain routes close after the body, Stall routes leave
 * the socket open, and Endless routes keep writing as the client drains them. All of it runs on
 * the server's thread through Qt signals, so the counters need no lock.
 */
#include "tests/support/HttpFaultServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace veltrin::testing {
namespace {

// Statuses outside this list still get a well-formed status line; 418 gives "HTTP/1.1 418 Status".
QByteArray reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Every response asks to close the connection, so each request needs its own; for a 5-byte file
// this gives the status line, "Content-Length: 5", "Connection: close" and the blank line.
QByteArray head(int status, const QByteArray& headers) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n" + headers +
           "Connection: close\r\n\r\n";
}

QByteArray lengthHeader(std::int64_t length) { return "Content-Length: " + QByteArray::number(length) + "\r\n"; }

// `size` zero bytes in the gzip format, compressed as far as zlib goes (about 1000:1).
QByteArray gzipOfZeros(std::int64_t size) {
    z_stream stream{};
    // Window bits 15 + 16 make zlib write a gzip header and trailer instead of a zlib one; memory
    // level 9 is the largest.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    // One 1 MiB buffer of zeros is fed again and again, so a 1 GiB bomb takes 1024 passes without
    // holding the inflated data.
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::vector<unsigned char> out(1 << 16);
    QByteArray result;
    std::int64_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        const auto chunk = static_cast<uInt>(std::min<std::int64_t>(left, static_cast<std::int64_t>(zeros.size())));
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = chunk;
        left -= chunk;
        // Z_FINISH goes with the last piece only; for size 0 the first pass is already the last
        // and yields an empty gzip stream.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        // Drains deflate until it leaves room in the 64 KiB output buffer, which means it has no
        // more output for this input.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            result.append(reinterpret_cast<const char*>(out.data()),
                          static_cast<qsizetype>(out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return result;
}

}  // namespace

HttpFaultServer::HttpFaultServer(QString certificatePath, QString keyPath)
    : certificatePath_(std::move(certificatePath)), keyPath_(std::move(keyPath)) {
    // The kernel picks the port; port() answers 0 if listen failed.
    listen(QHostAddress::LocalHost, 0);
}

HttpFaultServer::~HttpFaultServer() {
    // Aborting drops connections still open, such as stalled ones, without waiting; the QPointer
    // skips sockets already deleted.
    for (const QPointer<QTcpSocket>& socket : sockets_)
        if (socket) socket->abort();
}

QString HttpFaultServer::url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(certificatePath_.isEmpty() ? QStringLiteral("http") : QStringLiteral("https"))
        .arg(port())
        .arg(path);
}

// A later route for the same path replaces the earlier one.
void HttpFaultServer::add(const QString& path, Route route) { routes_.insert(path, std::move(route)); }

void HttpFaultServer::addFile(const QString& path, QByteArray body) {
    add(path, {Route::Kind::Plain, head(200, lengthHeader(body.size())), body, 0});
}

void HttpFaultServer::addStatus(const QString& path, int status) {
    const QByteArray body = "<html><body>" + QByteArray::number(status) + "</body></html>";
    add(path, {Route::Kind::Plain, head(status, lengthHeader(body.size())), body, 0});
}

void HttpFaultServer::addRedirect(const QString& path, const QString& location, int status) {
    add(path, {Route::Kind::Plain, head(status, "Location: " + location.toUtf8() + "\r\n" + lengthHeader(0)), {}, 0});
}

void HttpFaultServer::addGzipBomb(const QString& path, std::int64_t inflatedSize) {
    const QByteArray body = gzipOfZeros(inflatedSize);
    // Content-Length is the compressed size, so only inflating shows the real size.
    add(path, {Route::Kind::Plain, head(200, "Content-Encoding: gzip\r\n" + lengthHeader(body.size())), body, 0});
}

void HttpFaultServer::addStall(const QString& path, std::int64_t announced, QByteArray first) {
    // The head announces the full size while respond() sends only `first`.
    add(path, {Route::Kind::Stall, head(200, lengthHeader(announced)), std::move(first), 0});
}

void HttpFaultServer::addEndless(const QString& path, std::int64_t cap) {
    // No Content-Length and "Connection: close", so the body ends only when the server closes.
    add(path, {Route::Kind::Endless, head(200, {}), {}, cap});
}

void HttpFaultServer::addLie(const QString& path, std::int64_t announced, QByteArray body) {
    add(path, {Route::Kind::Plain, head(200, lengthHeader(announced)), std::move(body), 0});
}

void HttpFaultServer::incomingConnection(qintptr descriptor) {
    if (certificatePath_.isEmpty()) {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        serve(socket);
        return;
    }
    auto* socket = new QSslSocket(this);
    socket->setSocketDescriptor(descriptor);
    // Certificate and key are read again for each connection; if either cannot be opened the
    // handshake goes on without them.
    QFile certificate(certificatePath_);
    QFile key(keyPath_);
    if (certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
        socket->setLocalCertificate(QSslCertificate(certificate.readAll(), QSsl::Pem));
        // The key is read as RSA, matching the rsa:2048 key makeSelfSignedCertificate writes.
        socket->setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem));
    }
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    // A client that refuses the certificate just goes away.
    connect(socket, &QSslSocket::sslErrors, socket, [] {});
    socket->startServerEncryption();
    serve(socket);
}

void HttpFaultServer::serve(QTcpSocket* socket) {
    sockets_.append(socket);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
        // Once a full header has arrived, later bytes such as a request body are ignored, so each
        // connection is answered once.
        if (request->contains("\r\n\r\n")) return;
        request->append(socket->readAll());
        const qsizetype end = request->indexOf("\r\n\r\n");
        if (end < 0) return;
        lastRequest_ = request->left(end);
        // The path is the second word of the request line, so "GET /file HTTP/1.1" gives "/file";
        // a line of one word falls back to "/".
        const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
        respond(socket, words.size() >= 2 ? words[1] : QByteArray("/"));
    });
}

void HttpFaultServer::respond(QTcpSocket* socket, const QByteArray& rawPath) {
    const QString path = QString::fromUtf8(rawPath);
    // Counted before the lookup, so unknown paths count too; matching is exact, query string
    // included.
    requests_[path] += 1;
    const auto route = routes_.constFind(path);
    if (route == routes_.constEnd()) {
        socket->write(head(404, lengthHeader(0)));
        socket->disconnectFromHost();
        return;
    }
    socket->write(route->head);
    switch (route->kind) {
    case Route::Kind::Plain:
        socket->write(route->body);
        socket->disconnectFromHost();
        return;
    case Route::Kind::Stall:
        socket->write(route->body);
        return;
    case Route::Kind::Endless: {
        const std::int64_t cap = route->cap;
        // Each write the client drains triggers the next chunk through bytesWritten.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket, cap] { feedEndless(socket, cap); });
        feedEndless(socket, cap);
        return;
    }
    }
}

void HttpFaultServer::feedEndless(QTcpSocket* socket, std::int64_t cap) {
    // A little at a time, as the client takes it.
    static const QByteArray chunk(64 * 1024, 'x');
    // Writes only when at most one chunk is still queued, keeping the write buffer near 64 KiB.
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > chunk.size()) return;
    // endlessSent_ is shared by all Endless connections, so the cap holds over their total.
    if (endlessSent_ >= cap) {
        socket->disconnectFromHost();
        return;
    }
    socket->write(chunk);
    endlessSent_ += chunk.size();
}

bool makeSelfSignedCertificate(const QString& folder, const QString& name, QString* certificatePath,
                               QString* keyPath) {
    *certificatePath = QDir(folder).filePath(name + QStringLiteral(".crt"));
    *keyPath = QDir(folder).filePath(name + QStringLiteral(".key"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-keyout"), *keyPath, QStringLiteral("-out"),
                   *certificatePath, QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Success needs a normal exit with code 0 within a minute and the certificate file present.
    return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0 &&
           QFile::exists(*certificatePath);
}

}  // namespace veltrin::testing

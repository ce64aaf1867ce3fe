/*
 * Relays TCP between the client under test and a real server, one Link per accepted client
 * connection, each with its own server socket. Bytes from the client go to the server unchanged. A
 * copy is parsed along the way: the selector is read after the version exchange, the channel's
 * opening is dropped, and each whole frame is recorded as its command and first int, so tests can
 * count what the client sent. Bytes from the server reach the client only as whole frames, so
 * inject and dribble can splice test frames in between without cutting a server frame. On the file
 * channel, a downloads_ callback can answer download requests in the server's place. All queries
 * go to the newest link of a selector.
 */
#include "tests/hostile/HostilePeer.h"

#include <QHostAddress>

#include "wire/CommandIds.h"
#include "wire/LogOnRecords.h"
#include "wire/TCommand.h"

namespace veltrin::testing {

namespace {

constexpr int kVersionExchange = 32;
constexpr int kSelector = 4;

// Little-endian, unlike the selector: bytes 01 00 00 00 give 1.
std::uint32_t loadInt(const char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(p[i]);
    return v;
}

// Bytes of the client's opening on a channel before its command frames.
std::int64_t openingSize(int sel) {
    const std::int64_t head = kVersionExchange + kSelector;
    if (sel == selector::Main) return head + TSimpleLogin::kSize;
    if (sel == selector::Audio) return head + TSimpleLogin::kSize + 2;
    return head;
}

}  // namespace

// dataSize may differ from payload.size(), which is how rows send frames whose declared size lies.
QByteArray frameWithSize(std::uint16_t command, std::uint32_t userId, std::uint32_t dataSize, const QByteArray& payload) {
    TCommand header(command, userId, 1001, dataSize);
    QByteArray bytes(TCommand::kSize, '\0');
    header.encode(reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes + payload;
}

QByteArray frame(std::uint16_t command, std::uint32_t userId, const QByteArray& payload, std::uint16_t result) {
    QByteArray bytes = frameWithSize(command, userId, static_cast<std::uint32_t>(payload.size()), payload);
    // The result is written over header bytes 20 and 21, low byte first, after encoding.
    bytes[20] = static_cast<char>(result & 0xFF);
    bytes[21] = static_cast<char>(result >> 8);
    return bytes;
}

HostilePeer::HostilePeer(int serverPort) : serverPort_(serverPort) {
    // Port 0 lets the system pick a free port; the client is pointed at whatever it chose.
    listener_.listen(QHostAddress::LocalHost, 0);
    connect(&listener_, &QTcpServer::newConnection, this, &HostilePeer::accept);
}

HostilePeer::~HostilePeer() {
    for (auto& link : links_) {
        // Signals are cut before abort, so the disconnected handlers, which hold references to
        // Links about to be freed, do not run.
        link->client->disconnect(this);
        link->server->disconnect(this);
        link->client->abort();
        link->server->abort();
    }
}

void HostilePeer::accept() {
    // Several connections can be pending per signal, so all of them are drained.
    while (QTcpSocket* client = listener_.nextPendingConnection()) {
        auto link = std::make_unique<Link>();
        Link& l = *link;
        l.client = client;
        l.client->setParent(this);
        l.client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        l.server = new QTcpSocket(this);
        l.server->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The lambdas capture the Link by reference. This holds because each Link sits behind a
        // unique_ptr, and its address stays fixed as links_ grows.
        connect(l.server, &QTcpSocket::readyRead, this, [this, &l] { relayFromServer(l); });
        connect(l.client, &QTcpSocket::readyRead, this, [this, &l] { relayFromClient(l); });
        connect(l.server, &QTcpSocket::disconnected, this, [this, &l] {
            // When the test answers downloads itself, the server closing the file channel must not
            // close the client side; the peer closes it after writing its answer.
            if (!(l.selector == selector::FileTransfer && downloads_)) l.client->disconnectFromHost();
        });
        connect(l.client, &QTcpSocket::disconnected, this, [&l] {
            // Marks the link so inject and dribble refuse it from now on.
            l.clientClosed = true;
            l.server->disconnectFromHost();
        });
        // What the client sends before the server connection is up waits in the client socket.
        connect(l.server, &QTcpSocket::connected, this, [this, &l] { relayFromClient(l); });
        l.server->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(serverPort_));
        links_.push_back(std::move(link));
    }
}

void HostilePeer::relayFromClient(Link& link) {
    // Until the server socket connects, the client's bytes stay in its socket; the connected
    // handler calls this again to send them.
    if (link.server->state() != QAbstractSocket::ConnectedState) return;
    const QByteArray bytes = link.client->readAll();
    if (bytes.isEmpty()) return;
    link.server->write(bytes);
    link.clientBytes += bytes.size();
    link.fromClient += bytes;
    // Selector 0 means not known yet. Bytes 00 00 00 02 after the version exchange give 2.
    if (link.selector == 0) {
        if (link.fromClient.size() < kVersionExchange + kSelector) return;
        // The selector is big-endian, straight after the version exchange.
        const auto* p = reinterpret_cast<const std::uint8_t*>(link.fromClient.constData()) + kVersionExchange;
        link.selector = (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    }
    // Drop the opening once, then whole frames.
    const std::int64_t opening = openingSize(link.selector);
    // Bytes of this stream already dropped from fromClient. For example, with 50 bytes read and
    // none dropped yet, this is 0, and up to the whole opening is skipped.
    const std::int64_t consumedBefore = link.clientBytes - link.fromClient.size();
    if (consumedBefore < opening) {
        const std::int64_t skip = std::min<std::int64_t>(opening - consumedBefore, link.fromClient.size());
        link.fromClient.remove(0, static_cast<int>(skip));
        // Only part of the opening has arrived; the rest is dropped on a later read.
        if (consumedBefore + skip < opening) return;
    }
    while (link.fromClient.size() >= TCommand::kSize) {
        const TCommand header = TCommand::decode(reinterpret_cast<const std::uint8_t*>(link.fromClient.constData()));
        // 64-bit, so a DataSize near 0xFFFFFFFF cannot wrap the sum.
        const std::int64_t whole = TCommand::kSize + std::int64_t(header.DataSize);
        if (link.fromClient.size() < whole) break;
        const std::uint32_t firstInt =
            header.DataSize >= 4 ? loadInt(link.fromClient.constData() + TCommand::kSize) : 0xFFFFFFFFu;
        link.sent.push_back({header.CommandID, firstInt});
        if (link.selector == selector::FileTransfer && header.CommandID == cmd::DownloadFile && downloads_) {
            // The request's file-information record starts with its ID, then the name as a
            // fixed-size string (length byte, then the bytes).
            const QByteArray record = link.fromClient.mid(TCommand::kSize, static_cast<int>(header.DataSize));
            // The length byte sits at offset 4, after the 4-byte ID, and the name starts at offset
            // 5. An empty or 4-byte record gives an empty name.
            const int length = record.size() > 4 ? static_cast<std::uint8_t>(record[4]) : 0;
            ++downloadRequests_;
            link.client->write(downloads_(record.mid(5, length)));
            // One request per connection: after the answer, the client side is closed, as the
            // answer's end.
            link.client->disconnectFromHost();
        }
        link.fromClient.remove(0, static_cast<int>(whole));
    }
}

void HostilePeer::relayFromServer(Link& link) {
    link.fromServer += link.server->readAll();
    // After the version answer the file channel is no longer framed; the test may answer it itself.
    if (link.selector == selector::FileTransfer && link.serverFrames > 0) {
        if (downloads_) {
            // The server's own answer is thrown away, so only the test's answer reaches the
            // client.
            link.fromServer.clear();
            return;
        }
        toClient(link, std::exchange(link.fromServer, QByteArray()));
        return;
    }
    std::int64_t at = 0;
    int frames = 0;
    while (link.fromServer.size() - at >= TCommand::kSize) {
        const TCommand header =
            TCommand::decode(reinterpret_cast<const std::uint8_t*>(link.fromServer.constData() + at));
        const std::int64_t whole = TCommand::kSize + std::int64_t(header.DataSize);
        // A frame that has not fully arrived stays in fromServer until a later read completes it.
        if (link.fromServer.size() - at < whole) break;
        at += whole;
        ++frames;
    }
    if (at == 0) return;
    link.serverFrames += frames;
    toClient(link, link.fromServer.left(static_cast<int>(at)));
    link.fromServer.remove(0, static_cast<int>(at));
}

void HostilePeer::toClient(Link& link, const QByteArray& bytes) {
    // While a dribble runs, server bytes queue behind it, so the client sees them in order after
    // the dribbled bytes.
    if (link.dribbleTimer && link.dribbleTimer->isActive()) {
        link.dribble += bytes;
        return;
    }
    link.client->write(bytes);
}

HostilePeer::Link* HostilePeer::latest(int sel) {
    // Searched from the back, so after a reconnect the newest link of the selector is the one
    // used.
    for (auto it = links_.rbegin(); it != links_.rend(); ++it)
        if ((*it)->selector == sel) return it->get();
    return nullptr;
}

int HostilePeer::linkCount(int sel) const {
    int n = 0;
    for (const auto& link : links_) n += link->selector == sel ? 1 : 0;
    return n;
}

bool HostilePeer::inject(int sel, const QByteArray& bytes) {
    Link* link = latest(sel);
    if (link == nullptr || link->clientClosed) return false;
    toClient(*link, bytes);
    return true;
}

bool HostilePeer::dribble(int sel, const QByteArray& bytes, int chunk, int intervalMs) {
    Link* link = latest(sel);
    if (link == nullptr || link->clientClosed) return false;
    if (!link->dribbleTimer) {
        link->dribbleTimer = std::make_unique<QTimer>();
        connect(link->dribbleTimer.get(), &QTimer::timeout, this, [this, link] { dribbleStep(*link); });
    }
    // New bytes go ahead of anything still queued, including server bytes held back by an earlier
    // dribble.
    link->dribble.prepend(bytes);
    // At least one byte per step, so every tick makes progress and the queue drains.
    link->dribbleChunk = std::max(chunk, 1);
    link->dribbleTimer->start(intervalMs);
    return true;
}

void HostilePeer::dribbleStep(Link& link) {
    if (link.dribble.isEmpty() || link.clientClosed) {
        // Stopping the timer is what makes dribbling() report false, which runHostileCase waits
        // for.
        link.dribbleTimer->stop();
        return;
    }
    link.client->write(link.dribble.left(link.dribbleChunk));
    // Flushed each step, so each chunk leaves as its own write rather than being merged with the
    // next.
    link.client->flush();
    link.dribble.remove(0, link.dribbleChunk);
}

bool HostilePeer::dribbling(int sel) {
    Link* link = latest(sel);
    return link != nullptr && link->dribbleTimer && link->dribbleTimer->isActive();
}

// Counts only the newest link of the selector, so a reconnect starts the count afresh.
int HostilePeer::sentCount(int sel, std::uint16_t command) {
    Link* link = latest(sel);
    if (link == nullptr) return 0;
    int n = 0;
    for (const Link::Sent& s : link->sent) n += s.command == command ? 1 : 0;
    return n;
}

int HostilePeer::sentCount(int sel, std::uint16_t command, std::uint32_t firstInt) {
    Link* link = latest(sel);
    if (link == nullptr) return 0;
    int n = 0;
    for (const Link::Sent& s : link->sent) n += s.command == command && s.firstInt == firstInt ? 1 : 0;
    return n;
}

}  // namespace veltrin::testing

#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace veltrin::testing {

// The classroom server as a hostile client meets it: a loopback listener that relays every
// connection of the client (main, audio, video and file channels all come to one port) to the
// reference server, so that the handshakes, the log-on and the room join are the real ones, and
// that puts bytes of the test's own into what the server says to the client.
//
// The server's side is relayed one whole command frame at a time (every channel but the file
// channel speaks in frames from its first byte on), so bytes put in by the test always start at a
// frame boundary of the client's stream. The client's side is parsed into frames once its opening
// (version exchange, selector and log-on) is past, so a test can wait for the answer to what it
// sent.
class HostilePeer : public QObject {
public:
    explicit HostilePeer(int serverPort);
    ~HostilePeer() override;

    int port() const { return listener_.serverPort(); }

    // One connection of the client.
    struct Link {
        int selector = 0;  // 0 until the client has written it
        QTcpSocket* client = nullptr;
        QTcpSocket* server = nullptr;
        QByteArray fromServer;  // what the server sent that is not a whole frame yet
        QByteArray fromClient;  // what the client sent that is not a whole frame yet
        std::int64_t clientBytes = 0;
        int serverFrames = 0;  // whole frames relayed to the client
        // Frames the client sent after its opening: command id and the payload's first int.
        struct Sent {
            std::uint16_t command;
            std::uint32_t firstInt;
        };
        std::vector<Sent> sent;
        bool clientClosed = false;
        // Bytes for the client that wait for a slow write to finish, so nothing overtakes them.
        QByteArray dribble;
        std::unique_ptr<QTimer> dribbleTimer;
        int dribbleChunk = 1;
    };

    // The newest connection of a channel (selector), or none.
    Link* latest(int selector);
    int linkCount(int selector) const;

    // Writes `bytes` to the client on the newest connection of the channel at once (after whole
    // frames already relayed).
    bool inject(int selector, const QByteArray& bytes);
    // The same, `chunk` bytes at a time with a pause of `intervalMs` between them; the server's
    // frames wait until the last piece is out.
    bool dribble(int selector, const QByteArray& bytes, int chunk, int intervalMs);
    bool dribbling(int selector);

    // Answers the file channel in the server's place: for every download request (command 19) the
    // client sends, `answer` gets the requested name and gives the bytes to send back, after which
    // the connection is closed. The server's own answers on that channel are dropped.
    void answerDownloads(std::function<QByteArray(const QByteArray& name)> answer) { downloads_ = std::move(answer); }
    int downloadRequests() const { return downloadRequests_; }

    // How many frames with `command` (and, when given, payload starting with the int `firstInt`)
    // the client sent on the newest connection of the channel.
    int sentCount(int selector, std::uint16_t command) ;
    int sentCount(int selector, std::uint16_t command, std::uint32_t firstInt);

private:
    void accept();
    void relayFromServer(Link& link);
    void relayFromClient(Link& link);
    void toClient(Link& link, const QByteArray& bytes);
    void dribbleStep(Link& link);

    std::function<QByteArray(const QByteArray&)> downloads_;
    int downloadRequests_ = 0;
    int serverPort_;
    QTcpServer listener_;
    std::vector<std::unique_ptr<Link>> links_;
};

// A command frame with its payload, as the server would send it (DataSize is the payload's size
// unless `dataSize` says otherwise).
// Little-endian fields and wire bytes for building frames by hand.
inline QByteArray le32(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
}
inline QByteArray le16(std::uint16_t v) { return le32(v).left(2); }
inline QByteArray bytesOf(const std::vector<std::uint8_t>& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

QByteArray frame(std::uint16_t command, std::uint32_t userId, const QByteArray& payload = {}, std::uint16_t result = 0);
QByteArray frameWithSize(std::uint16_t command, std::uint32_t userId, std::uint32_t dataSize, const QByteArray& payload);

}  // namespace veltrin::testing

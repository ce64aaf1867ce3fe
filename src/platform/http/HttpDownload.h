#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace veltrin {

// What a download reports, on the thread that started it, from its event loop (never from inside
// start() or cancel()). After downloadFailed or downloadFinished nothing more is reported.
class HttpDownloadObserver {
public:
    virtual ~HttpDownloadObserver() = default;
    // The server answered with `status` (after any redirects). 200: the body goes into the file from
    // now on, `expectedSize` bytes of it (-1 when the server did not say). Any other status ends the
    // download; the file is left alone and nothing further is reported.
    virtual void downloadResponse(int status, std::int64_t expectedSize) = 0;
    // `total` bytes of the body are in the file, where another stream can read them.
    virtual void downloadProgress(std::int64_t total) = 0;
    // The download ended early, with a text for the user: the network, TLS, a refused redirect, a
    // stalled body, the disk. The file keeps what was written.
    virtual void downloadFailed(const QString& errorText) = 0;
    // The whole body is in the file (never more than the announced length).
    virtual void downloadFinished(std::int64_t total) = 0;
};

// Bounds that protect the client against a hostile or broken server.
struct HttpDownloadLimits {
    int maxRedirects = 5;
    // A body that sends nothing for this long ends the download.
    int transferTimeoutMs = 60000;
    // The largest body accepted, announced or not.
    std::int64_t maxBytes = std::int64_t{64} << 30;
    // What must stay free on the disk that holds the file, and how often a growing file looks.
    std::int64_t diskReserveBytes = std::int64_t{64} << 20;
    std::int64_t diskCheckEveryBytes = std::int64_t{8} << 20;
    // Free bytes of the file system holding a path; the system's answer unless a test sets another.
    std::function<std::int64_t(const QString& path)> freeSpace;
};

// One HTTP GET whose body is written straight into a file, for files too large to hold in memory
// (a recorded session is played while it arrives). Only http and https; redirects are followed
// at most `maxRedirects` times, never to another scheme nor from https to http; the body is asked
// for and written as it is sent, never inflated; TLS errors end the download. The client's only
// web client: Qt Network's HTTP stays behind this class. Lives on one thread with an event loop.
class HttpDownload final : public QObject {
public:
    explicit HttpDownload(HttpDownloadObserver& observer, HttpDownloadLimits limits = {});
    ~HttpDownload() override;  // cancels
    HttpDownload(const HttpDownload&) = delete;
    HttpDownload& operator=(const HttpDownload&) = delete;

    // Starts fetching `url`; a 200 answer creates (or empties) the file at `path` and fills it.
    // One download per object: a second start cancels the first.
    void start(const QUrl& url, const QString& path);
    // Stops at once without a further report; the file keeps what was written.
    void cancel();
    bool isRunning() const { return running_; }
    std::int64_t bytesWritten() const { return written_; }
    int redirectsFollowed() const { return redirects_; }

    // Why a redirect from `from` may not lead to `to`; empty when it may.
    static QString redirectRefusal(const QUrl& from, const QUrl& to);

private:
    void request(const QUrl& url);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    // Ends the download: drops the reply and the file, then reports (queued, from the event loop).
    void fail(const QString& text);
    void finish();
    void refuse(int status);
    void stopReply();
    std::int64_t freeSpace() const;

    HttpDownloadObserver& observer_;
    HttpDownloadLimits limits_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QNetworkReply* reply_ = nullptr;
    std::unique_ptr<QFile> file_;
    QUrl url_;
    QString path_;
    std::int64_t expected_ = -1;
    std::int64_t written_ = 0;
    std::int64_t nextDiskCheck_ = 0;
    int redirects_ = 0;
    bool running_ = false;
    bool answered_ = false;
    // Reports already queued count only while this has not changed (a cancel or a new start).
    std::uint64_t generation_ = 0;
};

}  // namespace veltrin

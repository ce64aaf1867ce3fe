#include "platform/http/HttpDownload.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <utility>

namespace veltrin {
namespace {

constexpr qint64 kReadChunk = 1 << 20;

bool isWebScheme(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isRedirect(int status) {
    static constexpr std::array<int, 5> kRedirects{301, 302, 303, 307, 308};
    return std::find(kRedirects.begin(), kRedirects.end(), status) != kRedirects.end();
}

QString megabytes(std::int64_t bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

}  // namespace

HttpDownload::HttpDownload(HttpDownloadObserver& observer, HttpDownloadLimits limits)
    : observer_(observer), limits_(std::move(limits)), network_(std::make_unique<QNetworkAccessManager>()) {
    // Redirects are checked here, one by one; the manager would follow them on its own.
    network_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HttpDownload::~HttpDownload() { cancel(); }

QString HttpDownload::redirectRefusal(const QUrl& from, const QUrl& to) {
    if (!to.isValid() || to.host().isEmpty() || !isWebScheme(to.scheme()))
        return QStringLiteral("The server sent the download on to an address that is not a web address: %1")
            .arg(to.toDisplayString());
    if (from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http"))
        return QStringLiteral("The server sent the download on from a secure address to an insecure one: %1")
            .arg(to.toDisplayString());
    return {};
}

void HttpDownload::start(const QUrl& url, const QString& path) {
    cancel();
    running_ = true;
    answered_ = false;
    path_ = path;
    expected_ = -1;
    written_ = 0;
    redirects_ = 0;
    if (!url.isValid() || url.host().isEmpty() || !isWebScheme(url.scheme())) {
        // Reported from the event loop, as every other outcome is.
        const QString text = QStringLiteral("Only web addresses (http or https) can be downloaded: %1")
                                 .arg(url.toDisplayString());
        QMetaObject::invokeMethod(
            this, [this, text, generation = generation_] {
                if (generation == generation_) fail(text);
            },
            Qt::QueuedConnection);
        return;
    }
    request(url);
}

void HttpDownload::request(const QUrl& url) {
    url_ = url;
    QNetworkRequest request(url);
    // A recording is stored compressed already; asking for the bytes as they are keeps the server
    // from sending something that would have to be inflated (and could inflate without bound).
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(limits_.transferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    reply_ = network_->get(request);
    // Qt keeps no more than this in its own buffer: the rest waits in the socket.
    reply_->setReadBufferSize(4 * kReadChunk);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &HttpDownload::onMetaData);
    connect(reply_, &QNetworkReply::readyRead, this, &HttpDownload::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &HttpDownload::onFinished);
    // TLS errors are deliberately not connected: an untrusted certificate ends the download.
}

void HttpDownload::stopReply() {
    if (reply_ == nullptr) return;
    QNetworkReply* reply = std::exchange(reply_, nullptr);
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void HttpDownload::cancel() {
    ++generation_;
    stopReply();
    file_.reset();
    running_ = false;
}

std::int64_t HttpDownload::freeSpace() const {
    if (limits_.freeSpace) return limits_.freeSpace(path_);
    QStorageInfo storage(QFileInfo(path_).absolutePath());
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

void HttpDownload::onMetaData() {
    if (reply_ == nullptr || answered_) return;
    const QVariant statusAttribute = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) return;
    const int status = statusAttribute.toInt();

    if (isRedirect(status)) {
        const QUrl target = url_.resolved(QUrl::fromEncoded(reply_->rawHeader("Location")));
        QString refusal = reply_->hasRawHeader("Location") ? redirectRefusal(url_, target)
                                                           : QStringLiteral("The server sent the download on "
                                                                            "without saying where.");
        if (refusal.isEmpty() && redirects_ >= limits_.maxRedirects)
            refusal = QStringLiteral("The server sent the download on more than %1 times.").arg(limits_.maxRedirects);
        stopReply();
        if (!refusal.isEmpty()) {
            fail(refusal);
            return;
        }
        ++redirects_;
        request(target);
        return;
    }
    answered_ = true;
    if (status != 200) {
        refuse(status);
        return;
    }
    // Asked for as it is: a server that encodes the body anyway sends something we cannot play,
    // and inflating it could fill the disk from a few bytes.
    const QByteArray encoding = reply_->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        fail(QStringLiteral("The server sent the download in an encoding that is not accepted (%1).")
                 .arg(QString::fromLatin1(encoding)));
        return;
    }
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    bool known = false;
    const qint64 announced = length.isValid() ? length.toLongLong(&known) : -1;
    expected_ = known && announced >= 0 ? announced : -1;
    if (expected_ > limits_.maxBytes) {
        fail(QStringLiteral("The download is larger than the %1 MB accepted.").arg(megabytes(limits_.maxBytes)));
        return;
    }
    if (expected_ > 0) {
        const std::int64_t free = freeSpace();
        if (free >= 0 && free - limits_.diskReserveBytes < expected_) {
            fail(QStringLiteral("There is not enough free disk space for the download (%1 MB needed).")
                     .arg(megabytes(expected_)));
            return;
        }
    }
    file_ = std::make_unique<QFile>(path_);
    // Unbuffered: what was written can be read at once through another stream.
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        const QString text = file_->errorString();
        fail(text);
        return;
    }
    nextDiskCheck_ = limits_.diskCheckEveryBytes;
    const std::uint64_t generation = generation_;
    observer_.downloadResponse(200, expected_);
    // The observer may have cancelled (or restarted) meanwhile; data waiting now is read as well.
    if (generation == generation_ && reply_ != nullptr && reply_->bytesAvailable() > 0) onReadyRead();
}

void HttpDownload::onReadyRead() {
    if (reply_ == nullptr || file_ == nullptr) return;
    std::int64_t before = written_;
    QByteArray chunk;
    while (reply_->bytesAvailable() > 0) {
        qint64 want = std::min<qint64>(reply_->bytesAvailable(), kReadChunk);
        // Never past the announced length, whatever the server sends.
        if (expected_ >= 0) want = std::min<qint64>(want, expected_ - written_);
        if (want <= 0) break;
        chunk = reply_->read(want);
        if (chunk.isEmpty()) break;
        if (written_ + chunk.size() > limits_.maxBytes) {
            fail(QStringLiteral("The download is larger than the %1 MB accepted.").arg(megabytes(limits_.maxBytes)));
            return;
        }
        if (file_->write(chunk) != chunk.size()) {
            const QString text = file_->errorString();
            fail(text);
            return;
        }
        written_ += chunk.size();
        if (written_ >= nextDiskCheck_) {
            nextDiskCheck_ = written_ + limits_.diskCheckEveryBytes;
            const std::int64_t free = freeSpace();
            if (free >= 0 && free < limits_.diskReserveBytes) {
                fail(QStringLiteral("The disk is too full to go on with the download."));
                return;
            }
        }
    }
    const bool complete = expected_ >= 0 && written_ >= expected_;
    if (complete) {
        // The announced body is here: anything further the server sends is not ours to keep.
        finish();
        return;
    }
    if (written_ != before) observer_.downloadProgress(written_);
}

void HttpDownload::onFinished() {
    if (reply_ == nullptr) return;
    const QNetworkReply::NetworkError error = reply_->error();
    if (error == QNetworkReply::OperationCanceledError) {
        // Only the transfer time-out cancels a reply that is still connected.
        fail(QStringLiteral("The remote site stopped sending the download for more than %1 seconds.")
                 .arg(limits_.transferTimeoutMs / 1000.0));
        return;
    }
    if (error != QNetworkReply::NoError) {
        const QString text = reply_->errorString();
        fail(text);
        return;
    }
    if (!answered_) {
        // A reply that ended without ever giving a status line.
        fail(QStringLiteral("The remote site closed the connection without an answer."));
        return;
    }
    onReadyRead();
    if (!running_) return;
    if (expected_ >= 0 && written_ < expected_) {
        fail(QStringLiteral("The download ended after %1 of %2 bytes.").arg(written_).arg(expected_));
        return;
    }
    finish();
}

void HttpDownload::fail(const QString& text) {
    stopReply();
    file_.reset();
    running_ = false;
    ++generation_;
    observer_.downloadFailed(text);
}

void HttpDownload::finish() {
    stopReply();
    file_.reset();
    running_ = false;
    ++generation_;
    observer_.downloadFinished(written_);
}

void HttpDownload::refuse(int status) {
    stopReply();
    running_ = false;
    ++generation_;
    observer_.downloadResponse(status, -1);
}

}  // namespace veltrin

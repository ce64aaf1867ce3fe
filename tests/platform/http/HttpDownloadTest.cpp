// Downloads into a file against a loopback server that misbehaves on purpose: every hostile or
// broken answer ends in one clear report, bounded writes and no crash.

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/http/HttpDownload.h"
#include "tests/support/HttpFaultServer.h"

namespace veltrin::testing {
namespace {

// Upper bound for one download to end; run returns false if the download takes longer.
constexpr int kWaitMs = 20000;

// Everything a download reports, in order.
class Outcome final : public HttpDownloadObserver {
public:
    // Called when the response head arrives. expectedSize is -1 when no length is announced, as
    // the endless test shows.
    void downloadResponse(int status, std::int64_t expectedSize) override {
        ++reports;
        statuses.push_back(status);
        expected = expectedSize;
    }
    void downloadProgress(std::int64_t total) override {
        ++reports;
        progress.push_back(total);
    }
    void downloadFailed(const QString& text) override {
        ++reports;
        failure = text;
    }
    void downloadFinished(std::int64_t total) override {
        ++reports;
        finished = total;
    }
    // A download has ended once it failed, finished, or answered anything but 200, since a non-200
    // status is reported without a failure or a finish.
    bool ended() const {
        return failure.has_value() || finished.has_value() || (!statuses.empty() && statuses.back() != 200);
    }

    // Counts every callback, so a test can prove that nothing arrives after the end.
    int reports = 0;
    std::vector<int> statuses;
    // -2 shows that no response was reported, as distinct from the -1 for an unknown length.
    std::int64_t expected = -2;
    std::vector<std::int64_t> progress;
    std::optional<QString> failure;
    std::optional<std::int64_t> finished;
};

// Deterministic bytes: the i / 251 term shifts the 256-byte cycle of i * 7 every 251 bytes, so a
// misplaced or repeated block changes the content.
QByteArray pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

class HttpDownloadTest : public ::testing::Test {
protected:
    // Every test downloads to the same file in the fixture's temporary folder.
    QString target() const { return dir.filePath(QStringLiteral("download.vc8")); }
    QByteArray written() const {
        QFile file(target());
        // A missing file reads as empty, so size checks also pass when nothing was written.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs one download to its end; false when it did not end in time.
    bool run(const QString& url, HttpDownloadLimits limits = {}) {
        // A fresh HttpDownload for each run replaces the previous one and reports into the shared
        // outcome; tests reset outcome themselves between runs.
        download = std::make_unique<HttpDownload>(outcome, std::move(limits));
        download->start(QUrl(url), target());
        // qWaitFor keeps the Qt event loop running while it polls, and the download needs that
        // loop to progress.
        const bool ended = QTest::qWaitFor([&] { return outcome.ended(); }, kWaitMs);
        // Nothing is reported after the end: give stray signals a chance to show up.
        const int reports = outcome.reports;
        QTest::qWait(50);
        EXPECT_EQ(outcome.reports, reports) << "reported after its end";
        // Checked even when the wait timed out.
        EXPECT_FALSE(download->isRunning());
        return ended;
    }

    QTemporaryDir dir;
    HttpFaultServer server;
    Outcome outcome;
    std::unique_ptr<HttpDownload> download;
};

TEST_F(HttpDownloadTest, AWholeFileArrivesAsItIsSentAskedForWithoutEncoding) {
    // 3 << 20 is 3 MiB.
    const QByteArray body = pattern(3 << 20);
    server.addFile(QStringLiteral("/rec.vc8"), body);
    ASSERT_TRUE(run(server.url(QStringLiteral("/rec.vc8"))));
    EXPECT_EQ(outcome.statuses, std::vector<int>{200});
    EXPECT_EQ(outcome.expected, body.size());
    ASSERT_TRUE(outcome.finished.has_value()) << outcome.failure.value_or(QString()).toStdString();
    EXPECT_EQ(*outcome.finished, body.size());
    EXPECT_EQ(written(), body);
    // Progress only grows, and never past the body.
    for (std::size_t i = 1; i < outcome.progress.size(); ++i) EXPECT_GT(outcome.progress[i], outcome.progress[i - 1]);
    if (!outcome.progress.empty()) {
        EXPECT_LE(outcome.progress.back(), body.size());
    }
    // The request must ask for the body unencoded.
    EXPECT_TRUE(server.lastRequestHeaders().toLower().contains("accept-encoding: identity"));
}

TEST_F(HttpDownloadTest, AnyStatusButOkIsReportedOnceAndWritesNothing) {
    // 204 is included, so even a success with no body counts as not OK here.
    for (const int status : {404, 500, 403, 204}) {
        SCOPED_TRACE(status);
        // Reset in place, keeping the same object that the next run reports into.
        outcome = Outcome();
        QFile::remove(target());
        const QString path = QStringLiteral("/status%1").arg(status);
        server.addStatus(path, status);
        ASSERT_TRUE(run(server.url(path)));
        EXPECT_EQ(outcome.statuses, std::vector<int>{status});
        EXPECT_FALSE(outcome.failure.has_value());
        EXPECT_FALSE(outcome.finished.has_value());
        EXPECT_FALSE(QFile::exists(target()));
    }
}

TEST_F(HttpDownloadTest, RedirectsAreFollowedOnlyToWebAddressesAndAtMostFiveTimes) {
    const QByteArray body = pattern(1000);
    server.addFile(QStringLiteral("/end"), body);
    // hopN redirects to hop(N-1) and hop1 to /end, so starting at hopN takes N redirects,
    // alternating 302 for odd N and 307 for even N.
    for (int i = 1; i <= 6; ++i)
        server.addRedirect(QStringLiteral("/hop%1").arg(i),
                           i == 1 ? QStringLiteral("/end") : QStringLiteral("/hop%1").arg(i - 1), i % 2 ? 302 : 307);
    server.addRedirect(QStringLiteral("/to-file"), QStringLiteral("file:///etc/passwd"));
    server.addRedirect(QStringLiteral("/to-ftp"), QStringLiteral("ftp://127.0.0.1/rec.vc8"));
    // An empty location gives a redirect that points nowhere.
    server.addRedirect(QStringLiteral("/to-nothing"), QString());
    struct Case {
        const char* path;
        bool arrives;
        int hops;
    };
    // /hop6 needs six redirects; the download stops after following five and fails.
    for (const Case c : {Case{"/hop1", true, 1}, Case{"/hop5", true, 5}, Case{"/hop6", false, 5},
                         Case{"/to-file", false, 0}, Case{"/to-ftp", false, 0}, Case{"/to-nothing", false, 0}}) {
        SCOPED_TRACE(c.path);
        outcome = Outcome();
        QFile::remove(target());
        ASSERT_TRUE(run(server.url(QString::fromLatin1(c.path))));
        // The redirect count is checked whether the case arrives or fails.
        EXPECT_EQ(download->redirectsFollowed(), c.hops);
        if (c.arrives) {
            EXPECT_EQ(outcome.finished, std::optional<std::int64_t>(body.size()));
            EXPECT_EQ(written(), body);
        } else {
            ASSERT_TRUE(outcome.failure.has_value());
            EXPECT_FALSE(outcome.failure->isEmpty());
            EXPECT_TRUE(outcome.statuses.empty());
            EXPECT_FALSE(QFile::exists(target()));
        }
    }
    // /end is reached only through /hop1 and /hop5, which makes two requests; /hop6 never gets
    // there.
    EXPECT_EQ(server.requestCount(QStringLiteral("/end")), 2);
}

TEST_F(HttpDownloadTest, AddressesOtherThanWebOnesAreNotFetched) {
    // Each of these must fail with a single report and write no file.
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x.vc8", "data:,abc", "http://", "not a url"}) {
        SCOPED_TRACE(address);
        outcome = Outcome();
        ASSERT_TRUE(run(QString::fromLatin1(address)));
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(outcome.reports, 1);
        EXPECT_FALSE(QFile::exists(target()));
    }
}

TEST_F(HttpDownloadTest, AnEncodedBodyIsRefusedNeverInflated) {
    // The size argument is 100 << 20, that is 100 MiB.
    server.addGzipBomb(QStringLiteral("/bomb.vc8"), std::int64_t{100} << 20);
    ASSERT_TRUE(run(server.url(QStringLiteral("/bomb.vc8"))));
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_TRUE(outcome.failure->contains(QStringLiteral("gzip")));
    // Nothing may be written; a missing file reads as size 0.
    EXPECT_LE(written().size(), 0);
}

TEST_F(HttpDownloadTest, AStalledBodyEndsAfterTheTransferTimeoutKeepingWhatArrived) {
    const QByteArray first = pattern(5000);
    // The server announces 100000 bytes, sends the first 5000 and then stops sending.
    server.addStall(QStringLiteral("/stall.vc8"), 100000, first);
    HttpDownloadLimits limits;
    // A short transfer timeout keeps the test fast, well inside the 20-second wait.
    limits.transferTimeoutMs = 400;
    ASSERT_TRUE(run(server.url(QStringLiteral("/stall.vc8")), limits));
    EXPECT_EQ(outcome.statuses, std::vector<int>{200});
    EXPECT_EQ(outcome.expected, 100000);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_TRUE(outcome.failure->contains(QStringLiteral("stopped sending")));
    EXPECT_EQ(written(), first);
    // bytesWritten agrees with the file, 5000 bytes.
    EXPECT_EQ(download->bytesWritten(), first.size());
}

TEST_F(HttpDownloadTest, AnEndlessBodyStopsAtTheLargestSizeAccepted) {
    server.addEndless(QStringLiteral("/endless.vc8"));
    HttpDownloadLimits limits;
    // 2 << 20 is 2 MiB.
    limits.maxBytes = 2 << 20;
    ASSERT_TRUE(run(server.url(QStringLiteral("/endless.vc8")), limits));
    // No length is announced, so the cap can only be hit while writing.
    EXPECT_EQ(outcome.expected, -1);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_TRUE(outcome.failure->contains(QStringLiteral("larger than")));
    EXPECT_LE(written().size(), limits.maxBytes);
    // The server was left alone soon after: far less than it would have sent.
    EXPECT_LT(server.endlessBytesSent(), std::int64_t{64} << 20);
}

TEST_F(HttpDownloadTest, ABodyIsCutAtItsAnnouncedLengthAndAShortOneIsReported) {
    const QByteArray body = pattern(4000);
    // Announces 1000 bytes but sends 4000: only the announced 1000 are kept, and the download
    // finishes.
    server.addLie(QStringLiteral("/long.vc8"), 1000, body);
    ASSERT_TRUE(run(server.url(QStringLiteral("/long.vc8"))));
    EXPECT_EQ(outcome.finished, std::optional<std::int64_t>(1000));
    EXPECT_EQ(written(), body.left(1000));

    outcome = Outcome();
    // Announces 9000 but sends only 4000, which must be reported as a failure.
    server.addLie(QStringLiteral("/short.vc8"), 9000, body);
    ASSERT_TRUE(run(server.url(QStringLiteral("/short.vc8"))));
    EXPECT_EQ(outcome.expected, 9000);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_FALSE(outcome.finished.has_value());
    // What arrived stays in the file for the player.
    EXPECT_EQ(written(), body);
}

TEST_F(HttpDownloadTest, FreeDiskSpaceIsCheckedBeforeAndWhileWriting) {
    const QByteArray body = pattern(1 << 20);
    server.addFile(QStringLiteral("/big.vc8"), body);
    HttpDownloadLimits tight;
    // With 500000 bytes free and 1000 held in reserve, a body of 1 MiB (1048576 bytes) cannot fit,
    // so the download fails before creating the file.
    tight.diskReserveBytes = 1000;
    tight.freeSpace = [](const QString&) { return std::int64_t{500000}; };
    ASSERT_TRUE(run(server.url(QStringLiteral("/big.vc8")), tight));
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_TRUE(outcome.failure->contains(QStringLiteral("disk space")));
    EXPECT_FALSE(QFile::exists(target()));

    // Unannounced: the disk fills while the body arrives.
    outcome = Outcome();
    server.addEndless(QStringLiteral("/fills.vc8"));
    HttpDownloadLimits filling;
    filling.diskReserveBytes = 1 << 20;
    filling.diskCheckEveryBytes = 256 << 10;
    // The lambda holds a pointer to the fixture's download member, so it sees whichever
    // HttpDownload run creates.
    auto* download_ = &download;
    filling.freeSpace = [download_](const QString&) {
        // Free space starts at 3 MiB and falls by each byte written; with 1 MiB reserved, it runs
        // short after about 2 MiB.
        return (std::int64_t{3} << 20) - ((*download_) ? (*download_)->bytesWritten() : 0);
    };
    ASSERT_TRUE(run(server.url(QStringLiteral("/fills.vc8")), filling));
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_TRUE(outcome.failure->contains(QStringLiteral("disk")));
    // Allowance: the 2 MiB at which space runs short, plus one 256 KiB check interval that can
    // pass between checks, plus another 1 MiB.
    EXPECT_LE(written().size(), (std::int64_t{2} << 20) + filling.diskCheckEveryBytes + (1 << 20));
}

class HttpsDownloadTest : public HttpDownloadTest {
protected:
    // Runs once for the suite: it makes two self-signed certificates and adds only the trusted one
    // as an authority for the whole process.
    static void SetUpTestSuite() {
        folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(makeSelfSignedCertificate(folder->path(), QStringLiteral("trusted"), &trustedCert, &trustedKey));
        ASSERT_TRUE(makeSelfSignedCertificate(folder->path(), QStringLiteral("stranger"), &strangerCert, &strangerKey));
        // This process trusts the one certificate as its own authority, as a company's would be.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(trustedCert);
        // The default configuration applies to every later TLS connection in this process, which
        // is how the downloads here come to trust the test server.
        QSslConfiguration::setDefaultConfiguration(config);
    }
    static void TearDownTestSuite() { folder.reset(); }

    // Inline statics keep the paths for the whole suite; folder keeps the files alive until
    // TearDownTestSuite.
    static inline std::unique_ptr<QTemporaryDir> folder;
    static inline QString trustedCert, trustedKey, strangerCert, strangerKey;
};

TEST_F(HttpsDownloadTest, ATrustedServerDeliversAndAnUntrustedOneIsRefused) {
    // A TLS server presenting the trusted certificate.
    HttpFaultServer trusted(trustedCert, trustedKey);
    const QByteArray body = pattern(200000);
    trusted.addFile(QStringLiteral("/rec.vc8"), body);
    ASSERT_TRUE(run(trusted.url(QStringLiteral("/rec.vc8"))));
    ASSERT_EQ(outcome.finished, std::optional<std::int64_t>(body.size()))
        << outcome.failure.value_or(QString()).toStdString();
    EXPECT_EQ(written(), body);

    outcome = Outcome();
    QFile::remove(target());
    HttpFaultServer stranger(strangerCert, strangerKey);
    stranger.addFile(QStringLiteral("/rec.vc8"), body);
    ASSERT_TRUE(run(stranger.url(QStringLiteral("/rec.vc8"))));
    ASSERT_TRUE(outcome.failure.has_value());
    // The certificate is refused before any response, so no status is reported.
    EXPECT_TRUE(outcome.statuses.empty());
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(HttpsDownloadTest, ASecureAddressIsNeverSentOnToAnInsecureOne) {
    server.addFile(QStringLiteral("/rec.vc8"), pattern(1000));
    HttpFaultServer trusted(trustedCert, trustedKey);
    // The HTTPS server redirects to the fixture's plain-HTTP server.
    trusted.addRedirect(QStringLiteral("/down"), server.url(QStringLiteral("/rec.vc8")));
    ASSERT_TRUE(run(trusted.url(QStringLiteral("/down"))));
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_TRUE(outcome.failure->contains(QStringLiteral("insecure")));
    // The insecure address must not even be requested.
    EXPECT_EQ(server.requestCount(QStringLiteral("/rec.vc8")), 0);
    EXPECT_FALSE(QFile::exists(target()));
}

}  // namespace
}  // namespace veltrin::testing

// Downloads from a hostile server: the host asks the client to open files whose names climb out of
// the downloads folder, hold NUL or fill the whole name field, that already exist or are symbolic
// links to elsewhere; and the file channel answers with sizes that lie or stop short. The peer
// answers the file channel in the server's place (see HostileCase.h for what every row must hold).

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "tests/hostile/HostileCase.h"
#include "wire/CommandIds.h"
#include "wire/FileInfo.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {


// The host's "open this document" (from the client's own user, whom it knows by name), for a
// library file of that name. The name goes into a fixed-size field as raw bytes.
QByteArray openRequest(const QByteArray& name) {
    TFileInfo info;
    info.ID = 1;
    info.FileName = name.toStdString();
    info.OriginalName = info.FileName;
    Bytes md;
    info.writeToMD(md);
    return frame(cmd::ForceDocDownload, HostileSession::kOwnUid, bytesOf(md));
}

// The answer to a download: Result 0, the file-information record with `declaredSize`, then the
// bytes given (which may be fewer).
QByteArray downloadAnswer(std::int32_t declaredSize, const QByteArray& content) {
    TFileInfo info;
    info.ID = 1;
    info.FileName = "answer.txt";
    info.FileSize = declaredSize;
    Bytes md;
    info.writeToMD(md);
    // The frame's DataSize covers the record and the declared bytes, as the server sends it.
    const auto dataSize = static_cast<std::uint32_t>(md.size()) + static_cast<std::uint32_t>(std::max(declaredSize, 0));
    return frameWithSize(cmd::DownloadFile, 0, dataSize, bytesOf(md) + content);
}

QString downloads(HostileSession& s) { return s.client().homePath() + QStringLiteral("/Downloads"); }

// Every file the client wrote, relative to its home, but for its own settings, runtime and
// temporary files.
QStringList writtenFiles(HostileSession& s) {
    QStringList files;
    const QDir home(s.client().homePath());
    QDirIterator it(home.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = home.relativeFilePath(it.next());
        if (!path.startsWith(QLatin1String("config/")) && !path.startsWith(QLatin1String("runtime/")) &&
            !path.startsWith(QLatin1String("veltrin/")) && !path.startsWith(QLatin1String(".")))
            files << path;
    }
    return files;
}

void requestAll(HostileSession& s, const QList<QByteArray>& names) {
    QByteArray requests;
    for (const QByteArray& name : names) requests += openRequest(name);
    s.startMeasuring();
    ASSERT_TRUE(s.peer().inject(selector::Main, requests));
    // Each request is one download, one after another.
    ASSERT_TRUE(waitUntil([&] { return s.peer().downloadRequests() >= int(names.size()); }, 30s))
        << "downloads asked for: " << s.peer().downloadRequests() << "\n" << s.client().log().toStdString();
    waitUntil([] { return false; }, 1s);
}

const char kOpenRequest[] = "Document Open Request";

const HostileCase kFileCases[] = {
    {"DownloadNamesWithPathsDotsAndNul", Outcome::CarriesOn,
     [](HostileSession& s) {
         s.peer().answerDownloads([](const QByteArray&) { return downloadAnswer(5, "hello"); });
         requestAll(s, {"../../../hostile-escape-1.txt", "/tmp/hostile-escape-2.txt", "sub/../../hostile-escape-3.txt",
                        "..\\..\\hostile-escape-4.txt", QByteArray("ok.txt\0/../../hostile-escape-5.txt", 33), "..", ".",
                        QByteArray(200, 'n'), "plain.txt"});
     },
     [](HostileSession& s) -> std::string {
         for (const QString& file : writtenFiles(s))
             if (!file.startsWith(QLatin1String("Downloads/")) || file.count(QLatin1Char('/')) != 1)
                 return "a download was written outside the downloads folder: " + file.toStdString();
         const QStringList escaped = QDir(QStringLiteral("/tmp")).entryList({QStringLiteral("hostile-escape-*")});
         if (!escaped.isEmpty()) return "a download reached /tmp: " + escaped.join(QLatin1Char(' ')).toStdString();
         if (!QFile::exists(downloads(s) + QStringLiteral("/plain.txt"))) return "the plain download is missing";
         return {};
     },
     nullptr, kOpenRequest},
    {"DownloadOverExistingFilesAndSymlinks", Outcome::CarriesOn,
     [](HostileSession& s) {
         QDir().mkpath(downloads(s));
         const QString outside = s.client().homePath() + QStringLiteral("/outside.txt");
         QFile original(outside);
         ASSERT_TRUE(original.open(QIODevice::WriteOnly));
         original.write("the user's own file");
         original.close();
         QFile existing(downloads(s) + QStringLiteral("/existing.txt"));
         ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
         existing.write("an older download");
         existing.close();
         ASSERT_TRUE(QFile::link(outside, downloads(s) + QStringLiteral("/link.txt")));
         s.peer().answerDownloads([](const QByteArray&) { return downloadAnswer(9, "from host"); });
         requestAll(s, {"existing.txt", "link.txt"});
     },
     [](HostileSession& s) -> std::string {
         QFile outside(s.client().homePath() + QStringLiteral("/outside.txt"));
         if (!outside.open(QIODevice::ReadOnly) || outside.readAll() != "the user's own file")
             return "a download wrote through a symbolic link";
         return {};
     },
     nullptr, kOpenRequest},
    {"DownloadSizesThatLieOrStopShort", Outcome::CarriesOn,
     [](HostileSession& s) {
         s.peer().answerDownloads([](const QByteArray& name) {
             if (name.startsWith("huge")) return downloadAnswer(0x7FFFFFFF, QByteArray(10, 'h'));
             if (name.startsWith("negative")) return downloadAnswer(-1, QByteArray(10, 'n'));
             if (name.startsWith("short")) return downloadAnswer(1 << 20, QByteArray(1000, 's'));
             if (name.startsWith("norecord")) return frame(cmd::DownloadFile, 0).left(22);
             return frame(cmd::DownloadFile, 0).left(10);
         });
         requestAll(s, {"huge.bin", "negative.bin", "short.bin", "norecord.bin", "cut.bin"});
     },
     [](HostileSession& s) -> std::string {
         // Nothing half-written: the only file there may be is the negative size's empty answer.
         for (const QString& file : writtenFiles(s)) {
             QFile f(s.client().homePath() + QLatin1Char('/') + file);
             if (f.size() > 0) return "a partial download was left: " + file.toStdString();
         }
         return {};
     },
     nullptr, kOpenRequest},
};

class FileTransfer : public ::testing::TestWithParam<HostileCase> {};

TEST_P(FileTransfer, Case) { runHostileCase(GetParam(), Channel::Main); }

INSTANTIATE_TEST_SUITE_P(Hostile, FileTransfer, ::testing::ValuesIn(kFileCases), caseName);

}  // namespace
}  // namespace veltrin::testing

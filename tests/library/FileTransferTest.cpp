/*
 * Runs FileUploader and FileDownloader against a ScriptedPeer, a local server whose script lambda
 * takes each connection. The script accepts the opening, reads frames with readUpload or a
 * TFileInfo request, and replies through answer and fileAnswer. The tests check the frames the
 * client sent, the result codes it returns, and how many connections it opened. They also check
 * that the download folder ends empty whenever a transfer fails, is refused, stalls or is
 * cancelled.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "library/FileDownloader.h"
#include "library/FileUploader.h"
#include "tests/library/ScriptedPeer.h"
#include "tests/library/TempFolder.h"
#include "wire/CommandIds.h"
#include "wire/FileInfo.h"
#include "wire/Handshake.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using test::acceptOpening;
using test::ScriptedPeer;
using test::TempFolder;

// One upload as the server sees it: the frame header, the fixed file record and the file's bytes.
struct Upload {
    TCommand frame;
    TFileInfo1 info;
    std::string body;
};

// Reads one upload frame as the server would; nothing when the stream ends first.
std::optional<Upload> readUpload(InputStream& in) {
    Upload u;
    if (!VCTools::readCommandNoCreate(in, u.frame)) return std::nullopt;
    u.info.readFromStream(in);
    // The body is what DataSize declares beyond the fixed record. The empty file's frame declares
    // 1028, all of it record.
    const std::size_t n = u.frame.DataSize - TFileInfo1::kSize;
    u.body.resize(n);
    if (in.readFully(u.body.data(), n) != n) return std::nullopt;
    return u;
}

// A bare reply frame whose Result is `result` and whose DataSize is the payload's length, followed
// by the payload.
void answer(OutputStream& out, std::uint16_t result, const Bytes& payload = {}) {
    TCommand frame(0, 0, 0, static_cast<std::uint32_t>(payload.size()));
    frame.Result = result;
    VCTools::writeCommand(out, frame);
    if (!payload.empty()) out.writeAll(payload.data(), payload.size());
}

// The server's answer to a download: Result 0, the record with its size claim, then `body`.
Bytes fileAnswer(std::int32_t claimedSize, const std::string& body) {
    TFileInfo info;
    // The saved name comes from the request, so this name must never show up on disk.
    info.FileName = "ignored.bin";
    info.FileSize = claimedSize;
    Bytes payload;
    info.writeToMD(payload);
    payload.insert(payload.end(), body.begin(), body.end());
    return payload;
}

// Reads until the client closes, so the peer keeps the connection open without sending anything.
void drain(InputStream& in) {
    char sink[1024];
    while (in.readSome(sink, sizeof sink) > 0) {
    }
}

TEST(FileUploader, SendsEachDocumentTypeOnOneConnection) {
    std::mutex lock;
    std::vector<Upload> seen;
    ScriptedPeer peer([&](InputStream& in, OutputStream& out) {
        ASSERT_EQ(acceptOpening(in, out), selector::FileTransfer);
        while (auto u = readUpload(in)) {
            {
                std::lock_guard l(lock);
                seen.push_back(*u);
            }
            answer(out, 0);
        }
    });
    TempFolder folder;
    const auto empty = folder.write("empty.txt", "");
    const auto slide = folder.write("Slide_1.jpg", std::string(300000, 'j'));
    const auto summary = folder.write("lesson.pdf", "[Presentation]");

    FileUploader uploader("127.0.0.1", peer.port());
    EXPECT_EQ(uploader.UploadFile(empty.string(), "empty.txt", "", 1001, 3, 0, 7, "Teacher T", false), 0);
    EXPECT_EQ(uploader.UploadFile(slide.string(), "Pres_7_1001_5", "maths", 1001, 5, 2, 7, "Teacher T", false), 0);
    EXPECT_EQ(uploader.UploadFile(summary.string(), "Pres_7_1001_5", "maths", 1001, 4, 3, 7, "Teacher T", true), 0);
    // Once the upload whose last argument is true is done, the uploader is no longer connected.
    EXPECT_FALSE(uploader.connected());

    std::lock_guard l(lock);
    ASSERT_EQ(seen.size(), 3u);
    // All three uploads went over the one connection.
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(seen[0].frame.CommandID, cmd::UploadDocument);
    EXPECT_EQ(seen[0].frame.DataSize, 1028u);
    EXPECT_EQ(seen[0].info.FileType, ".txt");
    EXPECT_EQ(seen[1].frame.CommandID, cmd::UploadSlide);
    EXPECT_EQ(seen[1].frame.UserID, 7u);
    EXPECT_EQ(seen[1].frame.RoomIndex, 1001);
    EXPECT_EQ(seen[1].body, test::readAll(slide));
    EXPECT_EQ(seen[1].info.FileName, "Slide_1.jpg");
    EXPECT_EQ(seen[1].info.OriginalName, "Slide_1.jpg");
    EXPECT_EQ(seen[1].info.FileSize, 300000);
    EXPECT_EQ(seen[1].info.CustomData, 2);
    EXPECT_EQ(seen[1].info.GroupName, "maths");
    EXPECT_EQ(seen[1].info.RoomId, 1001);
    EXPECT_EQ(seen[1].info.Comment1, "Pres_7_1001_5");
    EXPECT_EQ(seen[1].info.UploadUser, "Teacher T");
    EXPECT_GT(seen[1].info.UploadDateTime, 40000.0);
    EXPECT_EQ(seen[2].frame.CommandID, cmd::UploadPresentation);
    EXPECT_EQ(seen[2].body, "[Presentation]");
}

TEST(FileUploader, FailuresAnswerTheirCodeAndTheNextUploadReconnects) {
    std::atomic<int> frames{0};
    ScriptedPeer peer([&](InputStream& in, OutputStream& out) {
        // Only the first frame is answered with failure 5; later frames get 0.
        if (!acceptOpening(in, out)) return;
        while (readUpload(in)) answer(out, ++frames == 1 ? 5 : 0);
    });
    TempFolder folder;
    const auto file = folder.write("a.txt", "abc");
    FileUploader uploader("127.0.0.1", peer.port());
    EXPECT_EQ(uploader.UploadFile(file.string(), "a", "", 1, 0, 0, 7, "T", false), 5);
    EXPECT_FALSE(uploader.connected());
    // The source file is missing. Two frames over three connections in the end show that this call
    // sends no frame.
    EXPECT_EQ(uploader.UploadFile((folder.path() / "gone.txt").string(), "a", "", 1, 0, 0, 7, "T", false),
              kTransferSourceMissing);
    EXPECT_EQ(uploader.UploadFile(file.string(), "a", "", 1, 0, 0, 7, "T", true), 0);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(peer.connections(), 3);
}

TEST(FileTransfer, ANewerServerFailsBothWithoutASelector) {
    std::atomic<int> bytesAfterAnswer{0};
    std::atomic<int> sessions{0};
    TempFolder folder;
    const auto file = folder.write("a.txt", "abc");
    {
        ScriptedPeer peer([&](InputStream& in, OutputStream& out) {
            // The peer answers the opening with kResultServerNewer, and nothing may arrive after
            // that answer.
            EXPECT_FALSE(acceptOpening(in, out, kResultServerNewer));
            char b[16];
            for (std::size_t n; (n = in.readSome(b, sizeof b)) > 0;) bytesAfterAnswer += static_cast<int>(n);
            ++sessions;
        });
        FileUploader uploader("127.0.0.1", peer.port());
        EXPECT_EQ(uploader.UploadFile(file.string(), "a", "", 1, 0, 0, 7, "T", true), 400);
        EXPECT_FALSE(uploader.connected());
        FileDownloader downloader("127.0.0.1", peer.port());
        EXPECT_EQ(downloader.DownloadFile("a.txt", folder.str(), 7, 1), 400);
    }
    // Counted once the peer's scope has closed: both clients connected once and sent no bytes
    // after the answer.
    EXPECT_EQ(sessions, 2);
    EXPECT_EQ(bytesAfterAnswer, 0);
}

TEST(FileTransfer, ConnectFailureAnswers300) {
    int port = 0;
    {
        // The port of a peer that no longer exists, so the connection attempt fails.
        ScriptedPeer gone([](InputStream&, OutputStream&) {});
        port = gone.port();
    }
    FileDownloader downloader("127.0.0.1", port);
    TempFolder folder;
    EXPECT_EQ(downloader.DownloadFile("a.txt", folder.str(), 7, 1), kResultExchangeFailed);
}

// Each download runs its own peer. The peer keeps the request frame and record in the fields
// below, then lets `reply` answer. A stall timeout or size limit is set only when positive.
class FileDownloaderTest : public ::testing::Test {
protected:
    // Runs one download against a peer that answers with `reply` (after checking the request).
    int download(std::function<void(InputStream&, OutputStream&)> reply, const std::string& name = "lesson.pdf",
                 std::string* saved = nullptr, int stallMs = 0, std::int64_t maxSize = 0) {
        ScriptedPeer peer([&](InputStream& in, OutputStream& out) {
            if (!acceptOpening(in, out)) return;
            TCommand frame;
            if (!VCTools::readCommandNoCreate(in, frame)) return;
            TFileInfo request;
            request.readFromStream(in);
            // Stored for the test to read after DownloadFile returns.
            requestFrame = frame;
            requestInfo = request;
            reply(in, out);
        });
        FileDownloader downloader("127.0.0.1", peer.port());
        if (stallMs > 0) downloader.setStallTimeoutMs(stallMs);
        if (maxSize > 0) downloader.setMaxFileSize(maxSize);
        return downloader.DownloadFile(name, downloads.str(), 7, 1001, saved);
    }

    TempFolder downloads;
    TCommand requestFrame;
    TFileInfo requestInfo;
};

TEST_F(FileDownloaderTest, SavesTheBytesUnderTheReducedName) {
    const std::string body(700000, 'x');
    std::string saved;
    EXPECT_EQ(download([&](InputStream&, OutputStream& out) { answer(out, 0, fileAnswer(700000, body)); },
                       "..\\..\\lesson.pdf", &saved),
              0);
    EXPECT_EQ(requestFrame.CommandID, cmd::DownloadFile);
    // The same 773 that the cut-record row declares for a full record.
    EXPECT_EQ(requestFrame.DataSize, 773u);
    EXPECT_EQ(requestFrame.UserID, 7u);
    EXPECT_EQ(requestFrame.RoomIndex, 1001);
    EXPECT_EQ(requestInfo.FileName, "lesson.pdf");
    EXPECT_EQ(requestInfo.FileType, ".pdf");
    EXPECT_EQ(requestInfo.FileSize, 0);
    // Asked for with "..\\..\\", yet saved straight under the download folder.
    EXPECT_EQ(saved, (downloads.path() / "lesson.pdf").string());
    EXPECT_EQ(test::readAll(saved), body);
}

TEST_F(FileDownloaderTest, HostileNamesLandInTheFolderAndTouchNothingElse) {
    const auto mine = downloads.write("x.desktop", "my own");
    for (const std::string& name : std::vector<std::string>{"../../.config/autostart/x.desktop", "/abs/x", "a\\b", "..", "",
                                   std::string("in\0side", 7), std::string(300, 'L')}) {
        std::string saved;
        ASSERT_EQ(download([&](InputStream&, OutputStream& out) { answer(out, 0, fileAnswer(4, "data")); }, name,
                           &saved),
                  0)
            << name;
        // Each name, hostile or empty, lands in the folder with the 4 bytes sent.
        EXPECT_EQ(fs::path(saved).parent_path(), downloads.path()) << name;
        EXPECT_EQ(test::readAll(saved), "data");
    }
    EXPECT_EQ(test::readAll(mine), "my own");
    // x.desktop already existed, so the first name was saved as x (1).desktop.
    EXPECT_TRUE(fs::exists(downloads.path() / "x (1).desktop"));
}

TEST_F(FileDownloaderTest, ClaimsAndFailuresLeaveNoFile) {
    struct Case {
        const char* what;
        std::function<void(InputStream&, OutputStream&)> reply;
        int expected;
    } cases[] = {
        {"empty file", [](InputStream&, OutputStream& out) { answer(out, 0, fileAnswer(0, "")); }, 0},
        {"negative size", [](InputStream&, OutputStream& out) { answer(out, 0, fileAnswer(-5, "")); }, 0},
        {"server refuses", [](InputStream&, OutputStream& out) { answer(out, 5); }, 5},
        {"cut body",
         [](InputStream&, OutputStream& out) { answer(out, 0, fileAnswer(1000, std::string(10, 'c'))); }, 300},
        {"no answer", [](InputStream&, OutputStream&) {}, 300},
        {"cut record",
         [](InputStream&, OutputStream& out) {
             // The header declares a 773-byte record, but only 3 bytes follow before the peer
             // ends.
             TCommand frame(0, 0, 0, 773);
             VCTools::writeCommand(out, frame);
             out.writeAll("abc", 3);
         },
         300},
        {"over the limit", [](InputStream&, OutputStream& out) { answer(out, 0, fileAnswer(1 << 20, "")); }, 300},
    };
    for (const auto& c : cases) {
        // Each row runs with a 1000-byte limit, so the 1 << 20 claim (1,048,576) is over it. Even
        // rows that succeed, the empty and negative sizes, must leave no file.
        EXPECT_EQ(download(c.reply, "lesson.pdf", nullptr, 0, 1000), c.expected) << c.what;
        EXPECT_TRUE(fs::is_empty(downloads.path())) << c.what;
    }
}

TEST_F(FileDownloaderTest, AStalledServerEndsWith300) {
    EXPECT_EQ(download(
                  [](InputStream& in, OutputStream& out) {
                      // Claims 100 bytes and sends 10, then stays silent past the 200 ms stall
                      // timeout.
                      answer(out, 0, fileAnswer(100, "0123456789"));
                      drain(in);  // says nothing more until the client gives up
                  },
                  "lesson.pdf", nullptr, 200),
              kResultExchangeFailed);
    EXPECT_TRUE(fs::is_empty(downloads.path()));
}

TEST(FileDownloader, CancelFromAnotherThreadEndsTheTransfer) {
    ScriptedPeer peer([](InputStream& in, OutputStream& out) {
        if (!acceptOpening(in, out)) return;
        answer(out, 0, fileAnswer(1000000, "partial"));
        drain(in);
    });
    TempFolder folder;
    FileDownloader downloader("127.0.0.1", peer.port());
    std::atomic<std::int64_t> progress{0};
    downloader.setProgress([&](std::int64_t done, std::int64_t) { progress = done; });
    // "partial" is 7 of the 1,000,000 claimed bytes, so the download cannot finish by itself.
    auto result = std::async(std::launch::async, [&] { return downloader.DownloadFile("a.pdf", folder.str(), 7, 1); });
    while (progress == 0) std::this_thread::yield();
    // Called only after progress reports bytes, so the cancel lands in the middle of the transfer.
    downloader.cancel();
    EXPECT_EQ(result.get(), kResultExchangeFailed);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

}  // namespace
}  // namespace veltrin

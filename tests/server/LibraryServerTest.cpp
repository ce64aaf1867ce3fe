/*
 * Drives an in-process server that has a library folder, using real sockets. Each test logs a
 * teacher and a student into one room, uploads files with the file-transfer client or with raw
 * frames, and then checks what the main channel lists, serves, launches and deletes. The two
 * temporary folders are declared before the server, so they exist when its options are built from
 * the store's path. SetUp logs both users on, so every test starts with two joined clients.
 * request sends a frame and waits for the same command id, and waitFor keeps any other frames in
 * the client's skipped list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "library/FileDownloader.h"
#include "library/FileUploader.h"
#include "server/features/LibraryIndex.h"
#include "tests/library/TempFolder.h"
#include "tests/server/ServerTestSupport.h"
#include "wire/BoardStream.h"
#include "wire/ServerHandshake.h"

namespace veltrin::server::test {
namespace {

namespace fs = std::filesystem;
// Room the fixture's clients join and uploads target; kTeacher is the teacher account's uid, as
// the launch test later confirms from the frame it receives.
constexpr std::int32_t kRoom = 1001;
constexpr std::int32_t kTeacher = 101;
constexpr std::int32_t kStudent = 102;

ServerOptions libraryOptions(const std::string& dir) {
    ServerOptions o;
    o.libraryDir = dir;
    // Upload cap of 1u << 20 = 1048576 bytes; the oversize test announces a record plus 2u << 20
    // bytes, well above it.
    o.maxUpload = 1u << 20;
    return o;
}

// The start of a JPEG: enough for its size to be read from the start-of-frame segment.
std::string jpegOfSize(int w, int h, char fill) {
    // Fixed leading bytes, then height and width as big-endian 16-bit values: for 800x600 the four
    // bytes are 0x02 0x58 then 0x03 0x20.
    std::string j = {'\xFF', '\xD8', '\xFF', '\xE0', 0, 4, 0, 0, '\xFF', '\xC0', 0, 17, 8};
    j += {static_cast<char>(h >> 8), static_cast<char>(h & 0xff), static_cast<char>(w >> 8),
          static_cast<char>(w & 0xff)};
    // Filler so slides of equal shape differ by content; the whole string is 13 + 4 + 12 + 2 = 31
    // bytes.
    j += std::string(12, fill);
    j += {'\xFF', '\xD9'};
    return j;
}

// Skips the leading int, reads a count n, then at most n fixed-size records, stopping early when
// fewer than TFileInfo1::kSize bytes remain, so a short reply yields a shorter list instead of
// reading past the payload.
std::vector<TFileInfo1> decodePresentations(const Frame& f) {
    MemoryInputStream in{std::span<const std::uint8_t>(f.payload)};
    VCTools::readInt(in);
    const std::int32_t n = VCTools::readInt(in);
    std::vector<TFileInfo1> out;
    for (std::int32_t i = 0; i < n && in.buffered() >= static_cast<std::size_t>(TFileInfo1::kSize); ++i) {
        out.emplace_back().readFromStream(in);
    }
    return out;
}

class LibraryServerTest : public ::testing::Test {
protected:
    // store_ is declared before server_, so its folder exists and has a path when the server is
    // built here.
    LibraryServerTest() : server_(testConfig(), libraryOptions(store_.str())) {}

    void SetUp() override {
        teacher_ = logOn("teacher");
        student_ = logOn("student1");
    }

    // Uses EXPECT rather than ASSERT because it returns a value; a failed log-on still returns the
    // client, and the test fails later on.
    std::unique_ptr<RawClient> logOn(const std::string& user) {
        auto c = std::make_unique<RawClient>();
        EXPECT_EQ(c->open("127.0.0.1", server_.port(), user, user), 0);
        auto answer = c->join(kRoom);
        EXPECT_TRUE(answer && answer->header.Result == 0);
        return c;
    }

    // Opens a fresh uploader connection for kRoom with the uploader name Terry Teacher and returns
    // its result; the tests treat 0 as accepted and 1 as refused, and the uid can be changed to
    // try refusals.
    int upload(const fs::path& file, int docType, std::int32_t custom, const std::string& comment = "c",
               const std::string& group = "", std::int32_t uid = kTeacher) {
        FileUploader uploader("127.0.0.1", server_.port());
        return uploader.UploadFile(file.string(), comment, group, kRoom, docType, custom, uid, "Terry Teacher", true);
    }

    // If no answer arrives, an empty Frame is returned and the caller's checks on it fail.
    Frame request(RawClient& c, std::uint16_t id, const Bytes& payload = {}) {
        EXPECT_TRUE(c.sendFrame(id, payload));
        auto f = c.waitFor(id);
        EXPECT_TRUE(f);
        return f.value_or(Frame{});
    }

    // The payload is a leading 0 int, then the tag as a length-prefixed string; the test shows
    // that 'WEEK' finds the entry grouped as 'Maths Week', so the match ignores case and needs
    // only part of the text.
    Bytes presentationsRequest(const std::string& tag) {
        Bytes md;
        VCTools::writeIntMD(md, 0);
        VCTools::writeStringIntSizeMD(md, tag);
        return md;
    }

    veltrin::test::TempFolder store_;
    veltrin::test::TempFolder local_;
    InProcessServer server_;
    std::unique_ptr<RawClient> teacher_;
    std::unique_ptr<RawClient> student_;
};

TEST_F(LibraryServerTest, ADocumentGoesUpListedAndComesDownTheSame) {
    std::string content(300000, '\0');
    // Byte i is i*7 truncated to char, and 7 is odd, so the bytes cycle through all 256 values; a
    // shifted or dropped chunk would change the comparison.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    const auto file = local_.write("notes.pdf", content);
    ASSERT_EQ(upload(file, 0, 0, "notes.pdf"), 0);

    const Frame list = request(*student_, cmd::LoadSharedDocs);
    MemoryInputStream in{std::span<const std::uint8_t>(list.payload)};
    TFileInfo head, entry;
    // The listing starts with a header record whose ID holds the entry count: 1 after this upload,
    // 0 in the refusal test.
    head.readFromStream(in);
    entry.readFromStream(in);
    EXPECT_EQ(head.ID, 1);
    EXPECT_EQ(entry.FileName, "notes.pdf");
    EXPECT_EQ(entry.FileSize, 300000);
    EXPECT_EQ(entry.UploadUser, "Terry Teacher");

    veltrin::test::TempFolder downloads;
    FileDownloader downloader("127.0.0.1", server_.port());
    std::string saved;
    // Downloads by name into a fresh folder; saved receives the written path.
    ASSERT_EQ(downloader.DownloadFile("notes.pdf", downloads.str(), kStudent, kRoom, &saved), 0);
    EXPECT_EQ(veltrin::test::readAll(saved), content);

    FileDownloader unknown("127.0.0.1", server_.port());
    // A name not in the library gives 1.
    EXPECT_EQ(unknown.DownloadFile("other.pdf", downloads.str(), kStudent, kRoom), 1);
    // A path for a name is only ever a name: nothing outside the library is served.
    FileDownloader escape("127.0.0.1", server_.port());
    EXPECT_EQ(escape.DownloadFile("../../../../etc/passwd", downloads.str(), kStudent, kRoom), 1);
}

TEST_F(LibraryServerTest, StrangersAndOversizedUploadsAreRefusedBeforeTheirBytes) {
    const auto file = local_.write("a.txt", "abc");
    // Uid 103 is a known account with no session, and 9999 is no account at all; both are refused.
    EXPECT_EQ(upload(file, 0, 0, "a", "", 103), 1);  // logged off
    EXPECT_EQ(upload(file, 0, 0, "a", "", 9999), 1);

    RawClient raw;
    ASSERT_TRUE(raw.connect("127.0.0.1", server_.port()));
    ASSERT_TRUE(raw.sendVersion());
    ASSERT_TRUE(raw.readFrame());
    ASSERT_TRUE(raw.sendSelector(selector::FileTransfer));
    // The header alone announces more than the cap and no payload follows, so the server must
    // answer Result 1 and close without reading data.
    TCommand big(cmd::UploadDocument, kTeacher, kRoom, TFileInfo1::kSize + (2u << 20));
    ASSERT_TRUE(raw.sendFrame(big, {}));
    const auto answer = raw.readFrame();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header.Result, 1);
    EXPECT_TRUE(raw.waitClosed());

    const Frame list = request(*teacher_, cmd::LoadSharedDocs);
    MemoryInputStream in{std::span<const std::uint8_t>(list.payload)};
    TFileInfo head;
    head.readFromStream(in);
    // Neither refused upload reached the listing.
    EXPECT_EQ(head.ID, 0);
}

TEST_F(LibraryServerTest, PresentationsFilterByTagAndLaunchSlidesOntoBoards) {
    const auto slide1 = local_.write("Slide_1.jpg", jpegOfSize(1024, 768, 'a'));
    const auto slide2 = local_.write("Slide_2.jpg", jpegOfSize(800, 600, 'b'));
    const auto summary = local_.write("lesson.pdf", "[Presentation]");
    // The two slides get custom data 0 and 1 and the type-4 summary gets 2; all three share the
    // same comment and group.
    ASSERT_EQ(upload(slide1, 5, 0, "Pres_101_1001_9", "Maths Week"), 0);
    ASSERT_EQ(upload(slide2, 5, 1, "Pres_101_1001_9", "Maths Week"), 0);
    ASSERT_EQ(upload(summary, 4, 2, "Pres_101_1001_9", "Maths Week"), 0);

    EXPECT_EQ(decodePresentations(request(*student_, cmd::LoadPresentations, presentationsRequest("xyz"))).size(), 0u);
    // Only the type-4 entry is listed, not the slide images.
    const auto listed = decodePresentations(request(*student_, cmd::LoadPresentations, presentationsRequest("WEEK")));
    ASSERT_EQ(listed.size(), 1u);
    const TFileInfo1 pres = listed[0];
    EXPECT_EQ(pres.FileName, "lesson.pdf");
    EXPECT_EQ(pres.CustomData, 2);
    EXPECT_EQ(pres.GroupName, "Maths Week");

    // The launch payload is a leading 0, the presentation id, the slide number, a
    // backslash-separated slide path and a caption; the lambda returns the teacher's answer
    // Result.
    auto launch = [&](std::int32_t slide, const std::string& path) {
        Bytes md;
        VCTools::writeIntMD(md, 0);
        VCTools::writeIntMD(md, pres.ID);
        VCTools::writeIntMD(md, slide);
        VCTools::writeStringIntSizeMD(md, path);
        VCTools::writeStringIntSizeMD(md, "   Page " + std::to_string(slide) + " of lesson.pdf");
        return request(*teacher_, cmd::LaunchSlideX, md).header.Result;
    };
    // Slide 2 is the 800x600 image, and the student receives a new board for it.
    ASSERT_EQ(launch(2, "Pres_101_1001_9\\Slide_2.jpg"), 0);
    const auto board = student_->waitFor(cmd::CreateXBoard);
    ASSERT_TRUE(board);
    MemoryInputStream in{std::span<const std::uint8_t>(board->payload)};
    // Board index, kept to check the re-launch below.
    const std::int32_t index = VCTools::readInt(in);
    EXPECT_EQ(VCTools::readInt(in), pres.ID);
    EXPECT_EQ(VCTools::readInt(in), 2);
    EXPECT_EQ(VCTools::readInt(in), 800);
    EXPECT_EQ(VCTools::readInt(in), 600);
    // The test expects three bytes of 255 followed by 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(VCTools::readByte(in), i < 3 ? 255 : 0);
    VCTools::readBoolean(in);
    EXPECT_EQ(VCTools::readUTF16LEIntString(in), "   Page 2 of lesson.pdf");
    VCTools::readInt(in);
    EXPECT_TRUE(VCTools::readBoolean(in));
    EXPECT_EQ(VCTools::readInt(in), 1);
    const std::int32_t length = VCTools::readInt(in);
    // The announced image length equals the uploaded slide file, 31 bytes.
    EXPECT_EQ(length, static_cast<std::int32_t>(jpegOfSize(800, 600, 'b').size()));

    // The same slide again: the room goes back to its board.
    ASSERT_EQ(launch(2, "Pres_101_1001_9\\Slide_2.jpg"), 0);
    // No new board is created; any frames before this one go to the skipped list.
    const auto active = student_->waitFor(cmd::SetActiveBoard);
    ASSERT_TRUE(active);
    MemoryInputStream a{std::span<const std::uint8_t>(active->payload)};
    EXPECT_EQ(VCTools::readInt(a), index);

    EXPECT_EQ(launch(3, "Pres_101_1001_9\\Slide_3.jpg"), 1);  // past the slide count
    // A folder other than the presentation's and a path with a parent step are both refused.
    EXPECT_EQ(launch(1, "Other\\Slide_1.jpg"), 1);
    EXPECT_EQ(launch(1, "Pres_101_1001_9\\..\\Slide_1.jpg"), 1);
    EXPECT_EQ(launch(1, "Pres_101_1001_9\\Slide_2.jpg"), 1);  // name and number disagree
}

TEST_F(LibraryServerTest, LinksDeletionsAndLaunchesObeyRoles) {
    TFileInfo link;
    link.FileName = link.Comment1 = "example.org/lesson";
    Bytes linkPayload;
    link.writeToMD(linkPayload);
    ASSERT_TRUE(student_->sendFrame(cmd::UploadInternetLink, linkPayload));  // ignored
    ASSERT_TRUE(teacher_->sendFrame(cmd::UploadInternetLink, linkPayload));
    request(*student_, cmd::HostAccountType);  // the student's link has been seen
    const Frame links = request(*teacher_, cmd::LoadInternetLinks);
    MemoryInputStream in{std::span<const std::uint8_t>(links.payload)};
    // The count comes first; a count of 1 shows that only the teacher's link was stored.
    ASSERT_EQ(VCTools::readInt(in), 1);
    TFileInfo stored;
    stored.readFromStream(in);
    EXPECT_EQ(stored.FileName, "example.org/lesson");

    Bytes target;
    stored.writeToMD(target);
    // The student's delete is refused; an id that is not stored is refused too; only the teacher's
    // delete of the stored id succeeds.
    EXPECT_EQ(request(*student_, cmd::DeleteResourceType2, target).header.Result, 1);
    TFileInfo unknown = stored;
    unknown.ID = 4242;
    Bytes unknownPayload;
    unknown.writeToMD(unknownPayload);
    EXPECT_EQ(request(*teacher_, cmd::DeleteResourceType2, unknownPayload).header.Result, 1);
    EXPECT_EQ(request(*teacher_, cmd::DeleteResourceType2, target).header.Result, 0);
    const Frame after = request(*student_, cmd::LoadInternetLinks);
    MemoryInputStream empty{std::span<const std::uint8_t>(after.payload)};
    EXPECT_EQ(VCTools::readInt(empty), 0);

    // A document launch reaches the room from a moderator only.
    ASSERT_TRUE(student_->sendFrame(cmd::ForceDocDownload, target));
    ASSERT_TRUE(teacher_->sendFrame(cmd::ForceDocDownload, target));
    const auto launched = student_->waitFor(cmd::ForceDocDownload);
    ASSERT_TRUE(launched);
    // Only the teacher's launch reaches the student, so the frame received carries the teacher's
    // uid.
    EXPECT_EQ(launched->header.UserID, static_cast<std::uint32_t>(kTeacher));
    // This round trip lets any echo to the teacher arrive first; none of the frames it skipped may
    // be a launch.
    request(*teacher_, cmd::HostAccountType);
    EXPECT_TRUE(std::none_of(teacher_->skipped().begin(), teacher_->skipped().end(),
                             [](const Frame& f) { return f.header.CommandID == cmd::ForceDocDownload; }));
}

TEST_F(LibraryServerTest, ACutUploadLeavesNoFileBehind) {
    {
        RawClient raw;
        ASSERT_TRUE(raw.connect("127.0.0.1", server_.port()));
        ASSERT_TRUE(raw.sendVersion());
        ASSERT_TRUE(raw.readFrame());
        ASSERT_TRUE(raw.sendSelector(selector::FileTransfer));
        TFileInfo1 info;
        info.FileName = "cut.bin";
        info.FileSize = 5000;
        Bytes md;
        info.writeToMD(md);
        // Only 100 of the 5000 announced bytes follow the record; the scope then ends and the
        // client's destructor closes the socket mid-upload.
        md.resize(md.size() + 100, 'x');
        TCommand frame(cmd::UploadDocument, kTeacher, kRoom, TFileInfo1::kSize + 5000);
        ASSERT_TRUE(raw.sendFrame(frame, md));
    }
    // Waits until only the fixture's two clients are active, so the server has finished with the
    // cut connection before the folder is scanned.
    ASSERT_TRUE(eventually([&] { return server_.stats().active == 2; }));
    std::size_t files = 0;
    // The libraries' index aside, the folder holds only uploaded files.
    for (const auto& e : fs::recursive_directory_iterator(store_.path()))
        files += e.is_regular_file() && e.path().filename() != kLibraryIndexName;
    EXPECT_EQ(files, 0u);
}

}  // namespace
}  // namespace veltrin::server::test

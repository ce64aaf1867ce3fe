// A room that starts with content from its rooms file: the board set and the library are served as
// if they had been drawn and uploaded, an attendee account may start with the microphone allowed,
// and faulty content stops the server naming the line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/core/RoomContent.h"
#include "tests/library/TempFolder.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/ServerTestSupport.h"
#include "wire/BoardStream.h"
#include "wire/ClientStatusPack.h"
#include "wire/FileInfo.h"
#include "wire/UserItem.h"

namespace veltrin::server::test {
namespace {

namespace fs = std::filesystem;

// The room number of the room line, and the room every join below enters.
constexpr std::int32_t kRoom = 1001;

// Just enough of a JPEG for the server: the start marker and a start-of-frame segment of 64 x 48.
const std::string kTinyJpeg = std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x30\x00\x40\x03", 12) +
                              std::string(9, '\x01') + std::string("\xFF\xD9", 2);

// A drawn object of user 101 on the given board; its body is bodySize copies of 0x40 plus the
// local index, so objects 1 and 2 differ byte for byte.
TBoardStreamObject object(std::int32_t board, std::int32_t localIndex, std::size_t bodySize) {
    TBoardStreamObject o;
    o.Header.UserId = 101;
    o.Header.BoardIndex = board;
    o.Header.LocalIndex = localIndex;
    o.Body.assign(bodySize, static_cast<std::uint8_t>(0x40 + localIndex));
    return o;
}

// A board head owned by user 101 with board id "wb-" followed by the index and a 1024 x 768
// original size; boardSet overrides the size for its slide.
TBoardStreamHead head(std::int32_t index, const std::string& title) {
    TBoardStreamHead h;
    h.Index = index;
    h.BoardId = "wb-" + std::to_string(index);
    h.Title = title;
    h.UserId = 101;
    h.OriginalW = 1024;
    h.OriginalH = 768;
    return h;
}

// Board 1 with two objects and board 5, slide 1 of presentation entry 1, with one.
Bytes boardSet() {
    // Both snapshots go into one buffer in order, and the LoadServerBoards test compares the
    // served payload with this exact byte sequence.
    Bytes md;
    const std::vector<TBoardStreamObject> first = {object(1, 1, 30), object(1, 2, 12)};
    BoardStream::writeSnapshotMD(md, head(1, "Whiteboard"), first);
    // The title is written exactly as the LaunchSlideX request below sends it for slide 1, leading
    // spaces included.
    TBoardStreamHead slide = head(5, "   Page 1 of Lesson.pdf");
    slide.PresentationId = 1;
    slide.SlideNo = 1;
    // 64 x 48, the size given in the picture's start-of-frame segment.
    slide.OriginalW = 64;
    slide.OriginalH = 48;
    slide.HasBgImage = true;
    slide.ImageType = 1;
    slide.Image.assign(kTinyJpeg.begin(), kTinyJpeg.end());
    const std::vector<TBoardStreamObject> second = {object(5, 1, 20)};
    BoardStream::writeSnapshotMD(md, slide, second);
    return md;
}

// Five entries, numbered 1 to 5 in order: the presentation is 1, its slides 2 and 3, the document
// 4 and the link 5, which is why the tests expect ids 1, 4 and 5.
const char kLibrary[] = R"(# entries numbered from 1
presentation "Pres_1/Lesson.pdf" "Pres_1" pages=2 group=Science
slide "Pres_1/Slide_1.jpg" "Pres_1" page=1
slide "Pres_1/Slide_2.jpg" "Pres_1" page=2
document "Handout.pdf" "For later" group=Science
link https://example.invalid/water "Water"
)";

// A temporary folder laid out for the rooms text: the presentation and its slides under Pres_1,
// the handout, the library list and the board set.
class RoomContentFolder {
public:
    RoomContentFolder() {
        // Pres_1 has to exist before its files are written.
        fs::create_directories(dir_.path() / "Pres_1");
        dir_.write("Pres_1/Lesson.pdf", "[Presentation]");
        dir_.write("Pres_1/Slide_1.jpg", kTinyJpeg);
        dir_.write("Pres_1/Slide_2.jpg", kTinyJpeg);
        dir_.write("Handout.pdf", "%PDF-1.4 handout");
        dir_.write("library.txt", kLibrary);
        const Bytes boards = boardSet();
        dir_.write("boards.vbs", std::string(boards.begin(), boards.end()));
    }
    const fs::path& path() const { return dir_.path(); }
    // Room 1001 names the board set and the library by paths relative to the folder; extra is
    // appended, and by default makes board 5 the active board.
    std::string roomLine(const std::string& extra = "active-board=5") const {
        return "room 1001 \"Demo\" boards=boards.vbs library=library.txt " + extra + "\n";
    }
    std::string rooms(const std::string& extra = "active-board=5") const {
        return "account teacher teacher 1000 \"Terry Teacher\" uid=101\n"
               "account pat pat 0 \"Pat Pupil\" uid=106 microphone=yes\n"
               "account sam sam 0 \"Sam Student\" uid=102\n" +
               roomLine(extra);
    }
    void write(const std::string& name, const std::string& content) const { dir_.write(name, content); }

private:
    veltrin::test::TempFolder dir_;
};

// Parses the rooms text with the folder as its base directory. On failure the expectation reports
// the line and message, and an empty ServerConfig is returned so the fixture can still be built.
ServerConfig parsed(const RoomContentFolder& folder) {
    auto result = parseConfig(folder.rooms(), folder.path().string());
    EXPECT_TRUE(result.config) << result.error.line << ": " << result.error.message;
    return result.config.value_or(ServerConfig{});
}

class RoomContentServerTest : public ::testing::Test {
protected:
    // folder_ is declared before server_, so it is built first and its files exist when the
    // configuration is parsed.
    RoomContentServerTest() : server_(parsed(folder_)) {}

    // Logs the user on with the password equal to the name, as the accounts define it, then joins
    // room 1001 and expects result 0 from both steps.
    std::unique_ptr<RawClient> join(const std::string& user) {
        auto c = std::make_unique<RawClient>();
        EXPECT_EQ(c->open("127.0.0.1", server_.port(), user, user), 0) << user;
        auto answer = c->join(kRoom);
        EXPECT_TRUE(answer && answer->header.Result == 0) << user;
        return c;
    }
    // On a timeout the expectation fails and an empty Frame is returned, so the caller's checks
    // fail instead of reading a missing answer.
    static Frame request(RawClient& c, std::uint16_t id, const Bytes& payload = {}) {
        EXPECT_TRUE(c.sendFrame(id, payload));
        auto f = c.waitFor(id);
        EXPECT_TRUE(f) << id;
        return f.value_or(Frame{});
    }
    // Writes each value with writeIntMD, in the order given.
    static Bytes ints(std::initializer_list<std::int32_t> values) {
        Bytes md;
        for (auto v : values) VCTools::writeIntMD(md, v);
        return md;
    }

    RoomContentFolder folder_;
    InProcessServer server_;
};

TEST_F(RoomContentServerTest, ServesTheBoardsAndTheActiveBoardOfTheFile) {
    auto teacher = join("teacher");
    const Frame boards = request(*teacher, cmd::LoadServerBoards);
    const Bytes expected = boardSet();
    // The snapshots go out as the file holds them, board after board.
    EXPECT_EQ(boards.payload, expected);
    const Frame active = request(*teacher, cmd::GetActiveBoard);
    MemoryInputStream in{std::span<const std::uint8_t>(active.payload)};
    // Board 5, from the room line's active-board=5.
    EXPECT_EQ(VCTools::readInt(in), 5);
}

TEST_F(RoomContentServerTest, ServesTheLibraryAndLaunchesItsSlides) {
    auto teacher = join("teacher");
    Bytes tag;
    VCTools::writeIntMD(tag, 0);
    VCTools::writeStringIntSizeMD(tag, "");
    const Frame list = request(*teacher, cmd::LoadPresentations, tag);
    MemoryInputStream in{std::span<const std::uint8_t>(list.payload)};
    // Skips the first int of the answer; the second one is the number of presentations.
    VCTools::readInt(in);
    ASSERT_EQ(VCTools::readInt(in), 1);
    TFileInfo1 presentation;
    presentation.readFromStream(in);
    EXPECT_EQ(presentation.ID, 1);
    EXPECT_EQ(presentation.FileName, "Lesson.pdf");
    EXPECT_EQ(presentation.Comment1, "Pres_1");
    // CustomData carries the pages=2 of the library line.
    EXPECT_EQ(presentation.CustomData, 2);
    EXPECT_EQ(presentation.GroupName, "Science");

    const Frame docs = request(*teacher, cmd::LoadSharedDocs);
    MemoryInputStream d{std::span<const std::uint8_t>(docs.payload)};
    TFileInfo count;
    // The first record only carries the number of documents, in its ID.
    count.readFromStream(d);
    ASSERT_EQ(count.ID, 1);
    TFileInfo handout;
    handout.readFromStream(d);
    // Id 4, because the document is the fourth library entry.
    EXPECT_EQ(handout.ID, 4);
    EXPECT_EQ(handout.FileName, "Handout.pdf");
    // 16 is the length of the handout's content written by the folder.
    EXPECT_EQ(handout.FileSize, 16);

    const Frame links = request(*teacher, cmd::LoadInternetLinks);
    MemoryInputStream l{std::span<const std::uint8_t>(links.payload)};
    ASSERT_EQ(VCTools::readInt(l), 1);
    TFileInfo link;
    link.readFromStream(l);
    // Id 5, because the link is the fifth library entry.
    EXPECT_EQ(link.ID, 5);
    EXPECT_EQ(link.FileName, "https://example.invalid/water");
    EXPECT_EQ(link.Comment1, "Water");

    // Slide 1 already has its board (5): the room switches to it. Slide 2 gets a new board after 5.
    auto launch = [&](std::int32_t slide) {
        // The ints 0, 1 and the slide number, then the slide's path with a backslash separator and
        // its title.
        Bytes md = ints({0, 1, slide});
        VCTools::writeStringIntSizeMD(md, "Pres_1\\Slide_" + std::to_string(slide) + ".jpg");
        VCTools::writeStringIntSizeMD(md, "   Page " + std::to_string(slide) + " of Lesson.pdf");
        return md;
    };
    ASSERT_TRUE(teacher->sendFrame(cmd::LaunchSlideX, launch(1)));
    auto switched = teacher->waitFor(cmd::SetActiveBoard);
    ASSERT_TRUE(switched);
    MemoryInputStream s{std::span<const std::uint8_t>(switched->payload)};
    // Slide 1 already has board 5 in the set, so that board is made active.
    EXPECT_EQ(VCTools::readInt(s), 5);
    ASSERT_TRUE(teacher->sendFrame(cmd::LaunchSlideX, launch(2)));
    auto created = teacher->waitFor(cmd::CreateXBoard);
    ASSERT_TRUE(created);
    MemoryInputStream c{std::span<const std::uint8_t>(created->payload)};
    // Board 6, one past the highest index in the set.
    EXPECT_EQ(VCTools::readInt(c), 6);
}

TEST_F(RoomContentServerTest, AnAttendeeWithTheMicrophoneOptionMaySpeakAtOnce) {
    auto teacher = join("teacher");
    auto pat = join("pat");
    auto sam = join("sam");
    // The others learn of each newcomer with its status pack.
    auto micOf = [](const Frame& f) {
        MemoryInputStream in{std::span<const std::uint8_t>(f.payload)};
        TUserItem item;
        item.readFromStream(in);
        TClientStatusPack pack;
        pack.readFromStream(in);
        return std::make_pair(item.UID, pack.Mike_Status);
    };
    auto patArrived = teacher->waitFor(cmd::LoginNotifyEx);
    ASSERT_TRUE(patArrived);
    // Pat (uid 106, microphone=yes) arrives with status 2, and Sam (uid 102, without the option)
    // with 3.
    EXPECT_EQ(micOf(*patArrived), std::make_pair(106, 2));
    auto samArrived = teacher->waitFor(cmd::LoginNotifyEx);
    ASSERT_TRUE(samArrived);
    EXPECT_EQ(micOf(*samArrived), std::make_pair(102, 3));

    ASSERT_TRUE(pat->sendFrame(cmd::ObtainSpeakingChannel));
    auto granted = pat->waitFor(cmd::ObtainSpeakingChannel);
    ASSERT_TRUE(granted);
    // Result 0: Pat gets the channel on request.
    EXPECT_EQ(granted->header.Result, 0);
    ASSERT_TRUE(sam->sendFrame(cmd::ObtainSpeakingChannel));
    std::optional<Frame> refused;
    // Sam first sees Pat's grant, then its own refusal.
    for (int i = 0; i < 2 && (!refused || refused->header.Result == 0); ++i)
        refused = sam->waitFor(cmd::ObtainSpeakingChannel);
    ASSERT_TRUE(refused);
    // Sam is refused with result 2 while Pat holds the channel.
    EXPECT_EQ(refused->header.Result, 2);
}

TEST(RoomContentConfigTest, ContentFaultsNameTheRoomLineAndTheReason) {
    const Bytes good = boardSet();
    const std::string whole(good.begin(), good.end());
    struct Case {
        const char* what;
        std::string boards;   // the board-set file's content
        std::string library;  // the library list's content
        std::string extra;    // more options of the room line
        const char* reason;
    };
    // Three board sets that are complete but break a rule: a board with index 0, board 3 holding
    // an object of board 2, and index 4 used twice.
    Bytes badIndex;
    BoardStream::writeSnapshotMD(badIndex, head(0, "Zero"), {});
    Bytes foreignObject;
    const std::vector<TBoardStreamObject> foreign = {object(2, 1, 8)};
    BoardStream::writeSnapshotMD(foreignObject, head(3, "Three"), foreign);
    Bytes twice;
    BoardStream::writeSnapshotMD(twice, head(4, "Four"), {});
    BoardStream::writeSnapshotMD(twice, head(4, "Four again"), {});
    const std::string library = kLibrary;
    // Each case keeps everything else good, so only the named fault stops parsing. The good set is
    // cut 20 bytes into the first head, a third of the way through, and one byte before the end,
    // which lands in board 2's only object.
    const Case cases[] = {
        {"cut in a board's head", whole.substr(0, 20), library, "", "board 1 is cut short"},
        {"cut in an object", whole.substr(0, whole.size() / 3), library, "", "is cut short"},
        {"cut in the last object", whole.substr(0, whole.size() - 1), library, "", "board 2 is cut short"},
        {"empty", "", library, "", "no boards"},
        {"index 0", std::string(badIndex.begin(), badIndex.end()), library, "", "board 1 has index 0"},
        {"object of another board", std::string(foreignObject.begin(), foreignObject.end()), library, "",
         "holds an object of board 2"},
        {"index twice", std::string(twice.begin(), twice.end()), library, "", "board 2 has index 4 again"},
        {"active board missing", whole, library, "active-board=9", "active board 9 is not among"},
        {"missing library file", whole, library + "document \"nowhere.pdf\"\n", "",
         "library.txt:7: no such file"},
        {"pages missing", whole,
         "presentation \"Pres_1/Lesson.pdf\" \"Pres_1\" pages=3\n" + library.substr(library.find("slide")),
         "", "lacks its Slide_3.jpg"},
        {"slide not a picture", whole,
         "presentation \"Pres_1/Lesson.pdf\" \"Pres_1\" pages=1\nslide \"Handout.pdf\" \"Pres_1\" page=1\n",
         "", "is no JPEG picture"},
        {"unknown entry", whole, library + "poster \"x.png\"\n", "", "library.txt:7: unknown entry 'poster'"},
    };
    // A fresh folder for each case, so no case sees files written for the one before.
    for (const Case& c : cases) {
        RoomContentFolder folder;
        folder.write("boards.vbs", c.boards);
        folder.write("library.txt", c.library);
        const auto result = parseConfig(folder.rooms(c.extra), folder.path().string());
        EXPECT_FALSE(result.config) << c.what;
        EXPECT_EQ(result.error.line, 4) << c.what;
        EXPECT_NE(result.error.message.find(c.reason), std::string::npos)
            << c.what << ": " << result.error.message;
    }
}

TEST(RoomContentProcessTest, TruncatedContentStopsTheServerWithItsError) {
    RoomContentFolder folder;
    const Bytes good = boardSet();
    // Cut inside the last object (a cut between two boards would leave a shorter, sound set).
    folder.write("boards.vbs", std::string(good.begin(), good.end() - 5));
    testkit::ServerProcess::Options options;
    // Absolute paths: the rooms file itself lives elsewhere.
    options.roomsText = "account teacher teacher 1000 \"T\"\nroom 1001 \"Demo\" boards=\"" +
                        (folder.path() / "boards.vbs").string() + "\"\n";
    testkit::ServerProcess server(options);
    EXPECT_FALSE(server.start());
    // The process must end by itself within ten seconds, with status 2.
    EXPECT_EQ(server.waitExit(std::chrono::seconds(10)), 2);
    EXPECT_TRUE(server.waitForStderr(":2: boards: " + (folder.path() / "boards.vbs").string() +
                                     ": board 2 is cut short"));
}

}  // namespace
}  // namespace veltrin::server::test

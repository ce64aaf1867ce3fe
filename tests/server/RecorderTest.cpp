// The session recorder robot: the recorder requests and their results, the recording files the
// robot writes (read back block by block to their end), and the recordings' HTTP service.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "RawClient.h"
#include "ServerProcess.h"
#include "ServerTestSupport.h"
#include "server/features/RecordingsHttp.h"
#include "wire/CommandIds.h"
#include "wire/LogOnRecords.h"
#include "wire/RecorderConfiguration.h"
#include "wire/RecorderIdentity.h"
#include "wire/VCTools.h"

namespace veltrin::server::test {
namespace {

namespace fs = std::filesystem;
using testkit::intPayload;

// Room used by most tests; its recording header carries the name "Demo Classroom", as the main
// test checks.
constexpr std::int32_t kRoom = 1001;
// Added by recorderConfig() with allowRecordings set to false, so a start there must be refused.
constexpr std::int32_t kNoRecordingsRoom = 1005;
// recorderConfig() cuts this room to two seats, so a third person is refused unless the robot
// takes no seat.
constexpr std::int32_t kSmallRoom = 1002;
// A room entered only after the matching cmd::Token frame ("tok-1003") has been accepted.
constexpr std::int32_t kTokenRoom = 1003;
// The teacher's uid, given to openAudio and expected as the UserID of every recorded voice block.
constexpr std::int32_t kTeacher = 101;
// Blocks in a recording file start at this offset; the header fields are read only from the bytes
// before it.
constexpr std::size_t kHeaderSize = 740;
// Byte length of each voice payload that voice() builds.
constexpr std::size_t kVoiceSize = 320;

// ---- a recording file read back the way a player reads it

struct Block {
    // Decoded the same way as a wire frame header; its DataSize gives the length of the payload
    // that follows in the file.
    TCommand header;
    Bytes payload;
};

// The header fields of a recording file, then every block that fits, plus how far reading got.
struct Recording {
    std::int32_t id = 0;
    std::string name;
    double startTime = 0;
    double endTime = 0;
    std::int32_t duration = 0;
    std::int32_t fileSize = 0;
    std::string description;
    std::int32_t blocksCount = 0;
    std::string originalFileName;
    std::vector<Block> blocks;
    // Size of the whole file; the tests compare it with the header's fileSize.
    std::uint64_t bytesRead = 0;
    bool cleanEnd = false;  // the last block ended exactly at the end of the file
};

// Loads the whole file into memory, decodes the fixed header from its first kHeaderSize bytes,
// then walks the blocks. A file shorter than the header yields an empty Recording (no blocks,
// cleanEnd false).
Recording readRecording(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Recording r;
    if (bytes.size() < kHeaderSize) return r;
    // The stream is limited to the header so that a short or wrong string width cannot read into
    // the first block.
    MemoryInputStream in(std::span<const std::uint8_t>(bytes.data(), kHeaderSize));
    r.id = VCTools::readInt(in);
    r.name = VCTools::readFixedString(in, 200);
    r.startTime = VCTools::readDouble(in);
    r.endTime = VCTools::readDouble(in);
    r.duration = VCTools::readInt(in);
    r.fileSize = VCTools::readInt(in);
    r.description = VCTools::readFixedString(in, 250);
    r.blocksCount = VCTools::readInt(in);
    r.originalFileName = VCTools::readFixedString(in, 255);
    std::size_t pos = kHeaderSize;
    // Stops at a trailing piece too short for a header. For example, with 10 stray bytes after the
    // last block, pos stays 10 short of the size and cleanEnd comes out false.
    while (pos + TCommand::kSize <= bytes.size()) {
        const TCommand h = TCommand::decode(bytes.data() + pos);
        // A header whose DataSize runs past the end of the file ends the walk, and that block is
        // not kept.
        if (pos + TCommand::kSize + h.DataSize > bytes.size()) break;
        const auto* p = bytes.data() + pos + TCommand::kSize;
        r.blocks.push_back({h, Bytes(p, p + h.DataSize)});
        pos += TCommand::kSize + h.DataSize;
    }
    r.bytesRead = bytes.size();
    // True only when the last whole block ended on the final byte, so a cut-off tail shows up as
    // false.
    r.cleanEnd = pos == bytes.size();
    return r;
}

// ---- a server with its recordings served over HTTP

ServerConfig recorderConfig() {
    // Starts from the shared test configuration and adds one room where recordings are not
    // allowed.
    ServerConfig c = testConfig();
    RoomConfig closed;
    closed.id = kNoRecordingsRoom;
    closed.name = "No Recordings";
    closed.allowRecordings = false;
    c.rooms.push_back(closed);
    // Two seats.
    for (RoomConfig& room : c.rooms)
        if (room.id == kSmallRoom) room.capacity = 2;
    // The small room's capacity is lowered in place, so every other room keeps its configured
    // size.
    return c;
}

// Makes a fresh, uniquely named folder under the system temp directory for one test's recordings.
fs::path makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "recorder-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, which is why the pattern string's own buffer is passed.
    // EXPECT rather than ASSERT because this function returns a value.
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern;
}

// Runs a server in this process on one io thread: the main protocol and the recordings' HTTP
// service both on ephemeral loopback ports, with every published-recording notice collected for
// the test.
class RecorderServer {
public:
    // io_ is declared before server_, so it exists when the server is built on it.
    explicit RecorderServer(ServerOptions options) : server_(io_, recorderConfig(), options) {
        // Notices arrive on the io thread while the test reads them from its own thread, hence the
        // mutex.
        server_.setNoticeSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            notices_.push_back(line);
        });
        // Port 0 lets the system pick a free port; port() reports the one actually bound.
        port_ = server_.listen("127.0.0.1:0").port();
        httpPort_ = listenRecordingsHttp(server_, "127.0.0.1:0").port();
        // The io loop starts only after both listeners exist, so the ports are valid before any
        // client connects.
        thread_ = std::thread([this] { io_.run(); });
    }
    ~RecorderServer() {
        // The stop is posted so it runs on the io thread; once the server stops, run() returns and
        // the join can finish.
        asio::post(io_, [this] { server_.stop(); });
        thread_.join();
    }

    std::uint16_t port() const { return port_; }
    std::uint16_t httpPort() const { return httpPort_; }
    // Runs a control-command line on the server and answers its reply, or the word "timeout" when
    // none came within five seconds.
    std::string control(const std::string& line) {
        auto f = server_.postControl(line);
        return f.wait_for(5s) == std::future_status::ready ? f.get() : "timeout";
    }
    // Copies under the lock, so callers can keep the result while new notices arrive.
    std::vector<std::string> notices() const {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    // The notice of the n-th published recording (1-based), once it came.
    std::optional<std::string> waitForNotice(std::size_t n) {
        // Polls for up to ten seconds; nullopt when fewer than n notices came. Since n is 1-based,
        // waitForNotice(2) returns notices()[1].
        if (!eventually([&] { return notices().size() >= n; }, 10s)) return std::nullopt;
        return notices()[n - 1];
    }

private:
    // The concurrency hint of 1 matches the single thread that runs the loop.
    asio::io_context io_{1};
    Server server_;
    std::uint16_t port_ = 0;
    std::uint16_t httpPort_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> notices_;
};

// Serialises a recorder configuration that carries only a robot name; the server puts that name in
// the robot's FullName and in the recording's description.
Bytes recorderConfiguration(const std::string& name) {
    TRecorderConfiguration c;
    c.RecorderName = name;
    Bytes out;
    c.writeToMD(out);
    return out;
}

// The result of a recorder request, or nothing when no answer came.
std::optional<std::uint16_t> request(RawClient& c, std::uint16_t id, const Bytes& payload = {},
                                     std::chrono::milliseconds timeout = 5s) {
    // waitFor drops frames with other ids into the client's skipped() list while it waits for the
    // answer with the same command id.
    if (!c.sendFrame(id, payload)) return std::nullopt;
    auto answer = c.waitFor(id, timeout);
    if (!answer) return std::nullopt;
    // Only the Result field matters to the tests; the answer's payload is ignored.
    return answer->header.Result;
}

// A participant's audio channel, logged on to `room`.
std::unique_ptr<RawClient> openAudio(std::uint16_t port, const std::string& user, std::int32_t uid, std::int32_t room) {
    // Opens the second channel a participant uses for voice: version exchange, the audio selector,
    // then a plain login followed by the room as a 16-bit word.
    auto audio = std::make_unique<RawClient>();
    EXPECT_TRUE(audio->connect("127.0.0.1", port));
    EXPECT_TRUE(audio->sendVersion());
    // The version answer must be read off the socket before the selector is sent.
    EXPECT_TRUE(audio->readFrame());
    EXPECT_TRUE(audio->sendSelector(selector::Audio));
    Bytes logOn;
    TSimpleLogin login;
    login.UID = uid;
    login.Username = user;
    // Test accounts use the user name as the password, as logOn does.
    login.Password = user;
    login.writeToMD(logOn);
    // The room goes out as a 16-bit value, so a room id above 65535 would be truncated here.
    VCTools::writeWordMD(logOn, static_cast<std::uint16_t>(room));
    // Sent as raw bytes, not as a frame: this channel's log-on has no frame header.
    EXPECT_TRUE(audio->sendBytes(logOn));
    auto answer = audio->readFrame();
    EXPECT_TRUE(answer && answer->header.Result == 0);
    // Later frames on this channel carry this uid and room index.
    audio->setUid(uid);
    audio->setRoomId(room);
    return audio;
}

Bytes voice(std::uint8_t fill) { return Bytes(kVoiceSize, fill); }
// A pointer payload of 17 bytes all set to `fill`, so pointer blocks in the file can be told apart
// by their fill byte.
Bytes pointer(std::uint8_t fill) { return Bytes(17, fill); }

// Sends voice blocks filled with `fill` until the listener hears one (the robot hears what the
// listener hears, relayed in the same pass).
void speakUntilHeard(RawClient& speaker, RawClient& listener, std::uint8_t fill) {
    // Sends one voice block and waits for the listener's copy; ASSERT failures return from this
    // void helper at once, and a mismatch fails the calling test.
    ASSERT_TRUE(speaker.sendFrame(cmd::AudioBlockOut, voice(fill)));
    auto heard = listener.waitFor(cmd::AudioBlockIn);
    ASSERT_TRUE(heard);
    // Comparing the payload makes sure the block heard is the one just sent, not an earlier fill.
    ASSERT_EQ(heard->payload, voice(fill));
}

// Waits until `c` sees participant `uid` announce online status `status`.
bool waitForStatus(RawClient& c, std::uint32_t uid, std::uint8_t status) {
    // Each waitFor takes the next OnlineStatus frame; the loop ends false when one times out.
    // Status frames of other users or values are read and passed over.
    while (auto f = c.waitFor(cmd::OnlineStatus))
        if (f->header.UserID == uid && f->payload == Bytes{status}) return true;
    return false;
}

// Everything `c` received before the answer to a request sent now. The server handles a
// connection's frames in order, so whatever `c`'s earlier commands caused is in there.
std::vector<Frame> receivedUntilAnswer(RawClient& c) {
    // Frames skipped before this call are left out of the result.
    const std::size_t before = c.skipped().size();
    // HostAccountType is just a request whose answer marks the point: everything before that
    // answer is returned.
    EXPECT_TRUE(c.sendFrame(cmd::HostAccountType));
    EXPECT_TRUE(c.waitFor(cmd::HostAccountType));
    // A copy of the frames skipped while waiting for the marker answer, in arrival order.
    return {c.skipped().begin() + static_cast<std::ptrdiff_t>(before), c.skipped().end()};
}

std::string fileOfUrl(const std::string& notice) {
    const auto slash = notice.find("/recordings/");
    const auto end = notice.find(' ', slash);
    return notice.substr(slash + 12, end - slash - 12);
}

// Each test gets its own recordings folder and a fresh in-process server that writes there.
class RecorderTest : public ::testing::Test {
protected:
    // dir_ is declared before server_, so the folder exists before the server's options are built
    // from it.
    RecorderTest() : dir_(makeTempDir()), server_(optionsFor(dir_)) {}
    ~RecorderTest() override {
        // The error_code form keeps a removal failure from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    static ServerOptions optionsFor(const fs::path& dir) {
        ServerOptions o;
        o.recordingsDir = dir.string();
        // Zero here, while RateLimitedHttpTest sets a nonzero rate to test pacing.
        o.httpRate = 0;
        return o;
    }

    // A participant on the main channel, logged on and joined; a failure is reported with the
    // user's name, and the client is returned anyway.
    std::unique_ptr<RawClient> logOn(const std::string& user, std::int32_t room) {
        auto c = std::make_unique<RawClient>();
        EXPECT_EQ(c->open("127.0.0.1", server_.port(), user, user), 0) << user;
        auto answer = c->join(room);
        EXPECT_TRUE(answer && answer->header.Result == 0) << user << " joining " << room;
        return c;
    }

    fs::path dir_;
    RecorderServer server_;
};

// One recording made with a pause in the middle: marks 1, 2 and 3 go out before, during and after
// the pause. The file must then show voice and pointer blocks only outside the pause, every relay
// mark, and the robot's status changes in order.
TEST_F(RecorderTest, RobotRecordsTheRoomWithVoiceAndAPause) {
    auto teacher = logOn("teacher", kRoom);
    auto student = logOn("student1", kRoom);
    auto teacherAudio = openAudio(server_.port(), "teacher", kTeacher, kRoom);
    auto studentAudio = openAudio(server_.port(), "student1", 102, kRoom);
    // The teacher takes the speaking channel first, so the teacher's voice is relayed.
    ASSERT_EQ(request(*teacher, cmd::ObtainSpeakingChannel), 0);

    ASSERT_EQ(request(*teacher, cmd::StartRecorder, recorderConfiguration("Lesson Robot")), 0);
    // The others see the robot arrive as a participant with the recorder's identity.
    auto arrival = student->waitFor(cmd::LoginNotifyEx);
    ASSERT_TRUE(arrival);
    MemoryInputStream in(arrival->payload);
    const TUserItem robot = VCTools::readUserItem(in);
    EXPECT_EQ(robot.Email, kRecorderEmail);
    EXPECT_EQ(robot.FullName, "Lesson Robot");
    // Kept for matching the robot's OnlineStatus frames, both live and in the file.
    const auto robotUid = static_cast<std::uint32_t>(robot.UID);

    speakUntilHeard(*teacherAudio, *studentAudio, 1);
    ASSERT_TRUE(teacher->sendFrame(cmd::Pointer, pointer(1)));
    ASSERT_TRUE(teacher->sendFrame(kPlainRelayId, Bytes{1}));

    // Waiting for the student's copy of the relay ensures the robot saw mark 1 before the pause is
    // requested.
    ASSERT_TRUE(student->waitFor(kPlainRelayId));
    // The first PauseRecorder pauses; the student then sees the robot's status become 1.
    ASSERT_EQ(request(*teacher, cmd::PauseRecorder), 0);
    ASSERT_TRUE(waitForStatus(*student, robotUid, 1));
    speakUntilHeard(*teacherAudio, *studentAudio, 2);
    ASSERT_TRUE(teacher->sendFrame(cmd::Pointer, pointer(2)));
    ASSERT_TRUE(teacher->sendFrame(kPlainRelayId, Bytes{2}));
    ASSERT_TRUE(student->waitFor(kPlainRelayId));
    // The second PauseRecorder resumes, and the robot's status goes back to 0.
    ASSERT_EQ(request(*teacher, cmd::PauseRecorder), 0);
    ASSERT_TRUE(waitForStatus(*student, robotUid, 0));

    speakUntilHeard(*teacherAudio, *studentAudio, 3);
    ASSERT_TRUE(teacher->sendFrame(kPlainRelayId, Bytes{3}));
    ASSERT_TRUE(student->waitFor(kPlainRelayId));
    ASSERT_EQ(request(*teacher, cmd::StopRecorder), 0);

    // The recording is published once the stop is handled; its notice holds the HTTP URL and the
    // block and byte counts.
    const auto notice = server_.waitForNotice(1);
    ASSERT_TRUE(notice);
    const std::string name = fileOfUrl(*notice);
    EXPECT_EQ(*notice, "recorded 1001 http://127.0.0.1:" + std::to_string(server_.httpPort()) + "/recordings/" + name +
                           " blocks=" + std::to_string(readRecording(dir_ / name).blocks.size()) +
                           " bytes=" + std::to_string(fs::file_size(dir_ / name)));
    // Drops the four-character extension and checks that no ".part" file of the same stem is left
    // after publishing.
    EXPECT_FALSE(fs::exists(dir_ / (name.substr(0, name.size() - 4) + ".part")));

    const Recording r = readRecording(dir_ / name);
    // Read to the end: the header's counts are what the file holds.
    EXPECT_TRUE(r.cleanEnd);
    EXPECT_EQ(r.blocks.size(), static_cast<std::size_t>(r.blocksCount));
    EXPECT_EQ(r.bytesRead, static_cast<std::uint64_t>(r.fileSize));
    EXPECT_EQ(r.name, "Demo Classroom");
    EXPECT_EQ(r.description, "Lesson Robot");
    EXPECT_EQ(r.originalFileName, name);
    ASSERT_FALSE(r.blocks.empty());

    // Block 1 is the robot's join answer, at the start of the replay clock.
    EXPECT_EQ(r.blocks[0].header.CommandID, cmd::JoinVirtualRoom);
    // The expected minimum payload size of the join answer, as given.
    EXPECT_GE(r.blocks[0].payload.size(), 1484u);
    EXPECT_EQ(r.blocks[0].header.TimeStamp, r.startTime);
    EXPECT_LE(r.startTime, r.endTime);
    EXPECT_GE(r.duration, 0);
    EXPECT_LE(r.blocks.back().header.TimeStamp, r.endTime);
    // Timestamps never go back from one block to the next; the message names the block 1-based.
    for (std::size_t i = 1; i < r.blocks.size(); ++i)
        EXPECT_LE(r.blocks[i - 1].header.TimeStamp, r.blocks[i].header.TimeStamp) << "block " << i + 1;

    // The answers to the robot's join requests open the recording.
    std::vector<std::uint16_t> ids;
    // Only the command ids, in file order, for the presence checks below.
    for (const Block& b : r.blocks) ids.push_back(b.header.CommandID);
    for (const std::uint16_t id : {cmd::GetClientIDs, cmd::GetActiveBoard, cmd::GetBoardView, cmd::ClientStatusPack,
                                   cmd::GetChatStatus, cmd::GetNotesStatus})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "answer to " << id;

    // Voice and pointer blocks of the paused stretch are gone; everything else is kept.
    auto count = [&](std::uint16_t id, const Bytes& payload) {
        // Counts blocks with both this command id and exactly this payload.
        return std::count_if(r.blocks.begin(), r.blocks.end(),
                             [&](const Block& b) { return b.header.CommandID == id && b.payload == payload; });
    };
    EXPECT_GE(count(cmd::AudioBlockIn, voice(1)), 1);
    // Voice sent during the pause must not be in the file.
    EXPECT_EQ(count(cmd::AudioBlockIn, voice(2)), 0);
    EXPECT_GE(count(cmd::AudioBlockIn, voice(3)), 1);
    for (const Block& b : r.blocks)
        if (b.header.CommandID == cmd::AudioBlockIn) {
            // Only the teacher spoke, so every recorded voice block carries the teacher's uid.
            EXPECT_EQ(b.header.UserID, static_cast<std::uint32_t>(kTeacher));
        }
    EXPECT_EQ(count(cmd::Pointer, pointer(1)), 1);
    // Pointer moves made during the pause are dropped as well.
    EXPECT_EQ(count(cmd::Pointer, pointer(2)), 0);
    // Each relay mark is kept exactly once, paused or not.
    for (std::uint8_t mark : {1, 2, 3}) EXPECT_EQ(count(kPlainRelayId, Bytes{mark}), 1) << int(mark);

    // The robot showed itself away while paused: its own status, in order with what it held.
    std::vector<std::uint8_t> statuses;
    // Relay marks and the robot's statuses in one list; a status is stored as 100 plus its value
    // so the two kinds cannot be confused.
    std::vector<std::uint8_t> relayOrder;
    for (const Block& b : r.blocks) {
        if (b.header.CommandID == cmd::OnlineStatus && b.header.UserID == robotUid && !b.payload.empty())
            statuses.push_back(b.payload[0]);
        if (b.header.CommandID == kPlainRelayId) relayOrder.push_back(b.payload.at(0));
        // The expected list {1, 101, 2, 100, 3} reads: mark 1, away (status 1), mark 2, back
        // (status 0), mark 3.
        if (b.header.CommandID == cmd::OnlineStatus && b.header.UserID == robotUid) relayOrder.push_back(100 + b.payload.at(0));
    }
    EXPECT_EQ(statuses, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(relayOrder, (std::vector<std::uint8_t>{1, 101, 2, 100, 3}));

    // The control command lists the one published recording by its file name.
    EXPECT_EQ(server_.control("recordings"), "recordings " + name);
}

// The cases run in order against one room and build on each other: the robot does not exist at
// first, then one is started, paused, resumed and stopped.
TEST_F(RecorderTest, RequestResults) {
    auto teacher = logOn("teacher", kRoom);
    auto student = logOn("student1", kRoom);
    auto admin = logOn("admin", kNoRecordingsRoom);

    struct Case {
        const char* what;
        RawClient* who;
        std::uint16_t id;
        Bytes payload;
        // A case without a result is checked by making sure no frame with its command id came back
        // before a marker answer.
        std::optional<std::uint16_t> result;  // nothing: dropped without an answer
    };
    // An empty robot name, so that the recording made here gets the default description.
    const Bytes config = recorderConfiguration("");
    const std::vector<Case> cases = {
        {"pause without a robot", teacher.get(), cmd::PauseRecorder, {}, 1},
        {"stop without a robot", teacher.get(), cmd::StopRecorder, {}, 1},
        {"start where recordings are not allowed", admin.get(), cmd::StartRecorder, config, 1},
        {"start by an attendee", student.get(), cmd::StartRecorder, config, std::nullopt},
        {"start with a short configuration", teacher.get(), cmd::StartRecorder, Bytes(10, 0), std::nullopt},
        {"start", teacher.get(), cmd::StartRecorder, config, 0},
        {"start again", teacher.get(), cmd::StartRecorder, config, 42},
        {"pause by an attendee", student.get(), cmd::PauseRecorder, {}, std::nullopt},
        {"stop by an attendee", student.get(), cmd::StopRecorder, {}, std::nullopt},
        {"pause", teacher.get(), cmd::PauseRecorder, {}, 0},
        {"resume", teacher.get(), cmd::PauseRecorder, {}, 0},
        {"stop", teacher.get(), cmd::StopRecorder, {}, 0},
        {"stop again", teacher.get(), cmd::StopRecorder, {}, 1},
    };
    // A case with an expected result uses request(); the others are sent and then checked against
    // everything received up to the marker.
    for (const Case& c : cases) {
        if (c.result) {
            EXPECT_EQ(request(*c.who, c.id, c.payload), c.result) << c.what;
        } else {
            ASSERT_TRUE(c.who->sendFrame(c.id, c.payload));
            const auto seen = receivedUntilAnswer(*c.who);
            // None of the frames received before the marker may carry the case's command id.
            EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [&](const Frame& f) { return f.header.CommandID == c.id; }))
                << c.what;
        }
    }
    // The default robot name stands in for an empty one.
    const auto notice = server_.waitForNotice(1);
    ASSERT_TRUE(notice);
    EXPECT_EQ(readRecording(dir_ / fileOfUrl(*notice)).description, "Session Recorder (Robot)");
}

// The robot is the server's own: it needs no entry token, enters a full room, and takes no seat.
TEST_F(RecorderTest, TheRobotRecordsRoomsThatNeedATokenOrAreFull) {
    // The admin goes into the token room by hand: the token is sent first, then the join.
    auto guest = std::make_unique<RawClient>();
    ASSERT_EQ(guest->open("127.0.0.1", server_.port(), "admin", "admin"), 0);
    // sendFrame uses the room id as the RoomIndex, so it is set before the token frame is sent.
    guest->setRoomId(kTokenRoom);
    ASSERT_TRUE(guest->sendFrame(cmd::Token, testkit::tokenPayload("tok-1003")));
    ASSERT_TRUE(guest->waitFor(cmd::Token));
    const auto joined = guest->join(kTokenRoom);
    ASSERT_TRUE(joined && joined->header.Result == 0);

    auto teacher = logOn("teacher", kSmallRoom);
    auto student = logOn("student1", kSmallRoom);
    // Both moderators start a robot, in the token room and in the small room, with the default
    // name.
    for (RawClient* moderator : {guest.get(), teacher.get()})
        EXPECT_EQ(request(*moderator, cmd::StartRecorder, recorderConfiguration("")), 0) << moderator->uid();

    // The robot in the small room left both seats to people.
    student.reset();
    ASSERT_TRUE(teacher->waitFor(cmd::PartNotify));
    auto next = std::make_unique<RawClient>();
    ASSERT_EQ(next->open("127.0.0.1", server_.port(), "student2", "student2"), 0);
    const auto seated = next->join(kSmallRoom);
    ASSERT_TRUE(seated);
    EXPECT_EQ(seated->header.Result, 0);
    auto third = std::make_unique<RawClient>();
    ASSERT_EQ(third->open("127.0.0.1", server_.port(), "student3", "student3"), 0);
    // With the teacher and student2 seated, the third person finds both seats taken even though
    // the robot is also present.
    const auto refused = third->join(kSmallRoom);
    ASSERT_TRUE(refused);
    // The refusal Result value the test expects for a full room.
    EXPECT_EQ(refused->header.Result, 4) << "the room is full";

    // Stopping the token room's robot first is what puts its notice before the small room's.
    for (RawClient* moderator : {guest.get(), teacher.get()}) EXPECT_EQ(request(*moderator, cmd::StopRecorder), 0);
    const auto first = server_.waitForNotice(1);
    const auto second = server_.waitForNotice(2);
    ASSERT_TRUE(first && second);
    // rfind with position 0 is a prefix test: it is 0 only when the notice starts with the given
    // text.
    EXPECT_EQ(first->rfind("recorded 1003 ", 0), 0u) << *first;
    EXPECT_EQ(second->rfind("recorded 1002 ", 0), 0u) << *second;
}

// When the last person leaves, the robot's recording is ended and published whole, and the room
// can record again later.
TEST_F(RecorderTest, LastLeaverEndsTheRecordingAndKeepsIt) {
    auto teacher = logOn("teacher", kRoom);
    ASSERT_EQ(request(*teacher, cmd::StartRecorder, recorderConfiguration("Robot")), 0);
    // The teacher was the only person, so closing the connection leaves the room to the robot
    // alone.
    teacher->close();
    const auto notice = server_.waitForNotice(1);
    ASSERT_TRUE(notice);
    const Recording r = readRecording(dir_ / fileOfUrl(*notice));
    EXPECT_TRUE(r.cleanEnd);
    EXPECT_EQ(r.blocks.size(), static_cast<std::size_t>(r.blocksCount));
    EXPECT_EQ(r.bytesRead, static_cast<std::uint64_t>(r.fileSize));
    // The room may record again, into a new file.
    auto again = logOn("teacher", kRoom);
    ASSERT_EQ(request(*again, cmd::StartRecorder, recorderConfiguration("Robot")), 0);
    ASSERT_EQ(request(*again, cmd::StopRecorder), 0);
    const auto second = server_.waitForNotice(2);
    ASSERT_TRUE(second);
    // A second recording of the same room gets its own file name.
    EXPECT_NE(fileOfUrl(*second), fileOfUrl(*notice));
}

// A file size limit makes the disk refuse the recording part-way, as a full disk would.
class FileSizeLimit {
public:
    // The limit is process-wide, so it also applies to the in-process server's file writes. With
    // SIGXFSZ ignored, a write past the limit fails with an error instead of killing the test
    // process.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit and then the signal handler, in the reverse of the order they were set.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

// Exceeding the file size limit during a recording must stop the robot and keep a consistent file
// of what was written before the limit.
TEST_F(RecorderTest, WriteErrorStopsTheRobotAndKeepsWhatReachedTheDisk) {
    constexpr rlim_t kLimit = 200000;
    auto teacher = logOn("teacher", kRoom);
    auto student = logOn("student1", kRoom);
    ASSERT_EQ(request(*teacher, cmd::StartRecorder, recorderConfiguration("Robot")), 0);
    // Set after the start, so the recording's opening happens without the limit.
    FileSizeLimit limit(kLimit);
    // Far more than the limit, in blocks the robot gathers before writing.
    const Bytes big(64 * 1024, 9);
    // 40 blocks of 64 KiB is about 2.6 MB, far past the 200000-byte limit.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(teacher->sendFrame(kPlainRelayId, big));

    // The moderator learns that the recorder has exited; the attendee does not.
    auto stopped = teacher->waitFor(cmd::StopRecorder, 10s);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->header.Result, 2);
    // The student's frames up to a marker answer must hold no StopRecorder.
    const auto seen = receivedUntilAnswer(*student);
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](const Frame& f) { return f.header.CommandID == cmd::StopRecorder; }));

    const auto notice = server_.waitForNotice(1);
    ASSERT_TRUE(notice);
    const Recording r = readRecording(dir_ / fileOfUrl(*notice));
    EXPECT_TRUE(r.cleanEnd);
    // Nothing past the limit reached the disk, yet the header counts still match what was written.
    EXPECT_LE(r.bytesRead, kLimit);
    EXPECT_EQ(r.blocks.size(), static_cast<std::size_t>(r.blocksCount));
    EXPECT_EQ(r.bytesRead, static_cast<std::uint64_t>(r.fileSize));
    ASSERT_FALSE(r.blocks.empty());
    EXPECT_EQ(r.blocks[0].header.CommandID, cmd::JoinVirtualRoom);
    // The robot is gone: a pause finds none.
    EXPECT_EQ(request(*teacher, cmd::PauseRecorder), 1);
}

// The recordings folder is set under a regular file, so it can never be created; starting a
// recorder must then fail with Result 2.
TEST(RecorderWriteFailure, StartRefusedWhenTheFolderCannotBeMade) {
    const fs::path dir = makeTempDir();
    const fs::path blocker = dir / "a-file";
    // A plain file where the recordings path needs a directory.
    std::ofstream(blocker) << "not a folder";
    ServerOptions o;
    o.recordingsDir = (blocker / "recordings").string();
    RecorderServer server(o);
    RawClient teacher;
    ASSERT_EQ(teacher.open("127.0.0.1", server.port(), "teacher", "teacher"), 0);
    ASSERT_TRUE(teacher.join(kRoom));
    EXPECT_EQ(request(teacher, cmd::StartRecorder, recorderConfiguration("Robot")), 2);
    fs::remove_all(dir);
}

// ---- HTTP

struct HttpAnswer {
    int status = 0;
    std::string head;
    Bytes body;
    std::optional<std::uint64_t> contentLength;
};

// A blocking TCP connection to the loopback address; -1 when connect fails, and the socket is
// closed in that case.
int connectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads until the server closes, or until the timeout passes (then `complete` is false).
struct RawRead {
    Bytes bytes;
    bool complete = false;
};
// Collects bytes with poll and read until the peer closes, the deadline passes, or stopAfter bytes
// are held. The remaining time is worked out again before each poll, so the total wait stays
// within the timeout.
RawRead readAll(int fd, std::chrono::milliseconds timeout, std::size_t stopAfter = SIZE_MAX) {
    RawRead out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::uint8_t buf[65536];
    while (out.bytes.size() < stopAfter) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Timing out returns what came so far with complete false; StallHoldsTheBodyUntilReleased
        // relies on this to get the head alone.
        if (left.count() <= 0) return out;
        pollfd p{fd, POLLIN, 0};
        // A poll timeout or error also counts as incomplete.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return out;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            // A read of 0 is end of stream and counts as complete; a read error returns
            // incomplete.
            out.complete = n == 0;
            return out;
        }
        out.bytes.insert(out.bytes.end(), buf, buf + n);
    }
    return out;
}

// Splits a raw answer at the first blank line. Without one, every field stays empty and the status
// is 0.
HttpAnswer parse(const Bytes& raw) {
    HttpAnswer a;
    const std::string text(raw.begin(), raw.end());
    const auto end = text.find("\r\n\r\n");
    if (end == std::string::npos) return a;
    a.head = text.substr(0, end);
    // The status starts after "HTTP/1.1 " (9 characters), so "HTTP/1.1 404 Not Found" gives 404.
    a.status = std::atoi(a.head.c_str() + 9);
    if (const auto at = a.head.find("Content-Length: "); at != std::string::npos)
        a.contentLength = std::strtoull(a.head.c_str() + at + 16, nullptr, 10);
    // Everything after the blank line is the body, however much of it arrived.
    a.body.assign(raw.begin() + static_cast<std::ptrdiff_t>(end + 4), raw.end());
    return a;
}

// One request per connection. Nothing is returned unless the server closed the connection within
// the timeout, so these tests rely on the service closing after each answer.
std::optional<HttpAnswer> http(std::uint16_t port, const std::string& method, const std::string& target,
                               std::chrono::milliseconds timeout = 10s) {
    const int fd = connectTo(port);
    if (fd < 0) return std::nullopt;
    // A minimal HTTP/1.1 request with only a Host header.
    const std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ::close(fd);
        return std::nullopt;
    }
    const RawRead raw = readAll(fd, timeout);
    ::close(fd);
    if (!raw.complete) return std::nullopt;
    return parse(raw.bytes);
}

// Adds a helper that makes one short recording and answers its published file name.
class RecordingsHttpTest : public RecorderTest {
protected:
    // A published recording of the demo room; answers its file name.
    std::string record() {
        // Counting the notices first lets this be called more than once in a test.
        const std::size_t before = server_.notices().size();
        auto teacher = logOn("teacher", kRoom);
        EXPECT_EQ(request(*teacher, cmd::StartRecorder, recorderConfiguration("Robot")), 0);
        EXPECT_EQ(request(*teacher, cmd::StopRecorder), 0);
        const auto notice = server_.waitForNotice(before + 1);
        EXPECT_TRUE(notice);
        // An empty name when no notice came; callers check for it.
        return notice ? fileOfUrl(*notice) : std::string();
    }
};

// The HTTP service serves only published recordings: GET gives the file's exact bytes, HEAD gives
// only the head, and every other file or path is unknown.
TEST_F(RecordingsHttpTest, ServesPublishedRecordingsOnly) {
    const std::string name = record();
    ASSERT_FALSE(name.empty());
    std::ifstream file(dir_ / name, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    auto get = http(server_.httpPort(), "GET", "/recordings/" + name);
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(get->contentLength, bytes.size());
    EXPECT_EQ(get->body, bytes);

    auto head = http(server_.httpPort(), "HEAD", "/recordings/" + name);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->contentLength, bytes.size());
    EXPECT_TRUE(head->body.empty());

    // A file of the folder that is not published, and every way out of the folder, are unknown.
    std::ofstream(dir_ / "other.vc8") << "not published";
    // A file just outside the recordings folder, which the escape attempts below try to reach.
    std::ofstream(dir_.parent_path() / "outside.vc8") << "outside";
    const std::string stem = name.substr(0, name.size() - 4);
    // Each target must get 404: an unpublished file, the unfinished ".part" name, the bare stem,
    // encoded and plain "..", doubled or "./" segments, the wrong prefix, the bare prefix, and a
    // path that leaves the root.
    for (const std::string& target : std::vector<std::string>{"/recordings/other.vc8", "/recordings/" + stem + ".part", "/recordings/" + stem, "/recordings/../outside.vc8",
          "/recordings/%2e%2e/outside.vc8", "/recordings/..%2foutside.vc8", "/recordings//" + name,
          "/recordings/./" + name, "/" + name, "/recordings/", "/../" + dir_.filename().string() + "/" + name}) {
        auto answer = http(server_.httpPort(), "GET", target);
        ASSERT_TRUE(answer) << target;
        EXPECT_EQ(answer->status, 404) << target;
    }
    fs::remove(dir_.parent_path() / "outside.vc8");

    auto post = http(server_.httpPort(), "POST", "/recordings/" + name);
    ASSERT_TRUE(post);
    // A method other than GET and HEAD must get 405.
    EXPECT_EQ(post->status, 405);

    // Garbage instead of a request gets an answer and a closed connection, and the service goes on.
    const int fd = connectTo(server_.httpPort());
    ASSERT_GE(fd, 0);
    // 10000 bytes with no line break cannot be a request.
    const std::string junk(10000, 'x');
    static_cast<void>(::write(fd, junk.data(), junk.size()));
    const RawRead raw = readAll(fd, 10s);
    ::close(fd);
    EXPECT_TRUE(raw.complete);
    EXPECT_EQ(parse(raw.bytes).status, 400);
    // The service still answers a normal request after the bad one.
    EXPECT_EQ(http(server_.httpPort(), "GET", "/recordings/" + name)->status, 200);
}

TEST_F(RecordingsHttpTest, StallHoldsTheBodyUntilReleased) {
    const std::string name = record();
    ASSERT_FALSE(name.empty());
    const auto size = fs::file_size(dir_ / name);
    // The control command answers "ok" and the command; while the stall is on, answers are sent
    // without their bodies.
    EXPECT_EQ(server_.control("http-stall on"), "ok http-stall on");

    const int fd = connectTo(server_.httpPort());
    ASSERT_GE(fd, 0);
    // The request has no Host header; the head must still come.
    const std::string text = "GET /recordings/" + name + " HTTP/1.1\r\n\r\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // The head comes, the body does not: the read ends by its timeout with the head alone.
    const RawRead stalled = readAll(fd, 500ms);
    EXPECT_FALSE(stalled.complete);
    const HttpAnswer head = parse(stalled.bytes);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.contentLength, size);
    EXPECT_TRUE(head.body.empty());

    EXPECT_EQ(server_.control("http-stall off"), "ok http-stall off");
    // After the stall is turned off, the rest is the body alone, because the head was already
    // read.
    const RawRead rest = readAll(fd, 10s);
    ::close(fd);
    EXPECT_TRUE(rest.complete);
    EXPECT_EQ(rest.bytes.size(), size);
    // Any argument other than on or off is refused with an error line.
    EXPECT_EQ(server_.control("http-stall maybe"), "error http-stall needs on or off");
}

// A server whose HTTP service sends bodies at kRate, for timing checks.
class RateLimitedHttpTest : public ::testing::Test {
protected:
    // The rate the service is configured with; the test expects a body to take at least 0.9 × size
    // / kRate seconds.
    static constexpr std::uint64_t kRate = 8000;
    RateLimitedHttpTest() : dir_(makeTempDir()), server_(options(dir_)) {}
    // This destructor uses the throwing form of remove_all, unlike RecorderTest's.
    ~RateLimitedHttpTest() override { fs::remove_all(dir_); }
    static ServerOptions options(const fs::path& dir) {
        ServerOptions o;
        o.recordingsDir = dir.string();
        o.httpRate = kRate;
        return o;
    }
    fs::path dir_;
    RecorderServer server_;
};

TEST_F(RateLimitedHttpTest, BodyComesNoFasterThanTheRate) {
    RawClient teacher;
    ASSERT_EQ(teacher.open("127.0.0.1", server_.port(), "teacher", "teacher"), 0);
    ASSERT_TRUE(teacher.join(kRoom));
    ASSERT_EQ(request(teacher, cmd::StartRecorder, recorderConfiguration("Robot")), 0);
    ASSERT_EQ(request(teacher, cmd::StopRecorder), 0);
    const auto notice = server_.waitForNotice(1);
    ASSERT_TRUE(notice);
    const std::string name = fileOfUrl(*notice);
    const auto size = fs::file_size(dir_ / name);
    // A file must exceed half of kRate for the pacing to show. For example, with 12000 bytes the
    // download must take at least 0.9 × 12000 / 8000 = 1.35 s.
    ASSERT_GT(size, kRate / 2);  // long enough for the rate to show

    const auto start = std::chrono::steady_clock::now();
    // A 30-second timeout leaves room for the paced transfer.
    auto get = http(server_.httpPort(), "GET", "/recordings/" + name, 30s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(get);
    EXPECT_EQ(get->body.size(), size);
    EXPECT_GE(seconds, 0.9 * static_cast<double>(size) / static_cast<double>(kRate));
}

// ---- the executable: options, printed lines and the end of the process

TEST(RecorderProcess, PrintsItsAddressesAndKeepsTheRecordingAtSigterm) {
    // The real executable, started with a recordings folder and an HTTP listener on an ephemeral
    // port.
    const fs::path dir = makeTempDir();
    testkit::ServerProcess::Options options;
    options.extraArgs = {"--recordings", dir.string(), "--http", "127.0.0.1:0"};
    testkit::ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_EQ(server.httpAddress().rfind("127.0.0.1:", 0), 0u);
    const std::string httpPort = server.httpAddress().substr(10);
    ASSERT_NE(httpPort, "0");

    RawClient teacher;
    ASSERT_EQ(teacher.open("127.0.0.1", server.port(), "teacher", "teacher"), 0);
    ASSERT_TRUE(teacher.join(kRoom));
    ASSERT_EQ(request(teacher, cmd::StartRecorder, recorderConfiguration("Robot")), 0);
    ASSERT_TRUE(teacher.sendFrame(kPlainRelayId, Bytes{7}));
    // Before the stop, the recording in progress is not listed, so the reply has no names.
    EXPECT_EQ(server.control("recordings"), "recordings");

    // SIGTERM must end the process with exit code 0 and still publish the recording it had in
    // progress.
    EXPECT_EQ(server.signalAndWait(SIGTERM), 0);
    // The notice is looked for in the process's output by its "recorded " prefix.
    const auto notice = server.waitForNotice("recorded ");
    ASSERT_TRUE(notice);
    const std::string name = fileOfUrl(*notice);
    EXPECT_EQ(notice->rfind("recorded 1001 http://127.0.0.1:" + httpPort + "/recordings/" + name + " blocks=", 0), 0u);
    const Recording r = readRecording(dir / name);
    EXPECT_TRUE(r.cleanEnd);
    EXPECT_EQ(r.blocks.size(), static_cast<std::size_t>(r.blocksCount));
    EXPECT_EQ(r.bytesRead, static_cast<std::uint64_t>(r.fileSize));
    // The counts in the notice must equal those in the file's header.
    EXPECT_NE(notice->find(" blocks=" + std::to_string(r.blocksCount) + " bytes=" + std::to_string(r.fileSize)),
              std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace veltrin::server::test

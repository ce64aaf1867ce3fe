/*
 * Exercises the video channel of an in-process server through raw client connections: logging on,
 * publishing, subscribing, pulling frames one at a time, and being ended. Each test first joins
 * users to a room over a main connection (Member), then opens separate video connections with
 * openVideo. A publisher sends a format with VideoPublish and then frames, and viewers subscribe
 * by the publisher's uid. After that, viewers pull frames with VideoRequestFrame through
 * nextFrameNo. publish waits on the server's frame counter so that later reads see every frame
 * already taken in.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "InProcessServer.h"
#include "RawClient.h"
#include "wire/CommandIds.h"
#include "wire/VideoRecords.h"

namespace veltrin::server {
namespace {

using test::InProcessServer;
using testkit::Frame;
using testkit::RawClient;
using namespace std::chrono_literals;

// Every Member joins this room, and openVideo logs on to it unless a test passes another.
constexpr int kRoom = 1001;

// A user's main connection, logged on with the user name as both name and password and joined to
// kRoom; video log-ons are checked against this online user.
struct Member {
    Member(InProcessServer& server, const std::string& user) {
        EXPECT_EQ(main.open("127.0.0.1", server.port(), user, user), 0);
        EXPECT_TRUE(main.join(kRoom));
    }
    RawClient main;
};

// A video connection logged on as `user` in `mode`; answers the log-on's Result (-1: no answer).
int openVideo(RawClient& c, InProcessServer& server, const std::string& user, const std::string& password,
              std::int32_t uid, std::int32_t mode, std::int32_t room = kRoom) {
    // The version exchange has to finish with Result 0 before the Video selector is sent, so the
    // connection is chosen only after the handshake.
    if (!c.connect("127.0.0.1", server.port()) || !c.sendVersion()) return -1;
    auto version = c.readFrame();
    if (!version || version->header.Result != 0 || !c.sendSelector(selector::Video)) return -1;
    // The uid and room are set on the client before the log-on bytes are built and sent, and they
    // match the values written into the log-on itself.
    c.setUid(uid);
    c.setRoomId(room);
    const Bytes logOn = videocmd::logOn(uid, room, user, password, mode);
    if (!c.sendBytes(logOn)) return -1;
    // Only the VideoLogOn answer is returned; any frame of another command that arrives first is
    // passed over by waitFor.
    auto answer = c.waitFor(cmd::VideoLogOn);
    return answer ? answer->header.Result : -1;
}

// Builds a serialized VideoFormat whose bitmap header describes a w×h picture, with the given
// frame rate and a fixed key-frame rate of 5.
Bytes format(std::uint32_t w, std::uint32_t h, std::uint16_t rate) {
    VideoFormat f;
    f.bmih = TBitmapInfoHeader::forPicture(static_cast<int>(w), static_cast<int>(h));
    f.frameRate = rate;
    f.keyFrameRate = 5;
    Bytes out;
    f.writeToMD(out);
    return out;
}

// Builds a serialized frame header that claims 4 data bytes, followed by exactly 4 fill bytes, so
// the claimed size matches the body unless a test changes it.
Bytes framePayload(bool key, std::uint32_t frameNo, std::uint8_t fill = 0xAB) {
    TFramePacket p;
    p.isKeyFrame = key;
    p.FrameNo = frameNo;
    p.DataSize = 4;
    Bytes out;
    p.writeToMD(out);
    out.insert(out.end(), 4, fill);
    return out;
}

// The FrameNo of the next frame a viewer is given; -1 for an answer without a frame, -2 for none.
long nextFrameNo(RawClient& viewer) {
    // Reads only the very next frame after the request, so no other frame may be waiting on this
    // connection when it is called.
    viewer.sendFrame(cmd::VideoRequestFrame);
    auto f = viewer.readFrame();
    if (!f) return -2;
    EXPECT_EQ(f->header.Result, 0);
    if (f->payload.empty()) return -1;
    auto parsed = FramePayload::parse(f->payload);
    EXPECT_TRUE(parsed);
    return parsed ? static_cast<long>(parsed->header.FrameNo) : -2;
}

// Sends frames from the publisher and waits until the server has taken them all in.
void publish(InProcessServer& server, RawClient& publisher, const std::vector<Bytes>& payloads) {
    // Counts from the server's current total rather than from zero, so frames taken in earlier in
    // the test do not satisfy the wait.
    const auto before = server.stats().frames;
    for (const Bytes& p : payloads) publisher.sendFrame(cmd::VideoFrame, p);
    // An ASSERT inside a void helper returns only from this helper; the calling test carries on
    // after a timeout, though it is marked failed.
    ASSERT_TRUE(test::eventually([&] { return server.stats().frames >= before + payloads.size(); }));
}

TEST(VideoChannel, LogOnNeedsTheCredentialsAndTheUserInThatRoom) {
    InProcessServer server;
    Member teacher(server, "teacher");
    // Every case logs on with the teacher's uid, including the cases whose user name is someone
    // else's.
    const std::int32_t uid = teacher.main.uid();
    struct Case {
        const char* name;
        std::string user, password;
        std::int32_t mode, room;
        bool ok;
    } cases[] = {
        {"publisher", "teacher", "teacher", 0, kRoom, true},
        {"viewer", "teacher", "teacher", 1, kRoom, true},
        {"wrong password", "teacher", "x", 0, kRoom, false},
        {"unknown user", "nobody", "nobody", 0, kRoom, false},
        {"not online", "student2", "student2", 0, kRoom, false},
        {"another room", "teacher", "teacher", 0, 1002, false},
        {"unknown mode", "teacher", "teacher", 7, kRoom, false},
    };
    for (const Case& c : cases) {
        RawClient video;
        // Each case gets a fresh RawClient, so a refused log-on that closes its connection does
        // not affect the next case.
        const int result = openVideo(video, server, c.user, c.password, uid, c.mode, c.room);
        if (c.ok) {
            EXPECT_EQ(result, 0) << c.name;
        } else {
            // A refusal must carry a positive Result and be followed by the server closing the
            // connection; -1 here would mean no answer came at all.
            EXPECT_GT(result, 0) << c.name;
            EXPECT_TRUE(video.waitClosed()) << c.name;
        }
    }
}

TEST(VideoChannel, PublishWatchAndEnd) {
    InProcessServer server;
    Member teacher(server, "teacher");
    Member student(server, "student1");
    const std::int32_t teacherUid = teacher.main.uid();

    RawClient viewer;
    ASSERT_EQ(openVideo(viewer, server, "student1", "student1", student.main.uid(), 1), 0);
    // Nobody publishes yet.
    viewer.sendFrame(cmd::VideoSubscribe, Bytes{0x65, 0, 0, 0});
    auto refused = viewer.waitFor(cmd::VideoSubscribe);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->header.Result, 0);

    RawClient publisher;
    ASSERT_EQ(openVideo(publisher, server, "teacher", "teacher", teacherUid, 0), 0);
    publisher.sendFrame(cmd::VideoPublish, format(160, 120, 0));  // rate 0: clamped to 1
    auto published = publisher.waitFor(cmd::VideoPublish);
    ASSERT_TRUE(published);
    EXPECT_EQ(published->header.Result, 0);
    // Publishing announces itself on the room members' main connections, stamped with the
    // publisher's uid.
    auto on = student.main.waitFor(cmd::VideoOn);
    ASSERT_TRUE(on);
    EXPECT_EQ(static_cast<std::int32_t>(on->header.UserID), teacherUid);

    // The subscribe payload is the publisher's uid as 4 bytes in host byte order.
    Bytes target(4);
    std::memcpy(target.data(), &teacherUid, 4);
    viewer.sendFrame(cmd::VideoSubscribe, target);
    auto subscribed = viewer.waitFor(cmd::VideoSubscribe);
    ASSERT_TRUE(subscribed);
    ASSERT_EQ(subscribed->header.Result, 0);
    // The subscribe answer carries the publisher's format, so the viewer can check the picture
    // size and the clamped rate.
    const auto f = VideoFormat::read(subscribed->payload);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bmih, TBitmapInfoHeader::forPicture(160, 120));
    EXPECT_EQ(f->frameRate, 1);

    // Nothing sent yet; then frames 0..2 from the key frame, then nothing new.
    EXPECT_EQ(nextFrameNo(viewer), -1);
    // A broken frame (DataSize past its payload) is not kept.
    Bytes broken = framePayload(false, 99);
    // Byte 1 lies inside the serialized frame header; the frame is numbered 99, so if the server
    // kept it, the fourth nextFrameNo below would return 99 instead of -1.
    broken[1] = 0x50;
    publish(server, publisher, {framePayload(true, 0), framePayload(false, 1), framePayload(false, 2), broken});
    EXPECT_EQ(nextFrameNo(viewer), 0);
    EXPECT_EQ(nextFrameNo(viewer), 1);
    EXPECT_EQ(nextFrameNo(viewer), 2);
    EXPECT_EQ(nextFrameNo(viewer), -1);

    // A viewer that joins later starts at the newest key frame.
    std::vector<Bytes> more;
    // Frames 3 to 7, where only frame 5 is a key frame.
    for (std::uint32_t n = 3; n < 8; ++n) more.push_back(framePayload(n == 5, n));
    publish(server, publisher, more);
    Member admin(server, "admin");
    RawClient late2;
    ASSERT_EQ(openVideo(late2, server, "admin", "admin", admin.main.uid(), 1), 0);
    late2.sendFrame(cmd::VideoSubscribe, target);
    ASSERT_TRUE(late2.waitFor(cmd::VideoSubscribe));
    // The late viewer gets 5 and then 6, not 3, because its starting point is the newest key frame
    // rather than the oldest frame kept.
    EXPECT_EQ(nextFrameNo(late2), 5);
    EXPECT_EQ(nextFrameNo(late2), 6);
    // The first viewer, behind since frame 3, goes on from where it was: 3 and 4 are gone with the
    // key frame 5, so it too starts at 5.
    EXPECT_EQ(nextFrameNo(viewer), 5);

    // A viewer whose user leaves the room is told that no more comes.
    admin.main.close();
    // The leave reaches the video channel some time after close, so each try sends a fresh request
    // and reads one answer until the Result becomes 47.
    ASSERT_TRUE(test::eventually([&] {
        late2.sendFrame(cmd::VideoRequestFrame);
        auto answer = late2.readFrame();
        return answer && answer->header.Result == 47;
    }));

    // The publisher goes: viewers hear 47, the room 108.
    publisher.close();
    // No request is sent first: the end notice arrives on the viewer's connection by itself.
    auto end = viewer.readFrame();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->header.Result, 47);
    EXPECT_TRUE(student.main.waitFor(cmd::VideoOff));
}

// The own status pack's Video_Status as the server reports it.
int ownVideoStatus(RawClient& c) {
    c.sendFrame(cmd::ClientStatusPack);
    auto packs = c.waitFor(cmd::ClientStatusPack);
    if (!packs) return -1;
    MemoryInputStream in(packs->payload);
    // The payload is a run of fixed-size records; a trailing part shorter than kSize is not read.
    // For example, 2.5 records' worth of bytes yields 2 records.
    for (std::size_t at = 0; at + TClientStatusPack::kSize <= packs->payload.size(); at += TClientStatusPack::kSize) {
        TClientStatusPack p;
        p.readFromStream(in);
        // Only the record for this connection's own uid counts; -1 means no answer came or no
        // record had that uid.
        if (p.UID == c.uid()) return p.Video_Status;
    }
    return -1;
}

TEST(VideoChannel, StatusPacksTellWhetherTheRoomHasVideoAndWhoPublishes) {
    InProcessServer server;
    Member teacher(server, "teacher");
    // The expected values go 2 while only joined, 4 while publishing, and back to 2 after
    // VideoOff.
    EXPECT_EQ(ownVideoStatus(teacher.main), 2);
    RawClient publisher;
    ASSERT_EQ(openVideo(publisher, server, "teacher", "teacher", teacher.main.uid(), 0), 0);
    publisher.sendFrame(cmd::VideoPublish, format(160, 120, 15));
    ASSERT_TRUE(publisher.waitFor(cmd::VideoPublish));
    EXPECT_EQ(ownVideoStatus(teacher.main), 4);
    publisher.close();
    ASSERT_TRUE(teacher.main.waitFor(cmd::VideoOff));
    EXPECT_EQ(ownVideoStatus(teacher.main), 2);

    // A second server, whose rooms all have allowVideo off, runs beside the first within the same
    // test.
    ServerConfig config = demoConfig();
    for (auto& room : config.rooms) room.allowVideo = false;
    InProcessServer without(config);
    Member other(without, "teacher");
    EXPECT_EQ(ownVideoStatus(other.main), 0);
}

TEST(VideoChannel, RoomsWithoutVideoRefuseAPublisher) {
    ServerConfig config = demoConfig();
    for (auto& room : config.rooms) room.allowVideo = false;
    InProcessServer server(config);
    Member teacher(server, "teacher");
    RawClient publisher;
    // Logging on still succeeds in a room without video; the refusal comes only at VideoPublish.
    ASSERT_EQ(openVideo(publisher, server, "teacher", "teacher", teacher.main.uid(), 0), 0);
    publisher.sendFrame(cmd::VideoPublish, format(160, 120, 15));
    auto answer = publisher.waitFor(cmd::VideoPublish);
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->header.Result, 0);
}

TEST(VideoChannel, ABoundedRingKeepsNoMoreThanItMay) {
    InProcessServer server;
    Member teacher(server, "teacher");
    Member student(server, "student1");
    const std::int32_t teacherUid = teacher.main.uid();
    RawClient publisher;
    ASSERT_EQ(openVideo(publisher, server, "teacher", "teacher", teacherUid, 0), 0);
    publisher.sendFrame(cmd::VideoPublish, format(160, 120, 15));
    ASSERT_TRUE(publisher.waitFor(cmd::VideoPublish));
    // One key frame, then more frames than the ring holds: the key frame falls out, and a new
    // viewer has no picture to start from until the next one.
    std::vector<Bytes> frames{framePayload(true, 0)};
    // 300 frames in all, where only frame 0 is a key frame.
    for (std::uint32_t n = 1; n < 300; ++n) frames.push_back(framePayload(false, n));
    publish(server, publisher, frames);
    RawClient viewer;
    ASSERT_EQ(openVideo(viewer, server, "student1", "student1", student.main.uid(), 1), 0);
    Bytes target(4);
    std::memcpy(target.data(), &teacherUid, 4);
    viewer.sendFrame(cmd::VideoSubscribe, target);
    ASSERT_TRUE(viewer.waitFor(cmd::VideoSubscribe));
    // -1 means an answer with no frame: no key frame is left to start from, though non-key frames
    // are still kept.
    EXPECT_EQ(nextFrameNo(viewer), -1);
    publish(server, publisher, {framePayload(true, 300)});
    EXPECT_EQ(nextFrameNo(viewer), 300);
}

}  // namespace
}  // namespace veltrin::server

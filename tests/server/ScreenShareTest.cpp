// The room's share state on the server: who may start, send frames, hand out and use remote
// control and ask for shares, who receives each command, and what a late joiner is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "screenshare/codec/FrameEncoder.h"
#include "screenshare/codec/SharePicture.h"
#include "tests/server/ServerTestSupport.h"
#include "wire/AppShareRecords.h"
#include "wire/CommandIds.h"

namespace veltrin::server::test {
namespace {

// All four fixture clients join this room, so every broadcast in these tests has the same four
// possible receivers.
constexpr std::int32_t kRoom = 1001;
// Every picture here is kW by kH pixels, and description, framePayload and the SharePicture
// viewers all use these values, so a frame only decodes against a description of the same size.
constexpr int kW = 40, kH = 20;

// The caller picks the claimed ShareUserId; tests pass 999 or 0 instead of the sender's uid, and
// AnAttendeeSharesOnlyWhenAsked shows that the accepted answer carries the sender's real uid
// instead of the claimed one.
Bytes description(std::int32_t claimedUid) {
    TAppShareStruct s;
    s.ShareUserId = claimedUid;
    s.PixFrmt = 6;
    s.SourceWidth = kW;
    s.SourceHeight = kH;
    s.TargetWidth = kW;
    s.TargetHeight = kH;
    s.ScaleFactorX = s.ScaleFactorY = 1;
    s.CompressionLevel = 9;
    s.PiecesPerLine = 5;
    s.FrameInterval = 250;
    s.ShareTitle = "My Screen";
    Bytes b;
    s.writeToMD(b);
    return b;
}

// The encoder is passed by reference because it keeps state between calls: within one test, the
// first call gives the key frame and later calls give XOR frames, as the late-joiner test expects.
// The header the encoder filled in is written first, then the encoded body.
Bytes framePayload(share::FrameEncoder& enc, std::uint32_t seed) {
    std::vector<std::uint32_t> pic(kW * kH);
    // Each pixel depends on its index and the seed, so a different seed gives a different picture
    // and every frame after the first carries changes.
    for (std::size_t i = 0; i < pic.size(); ++i) pic[i] = static_cast<std::uint32_t>(i * 2654435761u + seed);
    TAppShareFrame header;
    const auto body = enc.encode(pic, kW, kH, header);
    Bytes payload;
    header.writeToMD(payload);
    payload.insert(payload.end(), body.begin(), body.end());
    return payload;
}

// The target uid and three fields of 1 come first, then a trailing byte: 0 asks the target to
// share, 1 is a stop request. A stop request from the holder reached the sharer even with the
// target 999.
Bytes forcePayload(std::int32_t target, bool forceStop) {
    Bytes b = testkit::intPayload({target, 1, 1, 1});
    b.push_back(forceStop ? 1 : 0);
    return b;
}

class ScreenShareTest : public ServerFixture {
protected:
    // Each client is drained after all four have joined, so arrival notices of later joiners do
    // not leak into the first receiversOf call.
    void SetUp() override {
        for (const char* name : {"teacher", "admin", "student1", "student2"}) people[name] = logOn(name, kRoom);
        for (auto& [name, c] : people) receivedUntilAnswer(*c);
    }

    // Who (by name) received `id` from `from` since the last call, with Result 0.
    std::set<std::string> receiversOf(std::uint16_t id, std::int32_t from) {
        // Every client is drained, the sender included, so the next call starts clean; filtering
        // on Result 0 makes a refused command show up as no receivers.
        std::set<std::string> got;
        for (auto& [name, c] : people) {
            for (const Frame& f : receivedUntilAnswer(*c))
                if (f.header.CommandID == id && static_cast<std::int32_t>(f.header.UserID) == from && f.header.Result == 0)
                    got.insert(name);
        }
        return got;
    }

    // people.at throws std::out_of_range for a name that is not in the map, for example "teacher"
    // after TheSharerLeavingEndsTheShareForEveryone erases it.
    RawClient& at(const std::string& name) { return *people.at(name); }

    std::map<std::string, std::unique_ptr<RawClient>> people;
};

// The teacher starts a share and grants control to student1, then a table checks, for each command
// and role (sharer, holder, moderator, attendee), who receives it.
TEST_F(ScreenShareTest, EachCommandReachesWhomItShould) {
    share::FrameEncoder enc;
    // description(999) claims a foreign uid, yet the start goes out in the teacher's name to all
    // four clients, the sharer included.
    ASSERT_TRUE(at("teacher").sendFrame(cmd::AppShareStart, description(999)));
    EXPECT_EQ(receiversOf(cmd::AppShareStart, at("teacher").uid()),
              (std::set<std::string>{"teacher", "admin", "student1", "student2"}));
    ASSERT_TRUE(at("teacher").sendFrame(cmd::AppShareControl, testkit::intPayload({at("student1").uid(), 1})));
    // The grant reaches all four clients, the new holder included.
    EXPECT_EQ(receiversOf(cmd::AppShareControl, at("teacher").uid()).size(), 4u);

    using S = std::set<std::string>;
    const S everyone{"teacher", "admin", "student1", "student2"};
    const S others{"admin", "student1", "student2"};
    struct Case {
        const char* what;
        const char* from;
        std::uint16_t id;
        Bytes payload;
        S receivers;
    };
    const std::int32_t s1 = at("student1").uid(), s2 = at("student2").uid();
    // This is a packet of the record's fixed size with every byte set to 1; the test checks only
    // who receives it.
    const Bytes packet(TAppShareControlPacket::kSize, 1);
    // Order matters: the refused grants leave student1 as the holder for the packet cases, and
    // both refused stops come last, so the teacher's share is still running for the second-start
    // check below.
    Case cases[] = {
        {"frame from the sharer", "teacher", cmd::AppShareFrame, framePayload(enc, 1), others},
        {"frame from the holder", "student1", cmd::AppShareFrame, framePayload(enc, 2), {}},
        {"frame from a moderator", "admin", cmd::AppShareFrame, framePayload(enc, 3), {}},
        {"frame from an attendee", "student2", cmd::AppShareFrame, framePayload(enc, 4), {}},
        {"grant from the sharer", "teacher", cmd::AppShareControl, testkit::intPayload({s1, 1}), everyone},
        {"grant from the holder", "student1", cmd::AppShareControl, testkit::intPayload({s2, 1}), {}},
        {"grant from a moderator", "admin", cmd::AppShareControl, testkit::intPayload({s2, 1}), {}},
        {"packet from the holder", "student1", cmd::AppShareControlPacket, packet, {"teacher"}},
        {"packet from the sharer", "teacher", cmd::AppShareControlPacket, packet, {}},
        {"packet from a moderator", "admin", cmd::AppShareControlPacket, packet, {}},
        {"packet from an attendee", "student2", cmd::AppShareControlPacket, packet, {}},
        {"request from a moderator", "admin", cmd::AppShareForce, forcePayload(s2, false), {"student2"}},
        {"request from the sharer", "teacher", cmd::AppShareForce, forcePayload(s2, false), {"student2"}},
        {"request from an attendee", "student2", cmd::AppShareForce, forcePayload(s1, false), {}},
        {"stop request from the holder", "student1", cmd::AppShareForce, forcePayload(999, true), {"teacher"}},
        {"stop request from an attendee", "student2", cmd::AppShareForce, forcePayload(at("teacher").uid(), true), {}},
        {"stop from a moderator", "admin", cmd::AppShareStop, {}, {}},
        {"stop from the holder", "student1", cmd::AppShareStop, {}, {}},
    };
    // receiversOf drains every client after each send, so each case sees only what its own command
    // caused.
    for (const Case& c : cases) {
        ASSERT_TRUE(at(c.from).sendFrame(c.id, c.payload)) << c.what;
        EXPECT_EQ(receiversOf(c.id, at(c.from).uid()), c.receivers) << c.what;
    }

    // A second share while one runs is refused to the asker alone.
    ASSERT_TRUE(at("admin").sendFrame(cmd::AppShareStart, description(0)));
    auto refused = at("admin").waitFor(cmd::AppShareStart);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->header.Result, 1);
    EXPECT_TRUE(refused->payload.empty());
    EXPECT_TRUE(receiversOf(cmd::AppShareStart, at("teacher").uid()).empty());

    ASSERT_TRUE(at("teacher").sendFrame(cmd::AppShareStop));
    // A stop from the real sharer reaches all four clients.
    EXPECT_EQ(receiversOf(cmd::AppShareStop, at("teacher").uid()), everyone);
    // Control is gone with the share.
    ASSERT_TRUE(at("student1").sendFrame(cmd::AppShareControlPacket, packet));
    // After the stop, the former holder's control packet reaches nobody.
    EXPECT_TRUE(receiversOf(cmd::AppShareControlPacket, s1).empty());
}

// The attendee's own start is refused with Result 1 until a moderator's AppShareForce request
// names it; the same start is then accepted.
TEST_F(ScreenShareTest, AnAttendeeSharesOnlyWhenAsked) {
    ASSERT_TRUE(at("student2").sendFrame(cmd::AppShareStart, description(0)));
    auto answer = at("student2").waitFor(cmd::AppShareStart);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header.Result, 1);

    ASSERT_TRUE(at("teacher").sendFrame(cmd::AppShareForce, forcePayload(at("student2").uid(), false)));
    EXPECT_EQ(receiversOf(cmd::AppShareForce, at("teacher").uid()), (std::set<std::string>{"student2"}));
    ASSERT_TRUE(at("student2").sendFrame(cmd::AppShareStart, description(0)));
    auto accepted = at("student2").waitFor(cmd::AppShareStart);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->header.Result, 0);
    // The accepted answer is the description record plus one extra byte, which must be 1; that
    // byte is cut off before the record is parsed.
    ASSERT_EQ(accepted->payload.size(), static_cast<std::size_t>(TAppShareStruct::kSize) + 1);
    EXPECT_EQ(accepted->payload.back(), 1);
    MemoryInputStream in(Bytes(accepted->payload.begin(), accepted->payload.end() - 1));
    TAppShareStruct s;
    s.readFromStream(in);
    // The request claimed uid 0, so this check shows that the answer carries the sender's uid
    // instead.
    EXPECT_EQ(s.ShareUserId, at("student2").uid());
}

TEST_F(ScreenShareTest, ALateJoinerGetsTheWholePictureAndTheHolder) {
    share::FrameEncoder enc;
    ASSERT_TRUE(at("teacher").sendFrame(cmd::AppShareStart, description(0)));
    // The result is ignored; the call only drains every client's queue.
    receiversOf(cmd::AppShareStart, 0);
    // The sharer's chain: a key frame, then XOR frames.
    TAppShareStruct shown;
    shown.PixFrmt = 6;
    shown.TargetWidth = kW;
    shown.TargetHeight = kH;
    shown.PiecesPerLine = 5;
    auto viewer = share::SharePicture::create(shown);
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        const Bytes payload = framePayload(enc, seed);
        ASSERT_TRUE(at("teacher").sendFrame(cmd::AppShareFrame, payload));
        // Seed 1 is applied as the key frame and seeds 2 and 3 as XOR frames; subspan skips the
        // frame header.
        viewer->applyFrame(seed > 1, std::span(payload).subspan(TAppShareFrame::kSize));
    }
    ASSERT_TRUE(at("teacher").sendFrame(cmd::AppShareControl, testkit::intPayload({at("student1").uid(), 1})));
    receiversOf(cmd::AppShareControl, 0);

    // student3 joins only after the three frames and the grant have been sent.
    auto late = logOn("student3", kRoom);
    // Nothing before the joiner's requests after joining are through.
    const auto before = receivedUntilAnswer(*late);
    EXPECT_TRUE(std::none_of(before.begin(), before.end(),
                             [](const Frame& f) { return f.header.CommandID == cmd::AppShareStart; }));
    // The share start, a frame and the control grant arrive only after AfterJoin.
    ASSERT_TRUE(late->sendFrame(cmd::AfterJoin));
    auto start = late->waitFor(cmd::AppShareStart);
    ASSERT_TRUE(start);
    EXPECT_EQ(static_cast<std::int32_t>(start->header.UserID), at("teacher").uid());
    // The catch-up frame must be a key frame, not an XOR frame. Applied alone to a fresh viewer,
    // it must give the same RGBA as the viewer that applied all three frames.
    auto key = late->waitFor(cmd::AppShareFrame);
    ASSERT_TRUE(key);
    MemoryInputStream in(Bytes(key->payload.begin(), key->payload.begin() + TAppShareFrame::kSize));
    TAppShareFrame header;
    header.readFromStream(in);
    EXPECT_TRUE(header.KeyFrame);
    EXPECT_FALSE(header.XorFrame);
    auto lateViewer = share::SharePicture::create(shown);
    EXPECT_EQ(lateViewer->applyFrame(false, std::span(key->payload).subspan(TAppShareFrame::kSize)),
              share::SharePicture::Outcome::Painted);
    EXPECT_EQ(lateViewer->rgba(), viewer->rgba());
    auto control = late->waitFor(cmd::AppShareControl);
    ASSERT_TRUE(control);
    // The grant is repeated with exactly the payload the teacher sent.
    EXPECT_EQ(control->payload, testkit::intPayload({at("student1").uid(), 1}));
}

// Closing the sharer's connection makes the server broadcast AppShareStop in its name to the other
// three, and admin can then start a share with Result 0.
TEST_F(ScreenShareTest, TheSharerLeavingEndsTheShareForEveryone) {
    ASSERT_TRUE(at("teacher").sendFrame(cmd::AppShareStart, description(0)));
    receiversOf(cmd::AppShareStart, 0);
    const std::int32_t teacher = at("teacher").uid();
    // The closed client is erased so that receiversOf and at no longer touch it.
    people.at("teacher")->close();
    people.erase("teacher");
    EXPECT_EQ(receiversOf(cmd::AppShareStop, teacher), (std::set<std::string>{"admin", "student1", "student2"}));
    // The room is free again.
    ASSERT_TRUE(at("admin").sendFrame(cmd::AppShareStart, description(0)));
    auto answer = at("admin").waitFor(cmd::AppShareStart);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header.Result, 0);
}

}  // namespace
}  // namespace veltrin::server::test

// The share's rules on the main thread with a recording window and command buffer: who gets the
// panel, what the share start announces, the holder's stop request, a moderator's request with
// control afterwards, and what the end of a share puts back.

#include <gtest/gtest.h>

#include "classroom/screenshare/ScreenShareFeature.h"
#include "session/OutgoingCommands.h"
#include "tests/classroom/FakeShell.h"
#include "wire/CommandIds.h"
#include "wire/Streams.h"
#include "wire/VCTools.h"

namespace veltrin::testing {
namespace {

// Records everything the feature asks of the window and answers the share panel with answer.
class RecordingHost final : public ScreenShareHost {
public:
    // Every capture, whatever its argument, writes into the NullOutput set by the fixture.
    std::shared_ptr<AppShareOutput> captureOutput(int) override { return output; }
    bool videoRunning() const override { return video; }
    void showMessage(const char* title, const char*, const char*) override { boxes.emplace_back(title); }
    std::optional<SharePanelChoice> runSharePanel(const std::vector<platform::ShareDisplay>&, bool requested) override {
        // Records whether each panel was opened at someone's request (true) or by the own button
        // (false).
        panels.push_back(requested);
        return answer;
    }
    void setShareButton(const char* image, bool enabled) override {
        buttonImage = image;
        buttonEnabled = enabled;
    }
    void placeForSharing(bool sharing) override { placedForSharing = sharing; }
    void leaveFullScreen() override {}
    void showSharedScreen() override { ++sharedScreenShown; }
    void setPicture(QImage p) override { picture = std::move(p); }
    void setViewControl(bool on) override { control = on; }

    std::shared_ptr<AppShareOutput> output;
    bool video = false;
    // With the 2880 × 1800 display below, quality 1 gives a 1600 × 1000 target and quality 4 gives
    // 720 × 450.
    std::optional<SharePanelChoice> answer = SharePanelChoice{0, 1};
    std::vector<std::string> boxes;
    std::vector<bool> panels;
    std::string buttonImage;
    bool buttonEnabled = false;
    bool placedForSharing = false;
    int sharedScreenShown = 0;
    QImage picture;
    bool control = false;
};

// Discards frames, so the capture can run without a connection.
class NullOutput final : public AppShareOutput {
public:
    std::size_t pendingOutput() override { return 0; }
    int maxQueue() override { return 0; }
    void sendFrame(const TAppShareFrame&, std::span<const std::uint8_t>) override {}
    void sendStop() override {}
};

struct Sent {
    std::uint16_t id;
    Bytes payload;
};

class ScreenShareFeatureTest : public ::testing::Test {
protected:
    // UserTypeID 1000 is treated as a moderator and 0 as an attendee; commands go into out, and
    // the one display is 2880 × 1800 with an all-black source.
    ScreenShareFeatureTest() {
        f.context.clientRecord().UID = kOwn;
        f.context.clientRecord().UserTypeID = 1000;
        f.context.roomHeader().AllowAppShare = true;
        f.context.setConnectionSource([this]() -> OutgoingCommands* { return &out; });
        feature.setDisplayLister([] { return std::vector<platform::ShareDisplay>{{QStringLiteral("Wide"), QRect(0, 0, 2880, 1800)}}; });
        feature.setSourceFactory([](const platform::ShareDisplay&) -> AppShareProcessor::Source {
            return [](int w, int h, std::vector<std::uint32_t>& o) {
                o.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
                return true;
            };
        });
        host.output = std::make_shared<NullOutput>();
    }

    // Drains out and decodes every whole command in it, so each call returns only what was sent
    // since the previous call.
    std::vector<Sent> sent() {
        std::vector<Sent> all;
        MemoryInputStream in(out.take());
        // No command is read unless at least 22 bytes are buffered; a short tail ends the loop.
        while (in.buffered() >= 22) {
            const std::optional<TCommand> c = VCTools::readCommand(in);
            if (!c) break;
            Bytes payload;
            // Payloads are read with a 1 MiB limit.
            VCTools::readPayload(in, c->DataSize, payload, 1u << 20);
            all.push_back({c->CommandID, std::move(payload)});
        }
        return all;
    }

    static constexpr int kOwn = 5;
    FakeShell shell;
    FeatureContext f{shell};
    CommandBuffer out{kOwn, 1001};
    RecordingHost host;
    ScreenShareFeature feature{f.context, f.participants, host};
};

// Quality 1 gives a 1600-pixel width, and the height keeps the display's shape: 1600 × 1800 / 2880
// = 1000. Both scale factors are 2880 / 1600 = 1800 / 1000 = 1.8.
TEST_F(ScreenShareFeatureTest, AModeratorGetsThePanelAndAnnouncesTheShare) {
    feature.acAppShare();
    ASSERT_EQ(host.panels, std::vector<bool>{false});
    const auto commands = sent();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, cmd::AppShareStart);
    ASSERT_EQ(commands[0].payload.size(), static_cast<std::size_t>(TAppShareStruct::kSize));
    MemoryInputStream in(commands[0].payload);
    TAppShareStruct s;
    s.readFromStream(in);
    EXPECT_EQ(s.ShareUserId, kOwn);
    EXPECT_EQ(s.PixFrmt, 6);
    EXPECT_EQ(s.SourceWidth, 2880);
    EXPECT_EQ(s.SourceHeight, 1800);
    EXPECT_EQ(s.TargetWidth, 1600);
    EXPECT_EQ(s.TargetHeight, 1000);
    EXPECT_DOUBLE_EQ(s.ScaleFactorX, 1.8);
    EXPECT_DOUBLE_EQ(s.ScaleFactorY, 1.8);
    EXPECT_EQ(s.PiecesPerLine, 5);
    EXPECT_EQ(s.FrameInterval, 250);
    EXPECT_EQ(s.CompressionLevel, 9);
    EXPECT_EQ(s.ShareTitle, "My Screen");

    host.answer = SharePanelChoice{0, 4};
    feature.acAppShare();
    // Quality 4 divides the source by 4: 2880 / 4 = 720 and 1800 / 4 = 450.
    MemoryInputStream lowest(sent().at(0).payload);
    s.readFromStream(lowest);
    EXPECT_EQ(s.TargetWidth, 720);
    EXPECT_EQ(s.TargetHeight, 450);
}

TEST_F(ScreenShareFeatureTest, WhoGetsNoPanel) {
    // While the own video runs, only a message box appears and no panel.
    host.video = true;
    feature.acAppShare();
    EXPECT_EQ(host.boxes, std::vector<std::string>{"Screen Sharing Not Possible"});
    host.video = false;
    // A cancelled panel counts as shown but sends nothing.
    host.answer.reset();  // cancelled
    feature.acAppShare();
    feature.setDisplayLister([] { return std::vector<platform::ShareDisplay>{}; });
    feature.acAppShare();  // no display: no panel
    // Of the three attempts only the cancelled one opened a panel, and none announced a share.
    EXPECT_EQ(host.panels.size(), 1u);
    EXPECT_TRUE(sent().empty());

    f.context.clientRecord().UserTypeID = 0;  // an attendee only looks
    // An attendee's button opens the shared screen instead of a panel.
    feature.acAppShare();
    EXPECT_EQ(host.sharedScreenShown, 1);
    EXPECT_EQ(host.panels.size(), 1u);
}

TEST_F(ScreenShareFeatureTest, OwnShareStartsTheCaptureAndItsEndPutsEverythingBack) {
    feature.acAppShare();
    // Discards the start command so that only later traffic is checked.
    sent();
    TAppShareStruct s;
    s.ShareUserId = kOwn;
    s.PixFrmt = 6;
    s.SourceWidth = 2880;
    s.SourceHeight = 1800;
    s.TargetWidth = 1600;
    s.TargetHeight = 1000;
    s.PiecesPerLine = 5;
    // The server's confirmation that this client is the sharer, followed by the start of the
    // capture.
    feature.Safe_AppShareStarted(s, 1);
    feature.Safe_StartAppSharing();
    EXPECT_TRUE(feature.capturing());
    EXPECT_EQ(host.buttonImage, "tbf_48x48_appshare_on.png");
    EXPECT_TRUE(host.placedForSharing);
    feature.Safe_AppShareControl(7, 1);
    EXPECT_EQ(feature.appShareControlIn(), 7);
    // A second grant replaces the first holder instead of adding to it.
    feature.Safe_AppShareControl(8, 1);  // handed over: 7 is no longer the holder
    EXPECT_EQ(feature.appShareControlIn(), 8);

    // The own button stops the capture, whose thread sends the stop.
    feature.acAppShare();
    EXPECT_FALSE(feature.capturing());
    // The server's stop clears the status, the holder and the share description, and puts the
    // button and the window back.
    feature.Safe_StopAppShare(kOwn);
    EXPECT_EQ(feature.appShareStatus(), 0);
    EXPECT_EQ(feature.appShareControlIn(), 0);
    EXPECT_FALSE(feature.share());
    EXPECT_EQ(host.buttonImage, "tbf_48x48_appshare.png");
    EXPECT_TRUE(host.buttonEnabled);
    EXPECT_FALSE(host.placedForSharing);
}

// While another user (9) shares and this client holds control, the button sends a stop request for
// that share instead of opening a panel.
TEST_F(ScreenShareFeatureTest, TheHolderAsksTheSharerToStop) {
    TAppShareStruct s;
    s.ShareUserId = 9;
    feature.Safe_AppShareStarted(s, 1);
    feature.Safe_SetAppShareControl(1);
    EXPECT_TRUE(host.control);
    feature.acAppShare();
    const auto commands = sent();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, cmd::AppShareForce);
    Bytes expected;
    // The expected payload is four ints, 9, 1, 1 and 1, followed by one byte 1.
    for (std::int32_t v : {9, 1, 1, 1}) VCTools::writeIntMD(expected, v);
    expected.push_back(1);
    EXPECT_EQ(commands[0].payload, expected);
}

// A moderator's request opens the request panel; once the own share is confirmed, control goes to
// the moderator who asked.
TEST_F(ScreenShareFeatureTest, ARequestedShareHandsControlToTheAskerOnceItRuns) {
    f.context.clientRecord().UserTypeID = 0;
    feature.Safe_AppShareForce(42, kOwn, 1, 1, 1, false);
    EXPECT_EQ(host.panels, std::vector<bool>{true});
    auto commands = sent();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].id, cmd::AppShareStart);
    MemoryInputStream in(commands[0].payload);
    TAppShareStruct s;
    s.readFromStream(in);
    feature.Safe_AppShareStarted(s, 1);
    feature.Safe_StartAppSharing();
    commands = sent();
    ASSERT_EQ(commands.size(), 1u);
    // The control grant goes to 42 only after the start is confirmed and the capture runs.
    EXPECT_EQ(commands[0].id, cmd::AppShareControl);
    Bytes expected;
    VCTools::writeIntMD(expected, 42);
    VCTools::writeIntMD(expected, 1);
    EXPECT_EQ(commands[0].payload, expected);
    // A forced stop ends the own capture.
    feature.Safe_AppShareForce(42, kOwn, 1, 1, 1, true);
    EXPECT_FALSE(feature.capturing());
}

}  // namespace
}  // namespace veltrin::testing

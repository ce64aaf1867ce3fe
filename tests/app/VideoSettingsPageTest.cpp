/*
 * Checks the video settings page in three ways. Format tags and frame sizes must map both ways.
 * The camera pop-up and the format radio group must be filled from the stored settings and an
 * injected camera list, and changes must reach the settings store only on apply and survive a save
 * and a fresh read. The system camera list must end with the test pattern, and an unknown camera
 * id must neither activate nor yield a frame.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>
#include <QTemporaryDir>

#include "app/VideoSettingsPage.h"
#include "core/DefaultFlags.h"
#include "video/VeltrinWebCam.h"

namespace veltrin {
namespace {

// Tags 999 and 0 are unknown and fall back to 160x120, the same size that tag 160 gives.
TEST(VideoSettingsPage, FormatTagsMapToSizesAndTheStoredSizeSelectsItsCell) {
    struct Case {
        int tag, width, height;
    };
    for (const Case c : {Case{90, 160, 90}, Case{160, 160, 120}, Case{216, 384, 216}, Case{320, 320, 240},
                         Case{360, 640, 360}, Case{640, 640, 480}, Case{999, 160, 120}, Case{0, 160, 120}})
        EXPECT_EQ(videoFrameSizeForTag(c.tag), QSize(c.width, c.height)) << c.tag;

    // 90, 216 and 360 are chosen by the height; every other size by its width.
    struct Stored {
        int width, height, tag;
    };
    // 320x180 matches no height rule and takes its width's tag, 320, while 800x600 matches no rule
    // at all and gives 0.
    for (const Stored s : {Stored{160, 90, 90}, Stored{160, 120, 160}, Stored{384, 216, 216}, Stored{320, 240, 320},
                           Stored{640, 360, 360}, Stored{640, 480, 640}, Stored{320, 180, 320}, Stored{800, 600, 0}})
        EXPECT_EQ(videoFormatTagFor(s.width, s.height), s.tag) << s.width << "x" << s.height;
}

TEST(VideoSettingsPage, ListsTheCamerasThenTheTestPatternAndStoresTheChoice) {
    QTemporaryDir dir;
    // Each run gets its own temporary INI file, so stored values cannot carry over between runs.
    DefaultFlags settings(DefaultFlags::Storage{dir.filePath(QStringLiteral("settings.ini"))});
    settings.setDefVideoSelectedWebCam(QStringLiteral("cam-2"));
    settings.setDefVideoFrameWidth(640);
    settings.setDefVideoFrameHeight(360);
    // The injected list fixes the pop-up contents: the stored id cam-2 must select the entry shown
    // as USB, and the stored 640x360 must check button 360.
    VideoSettingsPage page(settings, nullptr, [] {
        return std::vector<video::CameraEntry>{{"cam-1", "Built-in"}, {"cam-2", "USB"}, {"test-pattern", "Test Pattern"}};
    });
    ASSERT_EQ(page.cameraPopUp()->count(), 3);
    EXPECT_EQ(page.cameraPopUp()->currentText(), QStringLiteral("USB"));
    EXPECT_EQ(page.formatGroup()->checkedId(), 360);

    // Index 2 is the test pattern and button 320 picks 320x240; neither choice reaches the store
    // until apply runs.
    page.cameraPopUp()->setCurrentIndex(2);
    page.formatGroup()->button(320)->click();
    EXPECT_EQ(settings.defVideoSelectedWebCam(), QStringLiteral("cam-2")) << "held until applied";
    page.apply();
    EXPECT_EQ(settings.defVideoSelectedWebCam(), QStringLiteral("test-pattern"));
    EXPECT_EQ(settings.defVideoFrameWidth(), 320);
    EXPECT_EQ(settings.defVideoFrameHeight(), 240);

    // What the window saves, a fresh store reads back.
    settings.SaveDefaultProperties();
    // A second store opened on the same file proves the values were written out, not only held in
    // memory.
    DefaultFlags reread(DefaultFlags::Storage{dir.filePath(QStringLiteral("settings.ini"))});
    EXPECT_EQ(reread.defVideoSelectedWebCam(), QStringLiteral("test-pattern"));
    EXPECT_EQ(reread.defVideoFrameHeight(), 240);
}

TEST(VideoSettingsPage, TheSystemListEndsWithTheTestPatternAndUnknownCamerasDoNotStart) {
    const auto cameras = video::availableCameras();
    ASSERT_FALSE(cameras.empty());
    EXPECT_EQ(cameras.back().uniqueId, video::kTestPatternId);
    EXPECT_EQ(cameras.back().name, video::kTestPatternName);
    // The test pattern is not counted as a webcam, so the count is the list size minus one.
    EXPECT_EQ(static_cast<int>(cameras.size()) - 1, video::VeltrinWebCam::GetWebcamsCount());
    EXPECT_TRUE(video::cameraExists(video::kTestPatternId));
    EXPECT_FALSE(video::cameraExists("no-such-camera"));
    video::VeltrinWebCam camera;
    // An unknown id answers -1, and a camera that never started hands back no frame, so GrabFrame
    // returns 0.
    EXPECT_EQ(camera.ActivateWebCamWithId("no-such-camera", 160, 120, 24), -1);
    std::vector<std::uint8_t> picture;
    int w = 0, h = 0;
    EXPECT_EQ(camera.GrabFrame(picture, w, h), 0u);
}

}  // namespace
}  // namespace veltrin

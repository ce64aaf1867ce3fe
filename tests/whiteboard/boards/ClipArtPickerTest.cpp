/*
 * Checks that the clip-art picker lists the expected number of pictures in each category, that
 * each listed picture resolves to a resource path, and that activating an item emits the image
 * together with its category and number.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QSignalSpy>

#include "core/Resources.h"
#include "whiteboard/boards/ClipArtPicker.h"

namespace veltrin::wb {
namespace {

TEST(ClipArtPickerTest, EveryCategoryListsItsPicturesAndAChoiceEmitsThePicture) {
    ClipArtPicker picker;
    // Counts for categories 1 to 7 in order; indexing by c - 1 requires kCategories to be at most
    // 7.
    const int expected[] = {21, 41, 16, 24, 24, 37, 39};
    for (int c = 1; c <= ClipArtPicker::kCategories; ++c) {
        picker.setCategory(c);
        EXPECT_EQ(picker.pictureList()->count(), expected[c - 1]) << c;
        for (int k = 1; k <= expected[c - 1]; ++k) {
            EXPECT_FALSE(resourcePath(ResourceFolder::ClipArt, ClipArtPicker::pictureName(c, k)).isEmpty())
                << c << "-" << k;
        }
    }
    EXPECT_EQ(ClipArtPicker::pictureCount(8), 0);

    picker.setCategory(2);
    QSignalSpy chosen(&picker, &ClipArtPicker::pictureChosen);
    // Row 4 of category 2 is emitted as picture 5, because picture numbers start at 1 while rows
    // start at 0.
    emit picker.pictureList()->itemActivated(picker.pictureList()->item(4));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(1).toInt(), 2);
    EXPECT_EQ(chosen.at(0).at(2).toInt(), 5);
    EXPECT_FALSE(chosen.at(0).at(0).value<QImage>().isNull());
}

TEST(ClipArtPickerTest, TemplatesOfTheNewBoardPanelExist) {
    for (int n = 1; n <= 6; ++n) {
        EXPECT_FALSE(resourcePath(ResourceFolder::Templates, QStringLiteral("wbtemplate_%1.png").arg(n)).isEmpty()) << n;
    }
}

}  // namespace
}  // namespace veltrin::wb

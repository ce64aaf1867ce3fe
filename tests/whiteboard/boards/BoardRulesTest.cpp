/*
 * Checks the rules of BoardRules with fixed cases: rotation index stepping and inversion, packing
 * a turn into an image type, turning a background picture, placing screenshots and clip art, and
 * preset board sizes; BoardList is checked for its add, lookup and remove rules.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "whiteboard/TPaintObject.h"
#include "whiteboard/boards/BoardList.h"
#include "whiteboard/boards/BoardRules.h"

namespace veltrin::wb {
namespace {

TEST(BoardRulesTest, RotationIndexArithmetic) {
    struct Case {
        std::int32_t current, step, next;
    };
    // Results stay in 0..3, so 3 + 1 gives 0 and 0 - 1 gives 3; large steps are not plain modulo,
    // since 1 + 1000 gives 0 where 1001 mod 4 is 1.
    const Case cases[] = {{0, -1, 3}, {1, -1, 0}, {2, -1, 1}, {3, -1, 2}, {0, -5, 3}, {0, 1, 1},
                          {2, 1, 3},  {3, 1, 0},  {1, 2, 3},  {2, 2, 0},  {0, 0, 0},  {1, 1000, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(BoardRules::nextRotationIndex(c.current, c.step), c.next) << c.current << " step " << c.step;
    }
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ((r + BoardRules::inverseRotationIndex(r)) % 4, 0) << r;
    }
    // The encoding in the low byte stays; the turn takes the second byte.
    EXPECT_EQ(BoardRules::imageTypeWithRotation(0x0302, 1), 0x0102);
    EXPECT_EQ(BoardRules::imageTypeWithRotation(1, 3), 0x0301);
}

TEST(BoardRulesTest, BackgroundRotationTurnsCounterClockwise) {
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixelColor(0, 0, Qt::red);
    source.setPixelColor(1, 0, Qt::blue);
    // Turning the red-blue 2 x 1 picture by one quarter gives 1 x 2 with blue on top, a
    // counter-clockwise turn; a turn of 7 returns the source unchanged rather than acting as 3.
    const QImage quarter = BoardRules::rotateBackground(source, 1);
    ASSERT_EQ(quarter.size(), QSize(1, 2));
    EXPECT_EQ(quarter.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(quarter.pixelColor(0, 1), QColor(Qt::red));
    const QImage back = BoardRules::rotateBackground(source, 3);
    EXPECT_EQ(back.pixelColor(0, 0), QColor(Qt::red));
    const QImage half = BoardRules::rotateBackground(source, 2);
    EXPECT_EQ(half.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(BoardRules::rotateBackground(source, 7), source);
}

TEST(BoardRulesTest, ScreenshotIsScaledToTwoThirdsOfTheBoardWidth) {
    // The width is 1024 x 0.66 = 675.84 and the height keeps the proportion, 1800 x 675.84 / 2880
    // = 422.4; a zero-width screenshot gets no placement.
    const auto p = BoardRules::placeScreenshot(1024, QSize(2880, 1800));
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->size.width(), 675.84);
    EXPECT_DOUBLE_EQ(p->size.height(), 1800 * 675.84 / 2880);
    EXPECT_EQ(p->origin, QPoint(10, 10));
    EXPECT_FALSE(BoardRules::placeScreenshot(1024, QSize(0, 10)));
}

TEST(BoardRulesTest, ClipArtGoesBesideOrBelowTheSelection) {
    TPaintObject selected(1, 1, 1);
    selected.FX = 800;
    selected.FY = 40;
    selected.FX2 = 950;
    selected.FY2 = 300;
    // The selection ends at x 950, so a picture goes beside it at 955 only while 955 plus its
    // width stays under 1024 (60 gives 1015); otherwise it goes to x 10, ten below the selection's
    // bottom at 300.
    EXPECT_EQ(BoardRules::clipArtPosition(1024, 100, nullptr), QPoint(10, 10));
    EXPECT_EQ(BoardRules::clipArtPosition(1024, 100, &selected), QPoint(10, 310));
    EXPECT_EQ(BoardRules::clipArtPosition(1024, 60, &selected), QPoint(955, 40));
    // Reaching the edge exactly counts as reaching it.
    EXPECT_EQ(BoardRules::clipArtPosition(1024, 69, &selected), QPoint(10, 310));
}

TEST(BoardRulesTest, PresetSizes) {
    EXPECT_EQ(BoardRules::presetSize(0), QSize(800, 600));
    EXPECT_EQ(BoardRules::presetSize(1), QSize(1024, 768));
    EXPECT_EQ(BoardRules::presetSize(2), QSize(1280, 1024));
    EXPECT_EQ(BoardRules::presetSize(3), QSize(1600, 1200));
    EXPECT_FALSE(BoardRules::presetSize(4));
}

TEST(BoardListTest, AddAndRemoveRules) {
    // A repeated tag is refused and titles get the tag appended, while lookup uses the title as
    // given; removing an unknown tag does nothing, and removing -1 keeps only the first item.
    BoardList list;
    EXPECT_TRUE(list.add("Whiteboard", 1));
    EXPECT_TRUE(list.add("Größe", 4));
    EXPECT_FALSE(list.add("Another title", 4));
    EXPECT_TRUE(list.add("   Page 3 of Intro", 6));
    EXPECT_EQ(list.items()[1].title, "Größe (4)");
    EXPECT_EQ(list.tagByBoardTitle("   Page 3 of Intro"), 6);
    EXPECT_FALSE(list.tagByBoardTitle("   Page 4 of Intro"));

    list.remove(4);
    EXPECT_EQ(list.items().size(), 2u);
    list.remove(99);
    EXPECT_EQ(list.items().size(), 2u);
    list.add("x", 8);
    list.remove(-1);
    ASSERT_EQ(list.items().size(), 1u);
    EXPECT_EQ(list.items()[0].tag, 1);
    list.remove(-1);
    EXPECT_EQ(list.items().size(), 1u);
}

}  // namespace
}  // namespace veltrin::wb

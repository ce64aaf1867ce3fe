#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <functional>
#include <utility>
#include <vector>

#include "whiteboard/BoardRenderer.h"
#include "whiteboard/PaintObjectRenderer.h"

using namespace veltrin::wb;

namespace {

// Colours are compared with a small tolerance: anti-aliased edges may differ by a unit or two.
bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

const QColor kWhite(255, 255, 255);

struct Scene {
    BoardAppearance appearance;
    PaintObjectList objects;
    QSize view{200, 150};

    Scene() {
        appearance.originalW = 200;
        appearance.originalH = 150;
    }
    PaintObjectPtr add(std::int32_t kind, int x, int y, int x2, int y2) {
        auto o = std::make_shared<TPaintObject>(1, static_cast<std::int32_t>(objects.size()) + 1, 0);
        o->FTyp = kind;
        o->FX = x, o->FY = y, o->FX2 = x2, o->FY2 = y2;
        o->FColor = PaintColor::blackColor();
        objects.append(o);
        return o;
    }
    QImage render(BoardRenderer* cached = nullptr) {
        QImage image(view, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        if (cached) {
            cached->paint(p, view, appearance, objects, nullptr);
        } else {
            BoardRenderer::paintDirect(p, view, appearance, objects, nullptr);
        }
        return image;
    }
};

}  // namespace

TEST(BoardGeometry, PlacementOfTheThreeScaleTypes) {
    struct Case {
        QSizeF view;
        int w, h, type;
        double dx, dy;
        QRectF rect;
        double sx, sy;
    };
    const Case cases[] = {
        {{800, 800}, 1600, 1200, kFitBoard, 0, 0, {0, 100, 800, 600}, 0.5, 0.5},
        {{700, 400}, 1000, 3000, kFitWidth, 7, -50, {0, -50, 700, 2100}, 0.7, 0.7},
        {{333, 100}, 1000, 1000, kFitWidth, 0, 0, {0, 0, 333, 333}, 0.33, 0.33},
        {{500, 500}, 300, 200, kNoScaling, 12, -4, {12, -4, 300, 200}, 1.0, 1.0},
        // Centred along the spare axis, then widened to whole points.
        {{100, 100}, 300, 200, kFitBoard, 0, 0, {0, 16, 100, 68}, 0.33, 0.34},
        // A board without area is never divided by.
        {{100, 100}, 0, 200, kFitWidth, 0, 0, {}, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        const BoardPlacement p = placeBoard(c.view, c.w, c.h, c.type, c.dx, c.dy);
        EXPECT_EQ(p.scaledRect, c.rect) << c.w << "x" << c.h << " type " << c.type;
        EXPECT_DOUBLE_EQ(p.scaleX, c.sx);
        EXPECT_DOUBLE_EQ(p.scaleY, c.sy);
    }
}

TEST(BoardGeometry, PointerFrameAndImages) {
    const BoardPlacement p = placeBoard({800, 800}, 1600, 1200, kFitBoard, 0, 0);
    EXPECT_EQ(pointerFrame(p, 100, 40), QRect(50 - 12, 120 - 12, 24, 24));
    EXPECT_EQ(PaintObjectRenderer::pointerImageName(9), "pt2.png");
    EXPECT_EQ(PaintObjectRenderer::pointerImageName(-1), "pt2.png");
    EXPECT_EQ(PaintObjectRenderer::pointerImageName(7), "pt7.png");
}

TEST(BoardRenderer, BackdropBackgroundAndHiddenMarkup) {
    Scene s;
    s.view = QSize(200, 200);
    s.appearance.scaleType = kFitBoard;  // 200 x 150 board: y from 25 to 175
    s.appearance.backgroundColor = PaintColor::rgb(0, 0, 1);
    s.add(kFilledRectangle, 0, 0, 200, 150)->FBackColor = PaintColor::greenColor();
    QImage image = s.render();
    EXPECT_TRUE(near(image.pixelColor(100, 10), BoardRenderer::backdropColor()));
    EXPECT_TRUE(near(image.pixelColor(100, 100), Qt::green));

    s.appearance.markupVisible = false;
    image = s.render();
    EXPECT_TRUE(near(image.pixelColor(100, 10), BoardRenderer::backdropColor()));
    EXPECT_TRUE(near(image.pixelColor(100, 100), Qt::blue));

    // A background image replaces what is below, but only on a loaded board that says it has one.
    s.appearance.backgroundImage = QImage(4, 3, QImage::Format_RGB32);
    s.appearance.backgroundImage.fill(Qt::red);
    s.appearance.hasBgImage = true;
    image = s.render();
    EXPECT_TRUE(near(image.pixelColor(100, 100), Qt::blue));
    s.appearance.boardLoaded = true;
    image = s.render();
    EXPECT_TRUE(near(image.pixelColor(100, 100), Qt::red));
    EXPECT_TRUE(near(image.pixelColor(100, 10), BoardRenderer::backdropColor()));
}

TEST(BoardRenderer, RectangleAtScaleOneAndAHalf) {
    Scene s;
    s.view = QSize(150, 150);
    s.appearance.originalW = 100;
    s.appearance.originalH = 100;
    s.appearance.scaleType = kFitBoard;
    s.add(kRectangle, 10, 10, 30, 30);  // pen 1 x 1.5
    const QImage image = s.render();
    for (int y : {20, 30, 40}) {
        EXPECT_LT(image.pixelColor(15, y).red(), 128) << y;
        EXPECT_LT(image.pixelColor(44, y).red(), 128) << y;
        EXPECT_TRUE(near(image.pixelColor(13, y), kWhite)) << y;
        EXPECT_TRUE(near(image.pixelColor(47, y), kWhite)) << y;
        EXPECT_TRUE(near(image.pixelColor(30, y), kWhite)) << y;
    }
}

TEST(BoardRenderer, GridCoversWholeStepsOnly) {
    Scene s;
    s.add(kGrid, 10, 10, 140, 80);  // 130 x 70 at scale 1: step 25, covers 125 x 50
    const QImage image = s.render();
    auto at = [&](int x, int y) { return image.pixelColor(x, y); };
    const QColor grey(127, 127, 127);
    for (int x : {11, 20, 47, 72, 97, 122, 134}) {
        EXPECT_EQ(at(x, 10), QColor(Qt::red)) << x;
        EXPECT_EQ(at(x, 60), QColor(Qt::red)) << x;
    }
    for (int y : {11, 20, 34, 36, 59}) {
        EXPECT_EQ(at(10, y), QColor(Qt::blue)) << y;
        EXPECT_EQ(at(135, y), QColor(Qt::blue)) << y;
    }
    for (int x : {35, 60, 85, 110}) EXPECT_TRUE(near(at(x, 20), grey)) << x;
    EXPECT_TRUE(near(at(20, 35), grey));
    // Nothing beyond the whole steps nor between the lines.
    for (auto [x, y] : {std::pair{138, 30}, {50, 70}, {36, 20}, {20, 34}, {20, 36}}) {
        EXPECT_EQ(at(x, y), kWhite) << x << "," << y;
    }
}

TEST(BoardRenderer, PentagonIgnoresTheHeight) {
    Scene s;
    s.add(kPentagon, 20, 10, 120, 50);  // radius 50 about (70, 60): apex (70, 10), base at y 100
    const QImage image = s.render();
    EXPECT_LT(image.pixelColor(70, 10).red(), 200);
    EXPECT_LT(image.pixelColor(70, 100).red(), 200);
    EXPECT_TRUE(near(image.pixelColor(70, 60), kWhite));
    EXPECT_TRUE(near(image.pixelColor(70, 104), kWhite));
    EXPECT_TRUE(near(image.pixelColor(70, 7), kWhite));
}

TEST(BoardRenderer, HighlighterInksInItsFillColourAtOneFifth) {
    Scene s;
    auto stroke = s.add(kHighlighter, 0, 0, 0, 0);
    stroke->FColor = PaintColor::blueColor();
    stroke->FBackColor = PaintColor::redColor();
    stroke->FPenWidth = 15;
    stroke->FHandPoints = {{20, 50}, {180, 50}};
    const QImage image = s.render();
    EXPECT_TRUE(near(image.pixelColor(100, 50), QColor(255, 204, 204)));
}

TEST(BoardRenderer, SelectionDrawsFrameAndHandles) {
    Scene s;
    auto o = s.add(kRectangle, 50, 50, 100, 90);
    s.objects.setSelected(o);
    const QImage image = s.render();
    // Handle squares: top-left at (45, 45), bottom-right at (100, 90), both 5 x 5.
    EXPECT_EQ(image.pixelColor(45, 47), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(105, 92), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(73, 45), QColor(Qt::red));  // top-middle at (73, 45)
    o->FTyp = kPencil;  // strokes have no handles
    s.objects.touch();
    EXPECT_EQ(s.render().pixelColor(105, 92), kWhite);
}

// The selection frame is dashed 3 on, 5 off in drawing units, whatever the device: on screen (scale 1)
// and on a device whose units are finer (the PDF writer's points become several device dots).
TEST(BoardRenderer, SelectionFrameDashesAreThreeOnFiveOffInDrawingUnits) {
    for (const int scale : {1, 2, 4}) {
        // A stroke without points: only the frame is drawn, no handles and no ink.
        TPaintObject o(1, 1, 0);
        o.FTyp = kPencil;
        o.FX = 20, o.FY = 20, o.FX2 = 180, o.FY2 = 60;
        QImage image(QSize(200, 100) * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.scale(scale, scale);
            PaintObjectRenderer::drawSelection(p, o, 0, 0, 1, 1);
        }
        // The frame's top edge runs along y = 17.5 from x = 17.5, clockwise. Its pen is thinner than a
        // dot, so the raster engine blends it (any ink counts) and may put a line's ends a dot to the
        // right.
        const auto inked = [&image](int x, int y) { return image.pixelColor(x, y) != QColor(Qt::white); };
        const int row = static_cast<int>(17.5 * scale);
        const int corner = static_cast<int>(17.5 * scale);
        int first = corner;
        while (first <= corner + 1 && !inked(first, row)) ++first;
        ASSERT_LE(first, corner + 1) << "scale " << scale << ": the first dash starts at the corner";
        std::vector<std::pair<bool, int>> runs;  // (inked, length in dots) from the first dash on
        for (int x = first; x < static_cast<int>(182.5 * scale); ++x) {
            const bool ink = inked(x, row);
            if (runs.empty() || runs.back().first != ink) runs.push_back({ink, 0});
            ++runs.back().second;
        }
        ASSERT_GE(runs.size(), 8u) << "scale " << scale;
        // Every run but the last (cut by the corner) is a whole dash or a whole gap.
        for (std::size_t i = 0; i + 1 < runs.size(); ++i)
            EXPECT_EQ(runs[i].second, (runs[i].first ? 3 : 5) * scale) << "scale " << scale << ", run " << i;
    }
}

TEST(BoardRenderer, CachedPictureEqualsDirectAndIsReusedUntilSomethingChanges) {
    Scene s;
    s.appearance.scaleType = kFitBoard;
    s.view = QSize(300, 260);
    for (int kind : {kLine, kOval, kFilledOval, kTriangle, kHexagon, kDiamond, kParallelogram, kTrapezium,
                     kCylinder, kCone, kGrid}) {
        s.add(kind, 10 + kind * 5, 20, 60 + kind * 7, 90)->FBackColor = PaintColor::yellowColor();
    }
    s.objects.setSelected(s.objects.objects()[3]);
    BoardRenderer renderer;
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(renderer.cacheRebuilds(), 1u);

    // An object appended on top is drawn onto the kept picture; a new view size rebuilds it.
    s.add(kRectangle, 0, 0, 40, 40);
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(renderer.cacheRebuilds(), 1u);
    EXPECT_EQ(renderer.cacheExtensions(), 1u);
    s.view = QSize(320, 260);
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(renderer.cacheRebuilds(), 2u);
}

namespace {

// The canvas holds one list and one appearance; showing another board reloads both, as a snapshot
// from the server does, so every object is a new one and the list gets a new revision.
struct BoardContent {
    std::int32_t index = 1;
    BoardAppearance appearance;
    std::vector<TPaintObject> objects;
};

BoardContent boardContent(std::int32_t index, int objects) {
    BoardContent b;
    b.index = index;
    b.appearance.originalW = 400;
    b.appearance.originalH = 300;
    // Fitted to the width, so that a vertical pan moves the board.
    b.appearance.scaleType = kFitWidth;
    b.appearance.boardLoaded = true;
    b.appearance.backgroundColor = PaintColor::rgb(0.9, 0.95, 1.0);
    for (int k = 0; k < objects; ++k) {
        TPaintObject o(1, k + 1, index);
        o.FTyp = k % 2 ? kFilledOval : kRectangle;
        o.FX = 10 + k * 13 % 300, o.FY = 15 + k * 7 % 200, o.FX2 = o.FX + 40 + index, o.FY2 = o.FY + 30;
        o.FColor = PaintColor::rgb(index % 3 / 2.0, 0.2, 0.5);
        o.FBackColor = PaintColor::yellowColor();
        b.objects.push_back(o);
    }
    return b;
}

void show(Scene& s, const BoardContent& b) {
    std::vector<PaintObjectPtr> fresh;
    for (const TPaintObject& o : b.objects) fresh.push_back(std::make_shared<TPaintObject>(o));
    s.objects.setBoardIndex(b.index);
    s.objects.replaceAll(std::move(fresh));
    s.appearance = b.appearance;
}

}  // namespace

TEST(BoardRenderer, GoingBackToARecentBoardTakesUpItsKeptPicture) {
    Scene s;
    s.view = QSize(320, 240);
    BoardRenderer renderer;
    const BoardContent one = boardContent(1, 30);
    const BoardContent two = boardContent(2, 25);
    show(s, one);
    EXPECT_EQ(s.render(&renderer), s.render());
    show(s, two);
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(renderer.cacheRebuilds(), 2u);
    EXPECT_TRUE(renderer.keepsLayerOf(1));

    show(s, one);
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(renderer.cacheRebuilds(), 2u);
    EXPECT_EQ(renderer.layerReuses(), 1u);
    // The picture taken up is the shown one again; the board left is kept in its place.
    EXPECT_FALSE(renderer.keepsLayerOf(1));
    EXPECT_TRUE(renderer.keepsLayerOf(2));
    EXPECT_EQ(renderer.keptLayers(), 1u);

    // Drawing on the picture taken up goes on as on any other.
    s.add(kRectangle, 5, 5, 50, 50);
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(renderer.cacheExtensions(), 1u);
    show(s, two);
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(renderer.layerReuses(), 2u);
    EXPECT_EQ(renderer.cacheRebuilds(), 2u);
}

// The shown board replaced by an equal copy (the server's copy of a board shown as it was kept)
// keeps its picture; a copy that differs is drawn afresh.
TEST(BoardRenderer, AnEqualCopyOfTheShownBoardKeepsItsPicture) {
    Scene s;
    s.view = QSize(320, 240);
    BoardRenderer renderer;
    const BoardContent one = boardContent(1, 30);
    show(s, one);
    s.render(&renderer);
    show(s, one);
    ++s.appearance.backgroundRevision;  // a board taken up again counts as a new background
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(renderer.cacheRebuilds(), 1u);
    EXPECT_EQ(renderer.layerReuses(), 1u);

    BoardContent moved = one;
    moved.objects[4].FX += 3;
    show(s, moved);
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(renderer.cacheRebuilds(), 2u);
}

TEST(BoardRenderer, AKeptPictureIsDroppedWhenItsBoardChanged) {
    const BoardContent one = boardContent(1, 30);
    const BoardContent two = boardContent(2, 25);
    struct Change {
        const char* what;
        std::function<void(BoardContent&, QSize&)> apply;
    };
    QImage otherBackground(400, 300, QImage::Format_RGB32);
    otherBackground.fill(QColor(10, 200, 30));
    const std::vector<Change> changes = {
        {"an object moved", [](BoardContent& b, QSize&) { b.objects[4].FX += 3; }},
        {"an object recoloured", [](BoardContent& b, QSize&) { b.objects[0].FColor = PaintColor::greenColor(); }},
        {"an object removed", [](BoardContent& b, QSize&) { b.objects.pop_back(); }},
        {"objects reordered", [](BoardContent& b, QSize&) { std::swap(b.objects[1], b.objects[2]); }},
        {"a text retyped", [](BoardContent& b, QSize&) { b.objects[3].FText = "Other"; }},
        {"the background colour", [](BoardContent& b, QSize&) { b.appearance.backgroundColor = PaintColor::redColor(); }},
        {"a background image",
         [&](BoardContent& b, QSize&) {
             b.appearance.backgroundImage = otherBackground;
             b.appearance.hasBgImage = true;
             ++b.appearance.backgroundRevision;
         }},
        {"the markup hidden", [](BoardContent& b, QSize&) { b.appearance.markupVisible = false; }},
        {"the board's size", [](BoardContent& b, QSize&) { b.appearance.originalW = 500; }},
        {"the scale type", [](BoardContent& b, QSize&) { b.appearance.scaleType = kNoScaling; }},
        {"the pan", [](BoardContent& b, QSize&) { b.appearance.dyOfset = -12; }},
        {"the view size", [](BoardContent&, QSize& view) { view = QSize(330, 240); }},
    };
    for (const Change& change : changes) {
        Scene s;
        s.view = QSize(320, 240);
        BoardRenderer renderer;
        show(s, one);
        s.render(&renderer);
        show(s, two);
        s.render(&renderer);
        ASSERT_TRUE(renderer.keepsLayerOf(1)) << change.what;

        BoardContent changed = one;
        change.apply(changed, s.view);
        show(s, changed);
        EXPECT_EQ(s.render(&renderer), s.render()) << change.what;
        EXPECT_EQ(renderer.layerReuses(), 0u) << change.what;
        EXPECT_EQ(renderer.cacheRebuilds(), 3u) << change.what;
        EXPECT_FALSE(renderer.keepsLayerOf(1)) << change.what;
    }
}

TEST(BoardRenderer, AKeptPictureIsDroppedWhenTheSelectionDiffers) {
    Scene s;
    s.view = QSize(320, 240);
    BoardRenderer renderer;
    show(s, boardContent(1, 10));
    s.objects.setSelected(s.objects.objects()[2]);
    s.render(&renderer);
    show(s, boardContent(2, 10));
    s.render(&renderer);
    // Reloaded without a selection: the kept picture has the decoration and must not be shown.
    show(s, boardContent(1, 10));
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(renderer.layerReuses(), 0u);
}

TEST(BoardRenderer, KeptPicturesStayWithinTheirBounds) {
    Scene s;
    s.view = QSize(320, 240);
    BoardRenderer renderer;
    constexpr std::int32_t kBoards = 8;
    for (std::int32_t i = 1; i <= kBoards; ++i) {
        show(s, boardContent(i, 3));
        s.render(&renderer);
        EXPECT_LE(renderer.keptLayers(), BoardRenderer::kMaxKeptLayers);
    }
    EXPECT_EQ(renderer.keptLayers(), BoardRenderer::kMaxKeptLayers);
    // The least recently shown went first.
    for (std::int32_t i = 1; i < kBoards; ++i)
        EXPECT_EQ(renderer.keepsLayerOf(i), i >= kBoards - std::int32_t(BoardRenderer::kMaxKeptLayers)) << i;
    show(s, boardContent(1, 3));
    s.render(&renderer);
    EXPECT_EQ(renderer.layerReuses(), 0u);
    show(s, boardContent(kBoards, 3));
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(renderer.layerReuses(), 1u);

    // Pictures of a large view are bounded by their bytes before their number.
    Scene big;
    big.view = QSize(2600, 2000);  // about 20 MiB a picture
    BoardRenderer bigRenderer;
    for (std::int32_t i = 1; i <= kBoards; ++i) {
        show(big, boardContent(i, 1));
        big.render(&bigRenderer);
        EXPECT_LE(bigRenderer.keptBytes(), BoardRenderer::kMaxKeptBytes);
    }
    EXPECT_EQ(bigRenderer.keptLayers(), BoardRenderer::kMaxKeptBytes / (std::size_t(2600) * 2000 * 4));
    EXPECT_TRUE(bigRenderer.keepsLayerOf(kBoards - 1));

    // A removed board's picture is let go at once; a new view size lets go of all.
    renderer.dropKeptLayer(kBoards - 1);
    EXPECT_FALSE(renderer.keepsLayerOf(kBoards - 1));
    s.view = QSize(300, 240);
    s.render(&renderer);
    EXPECT_EQ(renderer.keptLayers(), 0u);
    renderer.setCaching(false);
    EXPECT_EQ(renderer.keptLayers(), 0u);
}

namespace {

constexpr std::chrono::seconds kBuildTimeout(20);

// Renders `s` through `renderer` until the picture built aside is taken up (a few paints at most:
// every paint before that shows the stand-in).
QImage renderBuilt(Scene& s, BoardRenderer& renderer) {
    QImage image;
    for (int paints = 0; paints < 4; ++paints) {
        if (!renderer.waitForBuild(kBuildTimeout)) break;
        image = s.render(&renderer);
        if (!renderer.buildPending()) break;
    }
    return image;
}

}  // namespace

TEST(BoardRenderer, ANewSizeShowsTheOldPictureStretchedUntilTheNewOneIsBuilt) {
    Scene s;
    s.view = QSize(320, 240);
    show(s, boardContent(1, 40));
    s.objects.setSelected(s.objects.objects()[7]);
    std::atomic<int> wakes{0};
    BoardRenderer renderer;
    renderer.setProgressive(true, [&wakes] { ++wakes; });
    const QImage before = s.render(&renderer);
    EXPECT_EQ(before, s.render());
    EXPECT_FALSE(renderer.buildPending());

    s.view = QSize(400, 300);
    const QImage first = s.render(&renderer);
    EXPECT_TRUE(renderer.buildPending());
    EXPECT_EQ(renderer.interimPaints(), 1u);
    // The stand-in is the old picture scaled by 1.25: a point of it is where the scaled point is.
    EXPECT_TRUE(near(first.pixelColor(125, 125), before.pixelColor(100, 100), 40));
    EXPECT_EQ(first.pixelColor(2, 2), before.pixelColor(2, 2));

    // Objects appended meanwhile are drawn onto the built picture when it is taken up.
    s.add(kRectangle, 5, 5, 50, 50);
    ASSERT_TRUE(renderer.waitForBuild(kBuildTimeout));
    EXPECT_EQ(wakes.load(), 1);
    // The built picture is pixel for pixel the one drawn directly.
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_FALSE(renderer.buildPending());
    EXPECT_EQ(renderer.cacheRebuilds(), 2u);
    EXPECT_EQ(renderer.cacheExtensions(), 1u);
    EXPECT_EQ(renderer.interimPaints(), 1u);
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_EQ(renderer.cacheRebuilds(), 2u);

    // Hidden markup, a zoom of another scale type and a pan are built aside the same way.
    s.appearance.markupVisible = false;
    EXPECT_EQ(s.render(&renderer), s.render());
    for (auto change : std::vector<std::function<void()>>{
             [&] { s.view = QSize(300, 220); },
             [&] { s.appearance.markupVisible = true; },
             [&] { s.appearance.scaleType = kNoScaling; },
             [&] { s.appearance.dyOfset = -20; }}) {
        const std::uint64_t rebuilds = renderer.cacheRebuilds();
        const std::uint64_t interims = renderer.interimPaints();
        change();
        const QImage built = renderBuilt(s, renderer);
        EXPECT_EQ(built, s.render());
        EXPECT_FALSE(renderer.buildPending());
        EXPECT_EQ(renderer.cacheRebuilds(), rebuilds + 1);
        // Showing the markup again is not a new geometry: that paint is final.
        EXPECT_LE(renderer.interimPaints(), interims + 1);
    }
}

TEST(BoardRenderer, AStretchedStandInIsNotUsedForAnotherBoardOrChangedObjects) {
    // The builder draws from copies: an object changed in place while it builds (before or after
    // it is done) is never shown as it was copied.
    for (const bool waitFirst : {false, true}) {
        Scene s;
        s.view = QSize(320, 240);
        show(s, boardContent(1, 60));
        BoardRenderer renderer;
        renderer.setProgressive(true);
        s.render(&renderer);

        s.view = QSize(400, 300);
        s.render(&renderer);
        ASSERT_TRUE(renderer.buildPending());
        s.objects.objects()[3]->FX += 20;
        s.objects.objects()[5]->FColor = PaintColor::greenColor();
        s.objects.touch();
        if (waitFirst) {
            ASSERT_TRUE(renderer.waitForBuild(kBuildTimeout));
        }
        // That paint is final.
        EXPECT_EQ(s.render(&renderer), s.render()) << waitFirst;
        EXPECT_FALSE(renderer.buildPending());
        EXPECT_EQ(renderer.cacheRebuilds(), 2u);
        ASSERT_TRUE(renderer.waitForBuild(kBuildTimeout));
        EXPECT_EQ(s.render(&renderer), s.render()) << waitFirst;
        EXPECT_EQ(renderer.cacheRebuilds(), 2u);

        // Another board at another size is drawn at once too.
        show(s, boardContent(2, 20));
        s.view = QSize(360, 280);
        EXPECT_EQ(s.render(&renderer), s.render());
        EXPECT_FALSE(renderer.buildPending());

        // A selection changed while a build runs gets the picture built again.
        s.view = QSize(380, 290);
        s.render(&renderer);
        ASSERT_TRUE(renderer.buildPending());
        s.objects.setSelected(s.objects.objects()[4]);
        EXPECT_EQ(s.render(&renderer), s.render());
        EXPECT_FALSE(renderer.buildPending());

        // Without progressive painting every paint is final.
        renderer.setProgressive(false);
        s.view = QSize(300, 200);
        EXPECT_EQ(s.render(&renderer), s.render());
        EXPECT_FALSE(renderer.buildPending());
        EXPECT_EQ(renderer.interimPaints(), 2u);
    }
}

// A window edge dragged: every step asks for another size before the last build is done; the
// picture taken up in the end is the one of the last size.
TEST(BoardRenderer, RapidResizesEndWithThePictureOfTheLastSize) {
    Scene s;
    s.view = QSize(320, 240);
    show(s, boardContent(1, 200));
    std::atomic<int> wakes{0};
    BoardRenderer renderer;
    renderer.setProgressive(true, [&wakes] { ++wakes; });
    s.render(&renderer);
    const QSize steps[] = {{330, 245}, {345, 250}, {360, 262}, {352, 270}, {410, 300}};
    for (const QSize& size : steps) {
        s.view = size;
        s.render(&renderer);
        EXPECT_TRUE(renderer.buildPending());
    }
    EXPECT_EQ(renderer.interimPaints(), std::size(steps));
    ASSERT_TRUE(renderer.waitForBuild(kBuildTimeout));
    EXPECT_GE(wakes.load(), 1);
    EXPECT_EQ(s.render(&renderer), s.render());
    EXPECT_FALSE(renderer.buildPending());
    EXPECT_EQ(renderer.cacheRebuilds(), 2u);

    // Back and forth between two sizes: each is built once it is asked for and stays.
    for (const QSize& size : {QSize(300, 230), QSize(410, 300), QSize(300, 230)}) {
        s.view = size;
        EXPECT_EQ(renderBuilt(s, renderer), s.render()) << size.width();
    }
}

// The builder is joined when the renderer goes, whatever it is doing; nothing it was given is used
// afterwards (the sanitizer builds check the memory).
TEST(BoardRenderer, DestroyingTheRendererDuringABuildIsClean) {
    Scene s;
    s.view = QSize(800, 600);
    BoardContent big = boardContent(1, 800);
    for (std::size_t k = 0; k < big.objects.size(); k += 10) {
        big.objects[k].FTyp = kText;
        big.objects[k].FText = "Some text " + std::to_string(k);
        big.objects[k].FFont.fontSize = 9 + static_cast<int>(k % 30);
    }
    show(s, big);
    for (int when = 0; when < 4; ++when) {
        auto wakes = std::make_shared<std::atomic<int>>(0);
        {
            BoardRenderer renderer;
            renderer.setProgressive(true, [wakes] { ++*wakes; });
            s.view = QSize(800, 600);
            s.render(&renderer);
            s.view = QSize(1000, 700);
            s.render(&renderer);
            if (when >= 1) {
                s.view = QSize(1010, 710);  // supersedes the first build
                s.render(&renderer);
            }
            if (when >= 2) {
                ASSERT_TRUE(renderer.waitForBuild(kBuildTimeout));  // built, not yet taken up
            }
            if (when >= 3) renderer.setCaching(false);
        }
        // Whatever the worker still held went with it; the callback is not called any more.
        const int after = wakes->load();
        EXPECT_LE(after, 1) << when;
        EXPECT_EQ(wakes.use_count(), 1) << when;
    }
}

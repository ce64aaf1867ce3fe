// The canvas driven by synthesized mouse and key events, offscreen: a 1600 x 1200 board fitted into
// an 800 x 800 view lies at (0, 100, 800, 600) with both scales 0.5.

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "tests/whiteboard/CanvasTestSupport.h"
#include "whiteboard/TActivePaintBox.h"

namespace veltrin::wb::testing {
namespace {

// Fixture for an 800 x 800 canvas showing a 1600 x 1200 board fitted into the view. It has a
// recording delegate and its own user id 7. Setup waits until the window is exposed so that the
// synthesized mouse and key events reach it; if the window never shows, the ASSERT in SetUp stops
// the test.
class Canvas : public ::testing::Test {
protected:
    void SetUp() override {
        canvas.resize(800, 800);
        canvas.setBoardSize(1600, 1200);
        canvas.setScaleType(kFitBoard);
        // The delegate is set before any event is sent, so every new, update, delete, menu and
        // pointer call of the tests is recorded in delegate.calls.
        canvas.interaction().setDelegate(&delegate);
        // Objects made by drawing carry this id: the first test expects FUserID 7 on the line it
        // draws.
        canvas.interaction().setMyUID(7);
        canvas.show();
        canvas.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    }
    CanvasInteraction& logic() { return canvas.interaction(); }
    // The view point of a board point.
    static QPointF view(double bx, double by) { return {bx * 0.5, 100 + by * 0.5}; }
    // Puts an object straight into the canvas's list with user 7, the next id from newObjectId()
    // and board index 1 (constructor order is user, object, board). Objects added later lie above
    // earlier ones; the eraser test relies on this when it expects the last-added rectangle to go
    // first.
    PaintObjectPtr add(int kind, int x, int y, int x2, int y2) {
        auto o = std::make_shared<TPaintObject>(7, logic().newObjectId(), 1);
        o->FTyp = kind;
        o->FX = x;
        o->FY = y;
        o->FX2 = x2;
        o->FY2 = y2;
        canvas.objects().append(o);
        return o;
    }
    // Picks the shape kind and mode, then clears the recorded calls. Each test then counts only
    // what its own events cause, not calls made while its objects were added.
    void tool(int kind, int mode = kDrawMode) {
        logic().SetNewShapeType(kind);
        logic().SetCanvasMode(mode);
        delegate.calls.clear();
    }

    TActivePaintBox canvas;
    RecordingDelegate delegate;
};

// View to board at scale 0.5 with the board 100 points down: view (101, 151) becomes board (101 /
// 0.5, (151 - 100) / 0.5) = (202, 102).
TEST_F(Canvas, AtHalfScaleAClickAndADragBecomeBoardUnits) {
    tool(kLine);
    press(&canvas, QPointF(101, 151));
    ASSERT_NE(logic().newPaintObject(), nullptr);
    EXPECT_EQ(logic().newPaintObject()->FX, 202);
    EXPECT_EQ(logic().newPaintObject()->FY, 102);
    // (150.7, 180.2) gives board (301.4, 160.4), which ends as whole units (301, 160).
    drag(&canvas, QPointF(150.7, 180.2));
    EXPECT_EQ(logic().newPaintObject()->FX2, 301);
    EXPECT_EQ(logic().newPaintObject()->FY2, 160);
    release(&canvas, QPointF(150.7, 180.2));
    // Only the release reports the line, once, with id 1 because it is the first id this canvas
    // hands out.
    ASSERT_EQ(delegate.of("new").size(), 1u);
    const TPaintObject& line = delegate.of("new")[0].object;
    EXPECT_EQ((std::array{line.FX, line.FY, line.FX2, line.FY2}), (std::array{202, 102, 301, 160}));
    EXPECT_EQ(line.FUserID, 7);
    EXPECT_EQ(line.FObjectID, 1);
    EXPECT_EQ(canvas.objects().size(), 1u);
}

// The rectangle's left edge is at x 100. A click at 92 lies 8 units outside and still selects it;
// a click at 89 lies 11 units outside and selects nothing. So the pick tolerance lies between 8
// and 11 board units.
TEST_F(Canvas, AClickEightUnitsAwaySelectsAndElevenDoesNot) {
    const PaintObjectPtr o = add(kRectangle, 100, 100, 200, 200);
    tool(kNone, kArrowMode);
    press(&canvas, view(92, 120));
    release(&canvas, view(92, 120));
    EXPECT_EQ(logic().selectedObject(), o);
    // Clicking on nothing clears the selection and sends no further update.
    press(&canvas, view(89, 120));
    release(&canvas, view(89, 120));
    EXPECT_EQ(logic().selectedObject(), nullptr);
    // A plain click on an object reports it updated.
    EXPECT_EQ(delegate.of("update").size(), 1u);
}

// On a 4 x 4 rectangle the handle squares overlap. The point (95, 98) falls in two of them, and
// the left-middle resize is the one chosen. The mode goes back to kNoHandle on release.
TEST_F(Canvas, ThePointInTwoHandleSquaresStartsTheLeftMiddleResize) {
    add(kRectangle, 100, 100, 104, 104);
    tool(kNone, kArrowMode);
    press(&canvas, view(95, 98));
    EXPECT_EQ(logic().mouseMode(), kLeftMiddle);
    release(&canvas, view(95, 98));
    EXPECT_EQ(logic().mouseMode(), kNoHandle);
}

// (204, 126) lies just right of the edge at x 200, at about mid-height of the 100..150 span. That
// is the right-middle handle.
TEST_F(Canvas, DraggingTheRightMiddleHandlePastTheLeftEdgeLeavesZeroWidth) {
    const PaintObjectPtr o = add(kRectangle, 100, 100, 200, 150);
    tool(kNone, kArrowMode);
    press(&canvas, view(204, 126));
    ASSERT_EQ(logic().mouseMode(), kRightMiddle);
    drag(&canvas, view(150, 126));
    // Dragging to x 40 goes past the left edge at 100. The right edge stops at the left one,
    // giving zero width instead of flipping the rectangle.
    drag(&canvas, view(40, 126));
    release(&canvas, view(40, 126));
    EXPECT_EQ(o->FX, 100);
    EXPECT_EQ(o->FX2, 100);
    // Only the release sends an update; the two drags send none.
    ASSERT_EQ(delegate.of("update").size(), 1u);
    EXPECT_EQ(delegate.of("update")[0].object.FX2, 100);
}

// The press inside the oval gives a move. View (75, 160) to (90, 150) is 15 and -10 points, which
// is 30 and -20 board units, so (100, 100, 200, 150) becomes (130, 80, 230, 130).
TEST_F(Canvas, MovingAnObjectShiftsItByWholeBoardUnits) {
    const PaintObjectPtr o = add(kOval, 100, 100, 200, 150);
    tool(kNone, kArrowMode);
    press(&canvas, view(150, 120));
    ASSERT_EQ(logic().mouseMode(), kMoveObject);
    drag(&canvas, view(180, 100));
    release(&canvas, view(180, 100));
    EXPECT_EQ((std::array{o->FX, o->FY, o->FX2, o->FY2}), (std::array{130, 80, 230, 130}));
}

// The text field opens at the clicked view point, 100 x 25 points in size. Each Return commits its
// line and moves the field 25 points (50 board units) lower.
TEST_F(Canvas, ReturnTwiceInTheTextFieldMakesOneObjectPerNonEmptyLine) {
    tool(kText);
    press(&canvas, QPointF(100, 200));
    release(&canvas, QPointF(100, 200));
    ASSERT_NE(canvas.textField(), nullptr);
    EXPECT_EQ(canvas.textField()->geometry(), QRect(100, 200, 100, 25));
    QTest::keyClicks(canvas.textField(), QStringLiteral("first"));
    QTest::keyClick(canvas.textField(), Qt::Key_Return);
    ASSERT_NE(canvas.textField(), nullptr);
    EXPECT_EQ(canvas.textField()->geometry().topLeft(), QPoint(100, 225));
    // The empty line still moves the field down, to view y 250. So "third" is made at board y (250
    // - 100) x 2 = 300, not 250.
    QTest::keyClick(canvas.textField(), Qt::Key_Return);  // an empty line makes nothing
    QTest::keyClicks(canvas.textField(), QStringLiteral("third"));
    QTest::keyClick(canvas.textField(), Qt::Key_Return);
    // Escape closes the field; the lines already committed by Return stay.
    QTest::keyClick(canvas.textField(), Qt::Key_Escape);
    EXPECT_EQ(canvas.textField(), nullptr);
    const auto made = delegate.of("new");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].object.FText, "first");
    EXPECT_EQ(made[1].object.FText, "third");
    // Field origin (100, 200) in view points is board (200, 200); the second line is 50 units lower.
    EXPECT_EQ(made[0].object.FX, 200);
    EXPECT_EQ(made[0].object.FY, 200);
    EXPECT_EQ(made[1].object.FY, 300);
    EXPECT_EQ(made[0].object.FTyp, kText);
    EXPECT_EQ(made[0].object.FFont.fontName, "Helvetica");
    EXPECT_FALSE(made[0].object.FMultiLine);
    EXPECT_EQ(canvas.objects().size(), 2u);
}

// Editing an existing text opens the field at the view point of its corner: board (100, 100) is
// view (50, 150). Escape then deletes the object, reported as one delete and no new.
TEST_F(Canvas, EditingATextAndPressingEscapeRemovesIt) {
    const PaintObjectPtr o = add(kText, 100, 100, 300, 140);
    o->FText = "hello";
    tool(kNone, kArrowMode);
    logic().SetSelectedObject(o);
    logic().DisplayTextTyperForSelectedObject();
    ASSERT_NE(canvas.textField(), nullptr);
    EXPECT_EQ(canvas.textField()->text(), QStringLiteral("hello"));
    EXPECT_EQ(canvas.textField()->geometry().topLeft(), QPoint(50, 150));
    QTest::keyClick(canvas.textField(), Qt::Key_Escape);
    EXPECT_EQ(canvas.objects().size(), 0u);
    EXPECT_EQ(delegate.of("delete").size(), 1u);
    EXPECT_TRUE(delegate.of("new").empty());
}

// A text of several lines is edited in a field of several lines: its line breaks survive, Return
// adds one, and what comes back, when the field loses the focus or on Ctrl+Return, is again a text
// of several lines.
TEST_F(Canvas, EditingAMultiLineTextKeepsItsLineBreaks) {
    // Each case says what is typed after a Return at the end, if anything, and whether Ctrl+Return
    // or a loss of focus ends the editing.
    struct Case {
        const char* typedAtEnd;  // after Return at the end, or nothing
        bool finishByKey;
        std::string expected;
    };
    const Case cases[] = {
        {nullptr, false, "first line\nsecond line"},
        {"third", false, "first line\nsecond line\nthird"},
        {"third", true, "first line\nsecond line\nthird"},
    };
    // Each case adds its own object and, at its end, empties the list and the recorded calls, so
    // every case starts from an empty board.
    for (const Case& c : cases) {
        const PaintObjectPtr o = add(kText, 100, 100, 500, 200);
        o->FText = "first line\nsecond line";
        o->FMultiLine = true;
        tool(kNone, kArrowMode);
        logic().SetSelectedObject(o);
        logic().DisplayTextTyperForSelectedObject();
        // A multi-line text is edited in a QPlainTextEdit child, not in the one-line textField.
        auto* editor = canvas.findChild<QPlainTextEdit*>();
        ASSERT_NE(editor, nullptr) << "no editor of several lines";
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("first line\nsecond line"));
        EXPECT_EQ(editor->geometry().topLeft(), QPoint(50, 150));
        if (c.typedAtEnd) {
            // Ctrl+End puts the cursor at the end of the whole text, so the Return adds a new last
            // line.
            QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, QString::fromLatin1(c.typedAtEnd));
        }
        if (c.finishByKey) {
            QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        } else {
            // Clicking elsewhere on the canvas ends the editing, as in the one-line field.
            canvas.setFocus(Qt::MouseFocusReason);
        }
        // The editor goes away through a deferred delete. Those events are flushed before
        // findChild is expected to find nothing.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(canvas.findChild<QPlainTextEdit*>(), nullptr);
        // The edited text is reported as one new object, with FMultiLine still set.
        const auto made = delegate.of("new");
        ASSERT_EQ(made.size(), 1u) << c.expected;
        EXPECT_EQ(made[0].object.FText, c.expected);
        EXPECT_TRUE(made[0].object.FMultiLine);
        ASSERT_EQ(canvas.objects().size(), 1u);
        EXPECT_EQ(canvas.objects().objects()[0]->FText, c.expected);
        canvas.objects().clear();
        delegate.calls.clear();
    }
}

// The arrow key moves the selected object 10 units, so 100 and 200 become 110 and 210, in one
// update. Delete then removes it, with one delete call.
TEST_F(Canvas, TheRightArrowKeySendsOneUpdateTenUnitsFurther) {
    const PaintObjectPtr o = add(kRectangle, 100, 100, 200, 150);
    tool(kNone, kArrowMode);
    logic().SetSelectedObject(o);
    QTest::keyClick(&canvas, Qt::Key_Right);
    ASSERT_EQ(delegate.of("update").size(), 1u);
    EXPECT_EQ(delegate.of("update")[0].object.FX, 110);
    EXPECT_EQ(delegate.of("update")[0].object.FX2, 210);
    QTest::keyClick(&canvas, Qt::Key_Delete);
    EXPECT_EQ(delegate.of("delete").size(), 1u);
    EXPECT_EQ(canvas.objects().size(), 0u);
}

// Three rectangles overlap. At x 120 the topmost under the point is "top" (100..200). At 110 it is
// "middle" (50..150), since top is gone. At 90 it is "bottom" (0..100). At 300 there is nothing.
// Each position deletes at most one object, in this order.
TEST_F(Canvas, AnEraserDragDeletesTheTopmostObjectAtEachPosition) {
    const PaintObjectPtr bottom = add(kRectangle, 0, 0, 100, 100);
    const PaintObjectPtr middle = add(kRectangle, 50, 0, 150, 100);
    const PaintObjectPtr top = add(kRectangle, 100, 0, 200, 100);
    tool(kNone, kEraserMode);
    press(&canvas, view(120, 50));
    drag(&canvas, view(110, 50));
    drag(&canvas, view(90, 50));
    drag(&canvas, view(300, 50));
    release(&canvas, view(300, 50));
    const auto deleted = delegate.of("delete");
    ASSERT_EQ(deleted.size(), 3u);
    EXPECT_EQ(deleted[0].object.FObjectID, top->FObjectID);
    EXPECT_EQ(deleted[1].object.FObjectID, middle->FObjectID);
    EXPECT_EQ(deleted[2].object.FObjectID, bottom->FObjectID);
    EXPECT_EQ(canvas.objects().size(), 0u);
}

TEST_F(Canvas, AStrokeIsDrawnLiveWithoutRebuildingTheBoardAndFinishedOnRelease) {
    add(kFilledRectangle, 0, 0, 1600, 1200)->FBackColor = PaintColor::whiteColor();
    tool(kPencil);
    logic().NewShapeOutlineColor = PaintColor::blueColor();
    logic().NewShapeOutlineWidth = 6;
    // The first grab builds the cached board picture, so that later rebuilds can be counted from a
    // settled value.
    canvas.grab();
    const auto rebuilds = canvas.renderer().cacheRebuilds();
    press(&canvas, view(100, 100));
    // 20 drags, x 110..300, with y = 100 + x / 10. Together with the press that makes 21 points,
    // ending at (300, 130). The point at x 200 lies on (200, 120), where the pixel is checked.
    for (int x = 110; x <= 300; x += 10) drag(&canvas, view(x, 100 + x / 10));
    const QImage during = canvas.grab().toImage();
    // While the stroke is drawn the cache is not rebuilt, yet the stroke already shows in blue.
    EXPECT_EQ(canvas.renderer().cacheRebuilds(), rebuilds);
    EXPECT_EQ(during.pixelColor(view(200, 120).toPoint()), QColor(Qt::blue));
    release(&canvas, view(300, 130));
    ASSERT_EQ(delegate.of("new").size(), 1u);
    const TPaintObject& stroke = delegate.of("new")[0].object;
    EXPECT_EQ(stroke.FNumHandPoints(), 21);
    EXPECT_EQ((std::array{stroke.FX, stroke.FY, stroke.FX2, stroke.FY2}), (std::array{100, 100, 300, 130}));
    const QImage after = canvas.grab().toImage();
    EXPECT_EQ(canvas.renderer().cacheRebuilds(), rebuilds);  // the finished stroke is drawn over the kept picture
    // After release the shown picture matches a full render of the board, still with no rebuild.
    EXPECT_EQ(after, canvas.boardImage().convertToFormat(after.format()));
}

// A resize shows the old picture stretched at once; the picture for the new size is built aside and
// its builder asks the window for the paint that shows it.
TEST_F(Canvas, AResizedWindowShowsTheBoardBuiltAsideOnceItIsReady) {
    // 300 objects spread over the board; every k divisible by 3 is a text, the rest are ovals.
    for (int k = 0; k < 300; ++k) {
        add(k % 3 ? kOval : kText, 10 + k * 37 % 1400, 20 + k * 53 % 1000, 150 + k * 37 % 1400, 90 + k * 53 % 1000);
    }
    // One object is selected, so the selection is part of what must match after the resize.
    canvas.objects().setSelected(canvas.objects().objects()[17]);
    canvas.grab();
    const auto rebuilds = canvas.renderer().cacheRebuilds();
    const auto interims = canvas.renderer().interimPaints();
    // The resize starts building the new-size picture aside. The wait below runs for up to 20000
    // ms.
    canvas.resize(900, 700);
    // Only the window's own paints run here: the one the resize asks for shows the stand-in, the
    // one the builder asks for shows the new picture.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return canvas.renderer().interimPaints() > interims && !canvas.renderer().buildPending(); }, 20000));
    // Exactly one rebuild came from the resize, and grabbing afterwards does not start another.
    EXPECT_EQ(canvas.renderer().cacheRebuilds(), rebuilds + 1);
    const QImage shown = canvas.grab().toImage();
    EXPECT_EQ(canvas.renderer().cacheRebuilds(), rebuilds + 1);
    EXPECT_EQ(shown, canvas.boardImage().convertToFormat(shown.format()));
}

// A canvas closed while its picture is built aside goes at once; the builder's request for a paint,
// made or not, never reaches it afterwards.
TEST(CanvasTearDown, ACanvasDestroyedDuringABuildGoesCleanly) {
    // Round 1 waits for the build to finish before destroying the canvas. Rounds 0 and 2 destroy
    // it while the build is still pending.
    for (int round = 0; round < 3; ++round) {
        auto canvas = std::make_unique<TActivePaintBox>();
        canvas->resize(800, 800);
        canvas->setBoardSize(1600, 1200);
        auto list = std::make_shared<PaintObjectList>(1);
        for (int k = 0; k < 400; ++k) {
            auto o = std::make_shared<TPaintObject>(7, k + 1, 1);
            o->FTyp = k % 2 ? kFilledOval : kText;
            o->FX = k * 31 % 1500, o->FY = k * 17 % 1100, o->FX2 = o->FX + 90, o->FY2 = o->FY + 40;
            list->append(o);
        }
        canvas->interaction().setObjectList(list);
        canvas->grab();
        // The first grab made the 800 x 800 picture. After the resize, the second grab leaves a
        // build for 1000 x 900 pending.
        canvas->resize(1000, 900);
        canvas->grab();
        EXPECT_TRUE(canvas->renderer().buildPending());
        if (round == 1) {
            EXPECT_TRUE(canvas->renderer().waitForBuild(std::chrono::seconds(20)));
        }
        canvas.reset();
        // Whatever was posted for the canvas is dropped with it.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

// The highlighter runs red, 20 wide, from x 100 to 400 at y 100, and is sampled at its middle.
// With alpha 0.3 while drawn, green is about 178.5; with 0.2 once finished, about 204; the
// tolerance is 3.
TEST_F(Canvas, AHighlighterShowsAtThirtyPercentWhileDrawnAndTwentyOnceFinished) {
    tool(kHighlighter);
    logic().NewShapeFillColor = PaintColor::redColor();
    logic().NewShapeHighlighterWidth = 20;
    press(&canvas, view(100, 100));
    drag(&canvas, view(400, 100));
    const QColor live = canvas.grab().toImage().pixelColor(view(250, 100).toPoint());
    release(&canvas, view(400, 100));
    const QColor done = canvas.grab().toImage().pixelColor(view(250, 100).toPoint());
    // Red over white: green and blue fall to 255 x (1 - alpha).
    EXPECT_NEAR(live.green(), 255 * 0.7, 3);
    EXPECT_NEAR(done.green(), 255 * 0.8, 3);
    EXPECT_EQ(done.red(), 255);
}

// A 200 x 100 picture is dragged from (300, 300) to (100, 100). The rectangle is normalized to 200
// x 200, and the 2:1 picture keeps its shape at the top left: (100, 100, 300, 200). The mode
// returns to arrow.
TEST_F(Canvas, APictureIsFittedIntoTheDraggedRectangle) {
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::green);
    canvas.setImageChooser([&] { return std::optional<QImage>(picture); });
    tool(kImage);
    press(&canvas, view(300, 300));
    drag(&canvas, view(100, 100));
    release(&canvas, view(100, 100));
    ASSERT_EQ(delegate.of("new").size(), 1u);
    const TPaintObject& o = delegate.of("new")[0].object;
    EXPECT_EQ((std::array{o.FX, o.FY, o.FX2, o.FY2}), (std::array{100, 100, 300, 200}));
    EXPECT_EQ(o.FObjectImage.size(), QSize(200, 100));
    EXPECT_EQ(logic().CanvasMode(), kArrowMode);

    // When the chooser returns nothing, no object is made and the list keeps its one object.
    canvas.setImageChooser([] { return std::optional<QImage>(); });
    tool(kImage);
    press(&canvas, view(300, 300));
    release(&canvas, view(400, 400));
    EXPECT_TRUE(delegate.of("new").empty());
    EXPECT_EQ(canvas.objects().size(), 1u);
}

// Without scaling, view points move one board unit each. In read-only mode, drawing, erasing,
// pointing and Escape record no calls. An arrow drag from (150, 150) to (170, 140) pans by (20,
// -10) instead of selecting or moving the rectangle.
TEST_F(Canvas, ReadOnlyBlocksChangesButNotPanning) {
    add(kRectangle, 100, 100, 200, 200);
    canvas.setScaleType(kNoScaling);
    canvas.SetReadOnly(true);
    for (int mode : {kDrawMode, kEraserMode, kPointerMode}) {
        tool(kLine, mode);
        press(&canvas, QPointF(150, 150));
        drag(&canvas, QPointF(180, 180));
        release(&canvas, QPointF(180, 180));
    }
    QTest::keyClick(&canvas, Qt::Key_Escape);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(canvas.objects().size(), 1u);
    tool(kNone, kArrowMode);
    press(&canvas, QPointF(150, 150));
    drag(&canvas, QPointF(170, 140));
    release(&canvas, QPointF(170, 140));
    EXPECT_EQ(logic().dxOfset(), 20);
    EXPECT_EQ(logic().dyOfset(), -10);
    EXPECT_EQ(logic().selectedObject(), nullptr);
}

// A right click on the rectangle opens the object menu for it. At board (900, 900), inside the
// board but on no object, it opens the general menu.
TEST_F(Canvas, RightClicksOpenTheObjectOrTheGeneralMenu) {
    const PaintObjectPtr o = add(kRectangle, 100, 100, 200, 200);
    tool(kNone, kArrowMode);
    press(&canvas, view(150, 150), Qt::RightButton);
    release(&canvas, view(150, 150), Qt::RightButton);
    press(&canvas, view(900, 900), Qt::RightButton);
    release(&canvas, view(900, 900), Qt::RightButton);
    ASSERT_EQ(delegate.of("object-menu").size(), 1u);
    EXPECT_EQ(delegate.of("object-menu")[0].object.FObjectID, o->FObjectID);
    EXPECT_EQ(delegate.of("general-menu").size(), 1u);
}

// The press at board (100.6, 200.9) is reported as (100, 200). After the drag the 24 x 24 overlay
// is centred on view (150, 300), the view point of board (300, 400). There is one pointer call
// each for press and drag, and one hidden call on release.
TEST_F(Canvas, ThePointerFollowsTheDragAndHidesOnRelease) {
    tool(kNone, kPointerMode);
    logic().setMyPointer(5);
    press(&canvas, view(100.6, 200.9));
    drag(&canvas, view(300, 400));
    EXPECT_TRUE(canvas.pointerShown());
    EXPECT_EQ(canvas.pointerIndex(), 5);
    EXPECT_EQ(canvas.pointerOverlayFrame(), QRect(150 - 12, 100 + 200 - 12, 24, 24));
    release(&canvas, view(300, 400));
    EXPECT_FALSE(canvas.pointerShown());
    const auto shown = delegate.of("pointer");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].object.FX, 100);
    EXPECT_EQ(shown[0].object.FY, 200);
    EXPECT_EQ(delegate.of("pointer-hidden").size(), 1u);
}

// The pasted text wraps within 300 units, so at size 14 it is taller than one line. It is reported
// once as new and left selected.
TEST_F(Canvas, PastedTextIsAMultiLineObjectThatIsSelected) {
    logic().NewShapeTextSize = 14;
    logic().PasteTextObject(QStringLiteral("a pasted line of text that is long enough to wrap at three hundred points"),
                            QPointF(10, 10), true);
    ASSERT_EQ(delegate.of("new").size(), 1u);
    const TPaintObject& o = delegate.of("new")[0].object;
    EXPECT_TRUE(o.FMultiLine);
    EXPECT_EQ(o.FX, 10);
    EXPECT_LE(o.FX2 - o.FX, 300);
    EXPECT_GT(o.FY2 - o.FY, 14);  // wrapped onto more than one line
    EXPECT_EQ(logic().selectedObject()->FObjectID, o.FObjectID);
}

}  // namespace
}  // namespace veltrin::wb::testing

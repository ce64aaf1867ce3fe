// The board controls of the whiteboard page without a server: the exports behind their file picker,
// the scale controls and the local markup toggle.

#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

#include "classroom/ClassroomView.h"
#include "classroom/whiteboard/BoardControlsBar.h"
#include "classroom/whiteboard/WhiteboardFeature.h"
#include "tests/classroom/FakeShell.h"
#include "whiteboard/TActivePaintBox.h"

namespace veltrin::testing {
namespace {

// Answers the save panel with a chosen path and remembers what it was asked for.
class SavingUi final : public UserInterface {
public:
    // Every message box is answered with 0, the first button.
    int showMessage(const QString&, const QString&, const QStringList&, MessageStyle) override { return 0; }
    // Each call records the requested file types before answering, so a test can check both what
    // was asked and how often; an unset path plays the part of a cancelled panel.
    std::optional<QString> selectFileToSave(const QStringList& fileTypes) override {
        asked.push_back(fileTypes);
        return path;
    }
    void openUrl(const QUrl&) override {}
    void quit() override {}

    std::optional<QString> path;
    std::vector<QStringList> asked;
};

class BoardControls : public ::testing::Test {
protected:
    void SetUp() override {
        session.participants.Safe_SetBoardAllowed(true);
        session.context.setToastDisplay(
            [this](const std::string& text, double seconds) { toasts.emplace_back(text, seconds); });
        feature = std::make_unique<WhiteboardFeature>(session.context, view);
        feature->resetForJoin(101);
        feature->applyControls(false, true);
    }

    FakeShell shell;
    ClassroomView view;
    SavingUi ui;
    // Members are built in declaration order, so the shell and ui above already exist when the
    // session is built from them.
    FeatureContext session{shell, ui};
    std::vector<std::pair<std::string, double>> toasts;
    // Declared last, so it is destroyed first, before the view and session it was built from.
    std::unique_ptr<WhiteboardFeature> feature;
};

// The first export answers with a path inside a temporary directory, which is removed with the
// test.
TEST_F(BoardControls, TheExportOfAllBoardsAsksForAPdfFileAndSaysWhenItIsReady) {
    QTemporaryDir dir;
    ui.path = dir.filePath(QStringLiteral("boards.pdf"));
    EXPECT_TRUE(feature->ExportAllBoardsToPDFFile());
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0], QStringList{QStringLiteral("pdf")});
    QFile pdf(*ui.path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A written PDF starts with the five bytes %PDF-.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    ASSERT_EQ(toasts.size(), 1u);
    // One toast, shown for 2.0 seconds, and only after a successful export.
    EXPECT_EQ(toasts[0], std::make_pair(std::string("PDF File Ready"), 2.0));

    // A cancelled panel writes nothing and says nothing.
    ui.path.reset();
    // With the path reset, the panel counts as cancelled: both exports return false and add no
    // toast.
    EXPECT_FALSE(feature->ExportAllBoardsToPDFFile());
    EXPECT_FALSE(feature->exportCurrentBoard());
    EXPECT_EQ(toasts.size(), 1u);
}

TEST_F(BoardControls, ScaleControlsAndTheMarkupToggleShowTheirState) {
    BoardControlsBar& bar = *feature->controls();
    // A session starts fitted to the board.
    EXPECT_FALSE(bar.scaleButton(wb::kFitBoard)->isEnabled());
    // Clicking a scale button makes it the current type on the canvas and in the board set. The
    // inner loop treats the types as 0 to 2 and expects only the current one disabled; after
    // kFitWidth, for example, only its button is off.
    for (const std::int32_t type : {wb::kNoScaling, wb::kFitWidth, wb::kFitBoard}) {
        bar.scaleButton(type)->click();
        EXPECT_EQ(feature->canvas()->appearance().scaleType, type);
        EXPECT_EQ(feature->boards().storedScaleType(), type);
        for (std::int32_t other = 0; other < 3; ++other)
            EXPECT_EQ(bar.scaleButton(other)->isEnabled(), other != type) << type << " " << other;
    }

    // Each markup click flips visibility, swaps the button image and adds a 1.0-second toast.
    bar.markupButton()->click();
    EXPECT_FALSE(feature->canvas()->appearance().markupVisible);
    EXPECT_EQ(bar.markupImage(), QStringLiteral("tbwb_28x28_markup_hidden.png"));
    bar.markupButton()->click();
    EXPECT_TRUE(feature->canvas()->appearance().markupVisible);
    EXPECT_EQ(toasts, (std::vector<std::pair<std::string, double>>{{"Markup hidden by host.", 1.0},
                                                                   {"Markup is visible.", 1.0}}));
    // Without a background there is nothing to turn.
    bar.rotateRightButton()->click();
    EXPECT_EQ(toasts.back().first, "Nothing to rotate. This whiteboard has no background slide on it.");
}

}  // namespace
}  // namespace veltrin::testing

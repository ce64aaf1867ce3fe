/*
 * Drives BoardSet through a delegate that records everything it is asked to show, with outgoing
 * commands captured in a CommandBuffer and parsed back into frames by takeSent. Each test starts
 * from a live session in which boards are allowed, with user type 1, and board files go to a
 * temporary directory. show() plays the server's answer to loading one board and discards what
 * that load sent. Commands are checked by id and by ints read at byte offsets of their payloads,
 * and local effects through the delegate, the shown board and the files.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "BoardTestSupport.h"
#include "tests/support/LogCapture.h"
#include "whiteboard/ImageCodec.h"
#include "whiteboard/boards/BoardSet.h"
#include "wire/CommandIds.h"
#include "wire/VCTools.h"

namespace veltrin::wb::test {
namespace {

// One frame read back from the buffer; intAt reads an int starting at a byte offset of the
// payload, so the tests use offsets 0, 4 and 12 for the first, second and fourth ints.
struct SentCommand {
    std::uint16_t id = 0;
    Bytes payload;
    std::int32_t intAt(std::size_t offset) const {
        MemoryInputStream in{std::span<const std::uint8_t>(payload).subspan(offset)};
        return VCTools::readInt(in);
    }
};

// The tests depend on each call seeing only the commands sent since the previous call; parsing
// stops at the first frame whose header cannot be read.
std::vector<SentCommand> takeSent(CommandBuffer& buffer) {
    const Bytes bytes = buffer.take();
    MemoryInputStream in{std::span<const std::uint8_t>(bytes)};
    std::vector<SentCommand> out;
    while (in.buffered() > 0) {
        const auto frame = VCTools::readCommand(in);
        if (!frame) break;
        SentCommand c{frame->CommandID, {}};
        VCTools::readPayload(in, frame->DataSize, c.payload, bytes.size());
        out.push_back(std::move(c));
    }
    return out;
}

// Records what the board set shows; alerts are answered from `confirm`.
class RecordingDelegate final : public BoardSetDelegate {
public:
    // The answer given to every alert; tests flip it to follow both the declined and the confirmed
    // paths.
    bool confirm = true;
    std::vector<BoardAlert> alerts;
    std::vector<std::pair<std::string, double>> toasts;
    std::vector<std::string> errors;
    std::vector<BoardList::Item> listItems;
    std::int32_t selectedTag = 0;
    int displays = 0;
    int blinks = 0;
    std::string markupImage;
    std::int32_t scaleControl = -1;
    // Only the size and point of each placed picture are kept, which is all the placement tests
    // compare.
    std::vector<std::pair<QSize, QPointF>> placed;

    bool runAlert(const BoardAlert& alert) override {
        alerts.push_back(alert);
        return confirm;
    }
    void showToast(const std::string& text, double seconds) override { toasts.emplace_back(text, seconds); }
    void addErrorMessage(const std::string& text) override { errors.push_back(text); }
    void boardListChanged(const BoardList& list, std::int32_t tag) override {
        listItems = list.items();
        selectedTag = tag;
    }
    void repaintCanvas() override {}
    void displayWhiteboard(bool) override { ++displays; }
    void blinkWhiteboardView() override { ++blinks; }
    void setMarkupButtonImage(const std::string& name) override { markupImage = name; }
    void setScaleControls(std::int32_t chosen) override { scaleControl = chosen; }
    void showPointer(std::int32_t, std::int32_t, bool, std::int32_t) override {}
    void placeImageObject(const QImage& picture, const QPointF& point) override {
        placed.emplace_back(picture.size(), point);
    }
};

class BoardSetTest : public ::testing::Test {
protected:
    // dir_, delegate_ and sent_ are declared before set_, so they already exist when set_ is built
    // from them; commands go into sent_ from here on.
    BoardSetTest() : set_(delegate_, BoardFiles(dir_.path())) {
        set_.setConnection(&sent_);
        set_.setBoardAllowed(true);
        set_.setUserType(1);
        set_.startSession();
    }

    // Shows board `index` as the server's answer to loading a single board would.
    void show(std::int32_t index, const std::string& title, bool withImage) {
        TBoardSnapshot s;
        s.Index = index;
        s.Title = title;
        s.BoardLoaded = true;
        s.MarkupVisible = true;
        s.OriginalW = 1024;
        s.OriginalH = 768;
        s.HasBgImage = withImage;
        if (withImage) {
            s.ImageType = 2;
            // A 40 x 20 picture, encoded as the server would send it, so rotation tests can see
            // width and height swap.
            s.BackgroundImage = ImageCodec::encode(quarterImage(40, 20), ImageCodec::kPng);
        }
        s.Complete = true;
        set_.loadSingleBoard(s);
        // The load itself sends commands; dropping them lets each test count only what follows.
        takeSent(sent_);
    }

    QTemporaryDir dir_;
    RecordingDelegate delegate_;
    CommandBuffer sent_{101, 1001};
    BoardSet set_;
};

TEST_F(BoardSetTest, JoiningAsksForBoardsActiveBoardAndView) {
    // Expected in this order: the server boards request with the single byte 1, the active board
    // request with no payload, and the view request; the scale control and the stored scale are
    // both set to 1.
    set_.sendJoinRequests();
    const auto sent = takeSent(sent_);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].id, cmd::LoadServerBoards);
    EXPECT_EQ(sent[0].payload, Bytes{1});
    EXPECT_EQ(sent[1].id, cmd::GetActiveBoard);
    EXPECT_TRUE(sent[1].payload.empty());
    EXPECT_EQ(sent[2].id, cmd::GetBoardView);
    EXPECT_EQ(delegate_.scaleControl, 1);
    EXPECT_EQ(set_.storedScaleType(), 1);
}

TEST_F(BoardSetTest, MultiBoardAnswerEndsExactlyAtItsSize) {
    Bytes payload;
    TBoardStreamHead a = head(1, "Whiteboard");
    TBoardStreamHead b = head(2, "Größe über 板");
    TBoardStreamHead c = head(3, "not here");
    c.BoardLoaded = false;
    // Three boards are written back to back; the third is marked not loaded and has no objects,
    // but is still counted and listed.
    BoardStream::writeSnapshotMD(payload, a, std::vector{entryOf(rectangle(5, 1, 0))});
    BoardStream::writeSnapshotMD(payload, b, std::vector{entryOf(stroke(5, 2)), entryOf(rectangle(6, 1, 9))});
    Bytes last;
    BoardStream::writeSnapshotMD(last, c, {});
    payload.insert(payload.end(), last.begin(), last.end());
    EXPECT_EQ(set_.loadServerBoards(payload), 3u);
    ASSERT_EQ(delegate_.listItems.size(), 3u);
    // Listed titles get the board index appended, and multi-byte UTF-8 titles arrive intact.
    EXPECT_EQ(delegate_.listItems[1].title, "Größe über 板 (2)");
    // Live: the answer neither shows nor stores boards.
    EXPECT_EQ(delegate_.displays, 0);
    EXPECT_TRUE(set_.files().listFiles().isEmpty());

    // A board cut short ends the answer and is not listed; those before it stand.
    set_.startSession();
    // Cutting the last board's bytes plus 5 more leaves board 2 short, so parsing stops after
    // board 1 and the count is 1.
    const Bytes cut(payload.begin(), payload.end() - static_cast<std::ptrdiff_t>(last.size() + 5));
    EXPECT_EQ(set_.loadServerBoards(cut), 1u);
    ASSERT_EQ(delegate_.listItems.size(), 1u);
    EXPECT_EQ(delegate_.listItems[0].tag, 1);
}

TEST_F(BoardSetTest, RotationSendsTheNextIndexAndAppliesOnlyTheShownBoard) {
    // With no board showing a background there is a toast for 2 seconds and nothing is sent.
    set_.rotate(1);
    EXPECT_EQ(delegate_.toasts.back(),
              std::make_pair(std::string("Nothing to rotate. This whiteboard has no background slide on it."), 2.0));
    EXPECT_TRUE(takeSent(sent_).empty());

    show(5, "Slide", true);
    // From rotation 0 a step of -1 gives 3, sent in the second byte above the image type 2, so 2 |
    // (3 << 8); OriginalW reads 40, the picture's width, not the snapshot's 1024.
    set_.rotate(-1);
    auto sent = takeSent(sent_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, cmd::RotateWhiteboard);
    EXPECT_EQ(sent[0].intAt(0), 5);
    EXPECT_EQ(sent[0].intAt(4), 2 | (3 << 8));
    EXPECT_EQ(set_.board().OriginalW, 40);  // nothing changes before the server answers

    // An answer for board 6 is ignored because board 5 is shown; the answer for 5 turns the 40 x
    // 20 picture to 20 x 40.
    set_.setBoardRotation(6, 2 | (1 << 8));
    EXPECT_EQ(set_.board().OriginalW, 40);
    set_.setBoardRotation(5, 2 | (3 << 8));
    EXPECT_EQ(set_.board().OriginalW, 20);
    EXPECT_EQ(set_.board().OriginalH, 40);
    // A step of 1 from rotation 3 wraps to 0, sent as the plain type 2, and applying it brings
    // back the picture pixel for pixel.
    set_.rotate(1);
    sent = takeSent(sent_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].intAt(4), 2);
    set_.setBoardRotation(5, 2);
    EXPECT_EQ(set_.board().BackgroundImage.convertToFormat(QImage::Format_RGB32),
              quarterImage(40, 20).convertToFormat(QImage::Format_RGB32));
}

TEST_F(BoardSetTest, RemovalsAskFirstAndRefuseTheDefaultBoard) {
    // Board 1 is the default one, so removing it only raises an Ok alert and sends nothing.
    show(1, "Whiteboard", false);
    set_.removeThisBoard();
    ASSERT_EQ(delegate_.alerts.size(), 1u);
    EXPECT_EQ(delegate_.alerts[0],
              (BoardAlert{"Action not possible.", "You may not delete the default whiteboard.", {"Ok"}}));
    EXPECT_TRUE(takeSent(sent_).empty());

    delegate_.confirm = false;
    // A declined confirmation sends nothing; once confirmed, RemoveWhiteboard goes out with -1 as
    // the board, while removing one board sends that board's index, 3 below.
    set_.removeAllBoards();
    EXPECT_EQ(delegate_.alerts.back().message, "Remove all whiteboards?");
    EXPECT_TRUE(takeSent(sent_).empty());

    delegate_.confirm = true;
    set_.removeAllBoards();
    auto sent = takeSent(sent_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, cmd::RemoveWhiteboard);
    EXPECT_EQ(sent[0].intAt(0), -1);
    EXPECT_EQ(sent[0].intAt(4), 1);

    show(3, "Third", false);
    set_.removeThisBoard();
    EXPECT_EQ(delegate_.alerts.back().informativeText,
              "You are about to delete this whiteboard. This action cannot be undone.\n\nPlease confirm.");
    sent = takeSent(sent_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].intAt(0), 3);

    // Clearing markup asks Yes/No and sends ClearWhiteboard with 2 as the second int, where
    // toggling markup sends 0.
    set_.removeMarkup();
    EXPECT_EQ(delegate_.alerts.back().buttons, (std::vector<std::string>{"Yes", "No"}));
    sent = takeSent(sent_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, cmd::ClearWhiteboard);
    EXPECT_EQ(sent[0].intAt(4), 2);
}

TEST_F(BoardSetTest, RemovingAllBoardsLeavesTheFirstAndSwitchesToIt) {
    show(1, "Whiteboard", false);
    show(2, "Two", false);
    show(3, "Three", false);
    ASSERT_EQ(delegate_.listItems.size(), 3u);
    // As the dispatcher does for a removed board: leave the board, then remove it.
    set_.switchToBoard(1);
    auto sent = takeSent(sent_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, cmd::LoadSingleBoard);
    EXPECT_EQ(sent[0].intAt(0), 1);
    set_.deleteBoardFromList(-1);
    ASSERT_EQ(delegate_.listItems.size(), 1u);
    EXPECT_EQ(delegate_.listItems[0].tag, 1);
    EXPECT_EQ(set_.myBoardIndex(), 1);
    EXPECT_FALSE(set_.files().exists(2));
}

TEST_F(BoardSetTest, MarkupToggleAndReceivedClear) {
    show(2, "Two", false);
    // Toggling hides markup locally at once, with a one-second toast and the hidden button image.
    set_.toggleMarkup();
    auto sent = takeSent(sent_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, cmd::ClearWhiteboard);
    EXPECT_EQ(sent[0].intAt(4), 0);
    EXPECT_FALSE(set_.board().FMarkupVisible);
    EXPECT_EQ(delegate_.toasts.back(), std::make_pair(std::string("Markup hidden by host."), 1.0));
    EXPECT_EQ(delegate_.markupImage, "tbwb_28x28_markup_hidden.png");

    // A received clear with 1 makes markup visible again; with 2 it empties the objects, but only
    // when its index matches the shown board, so board 9 leaves them.
    set_.clearWhiteboard(2, 1);
    EXPECT_TRUE(set_.board().FMarkupVisible);
    EXPECT_EQ(delegate_.toasts.back().first, "Markup is visible.");
    set_.objects().append(std::make_shared<TPaintObject>(rectangle(1, 1, 0)));
    set_.clearWhiteboard(9, 2);
    EXPECT_EQ(set_.objects().size(), 1u);
    set_.clearWhiteboard(2, 2);
    EXPECT_EQ(set_.objects().size(), 0u);
}

TEST_F(BoardSetTest, NewBoardsAndSlides) {
    // A zero width is refused with nothing sent; the accepted width 800 is read at byte offset 12.
    EXPECT_FALSE(set_.createBoard({"none", 0, 600, Qt::white, {}}));
    EXPECT_TRUE(takeSent(sent_).empty());
    EXPECT_TRUE(set_.createBoard({"Plain", 800, 600, Qt::white, {}}));
    auto sent = takeSent(sent_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, cmd::CreateXBoard);
    EXPECT_EQ(sent[0].intAt(12), 800);

    TNewBoard created;
    created.Index = 4;
    created.Title = "Plain";
    created.Width = 800;
    created.Height = 600;
    created.MarkupVisible = true;
    // The server's new board is answered with ContentDone echoing 77; its file is stored, it
    // becomes the user's board and is listed as "Plain (4)".
    set_.createXBoard(created, 77);
    sent = takeSent(sent_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, cmd::ContentDone);
    EXPECT_EQ(sent[0].intAt(0), 77);
    EXPECT_TRUE(set_.files().exists(4));
    EXPECT_EQ(set_.myBoardIndex(), 4);
    EXPECT_EQ(delegate_.listItems.back().title, "Plain (4)");

    // Answer 0 shows no error; answer 1 reports "Slide not found.".
    set_.slideAnswer(0);
    EXPECT_TRUE(delegate_.errors.empty());
    set_.slideAnswer(1);
    EXPECT_EQ(delegate_.errors, std::vector<std::string>{"Slide not found."});
}

TEST_F(BoardSetTest, ScreenshotAndClipArtPlacement) {
    show(2, "Two", false);
    // On a 1024-wide board the 2880-wide screenshot gets 675.84, which arrives as a 676-pixel
    // picture at 10, 10.
    set_.placeScreenshot(QImage(2880, 1800, QImage::Format_RGB32), false, "");
    ASSERT_EQ(delegate_.placed.size(), 1u);
    EXPECT_EQ(delegate_.placed[0].first.width(), 676);
    EXPECT_EQ(delegate_.placed[0].second, QPointF(10, 10));

    auto selected = std::make_shared<TPaintObject>(rectangle(1, 1, 850));
    set_.objects().append(selected);
    set_.objects().setSelected(selected);
    // With the rectangle selected, the clip art goes to x 10, the position below a selection.
    set_.addClipArt(QImage(100, 100, QImage::Format_ARGB32));
    EXPECT_EQ(delegate_.placed.back().second, QPointF(10, 130));

    // Once boards are not allowed, clip art is not placed, so the count stays at 2.
    set_.setBoardAllowed(false);
    set_.addClipArt(QImage(100, 100, QImage::Format_ARGB32));
    EXPECT_EQ(delegate_.placed.size(), 2u);
}

// A switch back shows the board as it was left at once, read-only, and the server's copy (decoded
// off the canvas) replaces it when it arrives. The file of a board left unchanged is not written
// again; a changed one is.
TEST_F(BoardSetTest, SwitchingBackShowsTheKeptBoardUntilTheServersCopyArrives) {
    show(2, "Two", false);
    set_.objects().append(std::make_shared<TPaintObject>(rectangle(101, 1, 10)));
    set_.switchToBoard(3);  // the 82 for board 3: board 2 is stored and kept
    show(3, "Three", false);
    const QString fileOfTwo = set_.files().pathFor(2);
    auto overwrite = [&](const QByteArray& bytes) {
        QFile f(fileOfTwo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto contents = [&] {
        QFile f(fileOfTwo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    // The kept copy shows at once with its one object, read-only, while LoadSingleBoard asks the
    // server for the board.
    set_.switchToBoard(2);
    auto sent = takeSent(sent_);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, cmd::LoadSingleBoard);
    EXPECT_EQ(set_.board().Index, 2);
    EXPECT_EQ(set_.board().Title, "Two");
    EXPECT_EQ(set_.objects().size(), 1u);
    EXPECT_TRUE(set_.showsKeptBoard());
    EXPECT_TRUE(set_.readOnly());
    EXPECT_EQ(set_.myBoardIndex(), 2);

    TBoardSnapshot server;
    server.Index = 2;
    server.Title = "Two";
    server.BoardLoaded = true;
    server.MarkupVisible = true;
    server.Complete = true;
    for (int id : {1, 2}) {
        const TBoardStreamObject e = entryOf(rectangle(101, id, 10 * id));
        server.Objects.push_back({e.Header, e.Body});
    }
    // The server's two objects replace the kept one, and the board becomes editable.
    set_.loadSingleBoard(BoardSnapshot::prepare(server));
    EXPECT_FALSE(set_.showsKeptBoard());
    EXPECT_FALSE(set_.readOnly());
    EXPECT_EQ(set_.objects().size(), 2u);

    // Unchanged since the server's copy was stored: leaving does not write the file again.
    overwrite("marker");
    set_.switchToBoard(3);
    EXPECT_EQ(contents(), QByteArray("marker"));
    show(3, "Three", false);
    set_.switchToBoard(2);
    set_.loadSingleBoard(BoardSnapshot::prepare(server));
    // Changed: it is written.
    set_.objects().append(std::make_shared<TPaintObject>(rectangle(101, 3, 30)));
    overwrite("marker");
    set_.switchToBoard(3);
    EXPECT_NE(contents(), QByteArray("marker"));

    // A removed board is no longer kept.
    show(3, "Three", false);
    // Once board 2 is deleted there is nothing kept to show, so board 3 stays on screen.
    set_.deleteBoardFromList(2);
    set_.switchToBoard(2);
    EXPECT_FALSE(set_.showsKeptBoard());
    EXPECT_EQ(set_.board().Index, 3);
}

TEST_F(BoardSetTest, PlaybackSwitchesFromFiles) {
    show(2, "Two", true);
    show(3, "Three", false);
    ASSERT_TRUE(set_.files().exists(2));
    // In playback there is no live connection; switching reads the board from its file, picture
    // included, and shows it read-only.
    set_.setLive(false);
    set_.setConnection(nullptr);

    set_.switchToBoard(2);
    EXPECT_EQ(set_.board().Index, 2);
    EXPECT_EQ(set_.board().Title, "Two");
    EXPECT_FALSE(set_.board().BackgroundImage.isNull());
    EXPECT_TRUE(set_.readOnly());

    veltrin::testing::LogCapture log;
    // An index without a file is logged and the shown board stays as it was.
    set_.switchToBoard(9);
    EXPECT_TRUE(log.hasLine("WB with Index 9 does not exist."));
    EXPECT_EQ(set_.board().Index, 2);

    // Choosing from the list does nothing in playback.
    set_.setConnection(&sent_);
    // Even with a connection set again, choosing a board from the list sends nothing in playback.
    set_.chooseBoard(3);
    EXPECT_TRUE(takeSent(sent_).empty());
}

}  // namespace
}  // namespace veltrin::wb::test

namespace veltrin::wb::test {
namespace {

TEST_F(BoardSetTest, KeptBoardsLetTheirPicturesGoPastTheBudgetAndTheirFilesBringThemBack) {
    const auto picture = [](std::int32_t id) {
        TPaintObject p = rectangle(101, id, 10);
        p.FTyp = kImage;
        p.FObjectImage = QImage(100, 100, QImage::Format_ARGB32);
        p.FObjectImage.fill(QColor(10, 200, 30));
        return p;
    };
    // Each board below holds one picture of this many bytes; the budget holds two and a half.
    const std::size_t onePicture = 100 * 100 * 4;
    // The budget is 2.5 x 40000 = 100000 bytes: two kept pictures take 80000, and counting board
    // 4's own picture as well makes 120000, so the board kept longest, board 2, is dropped.
    set_.setPictureBudget(2 * onePicture + onePicture / 2);
    const auto showWithPicture = [&](std::int32_t index) {
        TBoardSnapshot s;
        s.Index = index;
        s.Title = "Board " + std::to_string(index);
        s.BoardLoaded = true;
        s.MarkupVisible = true;
        s.OriginalW = 1024;
        s.OriginalH = 768;
        const TBoardStreamObject e = entryOf(picture(index));
        s.Objects.push_back({e.Header, e.Body});
        s.Complete = true;
        set_.loadSingleBoard(s);
        takeSent(sent_);
    };

    showWithPicture(2);
    set_.switchToBoard(3);
    showWithPicture(3);
    set_.switchToBoard(4);
    EXPECT_EQ(set_.keptBoardCount(), 2u) << "two pictures fit";
    showWithPicture(4);
    EXPECT_EQ(set_.keptBoardCount(), 1u) << "a third shown one does not: the board kept longest goes";

    set_.switchToBoard(3);
    EXPECT_TRUE(set_.showsKeptBoard());
    ASSERT_EQ(set_.objects().size(), 1u);
    // A kept board keeps its picture at full size; pictures are not scaled down to fit the budget.
    EXPECT_EQ(set_.objects().objects().front()->FObjectImage.size(), QSize(100, 100));

    set_.switchToBoard(2);
    EXPECT_EQ(set_.board().Index, 3) << "board 2 was let go: it waits for the server's copy";
    BoardState state;
    PaintObjectList objects(2);
    // The dropped board's file still holds the picture, and loading it decodes the same green.
    ASSERT_TRUE(set_.files().load(2, state, objects).has_value());
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects.objects().front()->FObjectImage.pixelColor(50, 50), QColor(10, 200, 30))
        << "its file holds the picture, decoded again";
}

}  // namespace
}  // namespace veltrin::wb::test

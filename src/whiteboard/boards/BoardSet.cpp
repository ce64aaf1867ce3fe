/*
 * Holds the whiteboard that is shown (board_ and objects_), the list of board titles, the board
 * files, and up to kKeptBoards in-memory copies of boards that were left. Received commands
 * replace or change the shown board. Most user actions only send a request over connection_ and
 * leave the change to the server's answer; toggleMarkup and removeMarkup also change the board
 * locally at once. Live, leaving a board stores it when its FileMark changed, asks the server for
 * the next board and shows a kept copy read-only until it arrives. In playback, switchToBoard
 * reads board files instead. keepPicturesWithinBudget bounds the memory the kept copies' pictures
 * take.
 */
#include "whiteboard/boards/BoardSet.h"

#include "whiteboard/ImageCodec.h"
#include "whiteboard/boards/BoardRules.h"
#include "wire/CommandIds.h"
#include "wire/Log.h"

#include <QFile>

#include <algorithm>

namespace veltrin::wb {

namespace {

const BoardAlert kRemoveAllAlert{
    "Remove all whiteboards?",
    "You are about to delete ALL whiteboards. This action cannot be undone.\n\nPlease confirm.",
    {"Delete", "Cancel"}};
const BoardAlert kRemoveDefaultRefused{"Action not possible.", "You may not delete the default whiteboard.", {"Ok"}};
const BoardAlert kRemoveBoardAlert{
    "Remove whiteboard?",
    "You are about to delete this whiteboard. This action cannot be undone.\n\nPlease confirm.",
    {"Delete", "Cancel"}};
const BoardAlert kRemoveMarkupAlert{"Remove markup and objects?",
                                    "You are about to erase all markup and objects from this whiteboard.\n\nIf you "
                                    "want to continue please click Yes, otherwise please click No.",
                                    {"Yes", "No"}};

// Only red, green and blue are carried over; the colour's alpha is dropped.
BoardColor boardColor(const QColor& c) { return {c.redF(), c.greenF(), c.blueF()}; }

}  // namespace

BoardSet::BoardSet(BoardSetDelegate& delegate, BoardFiles files) : delegate_(delegate), files_(std::move(files)) {}

// The stored mark, the kept copies, the list and the canvas are all reset, so the first
// storeCanvasIfChanged of the session always writes a file. The scale goes back to fitting the
// board.
void BoardSet::startSession() {
    // Files left by an earlier session would turn up in this one's export of all boards.
    files_.removeAll();
    storedMark_ = FileMark();
    kept_.clear();
    showsKeptBoard_ = false;
    list_.clear();
    board_ = BoardState();
    objects_->clear();
    objects_->setBoardIndex(board_.Index);
    storedScaleType_ = kFitBoard;
    scaleType_ = kFitBoard;
    myBoardIndex_ = currentBoardIndex_ = board_.Index;
    delegate_.setScaleControls(kFitBoard);
    listChanged();
}

void BoardSet::sendJoinRequests() {
    // Without a connection nothing is requested.
    if (!connection_) return;
    connection_->send_LoadServerBoards(true);
    connection_->send_SimpleCommand(cmd::GetActiveBoard);
    connection_->send_GetBoardView();
}

void BoardSet::listChanged() { delegate_.boardListChanged(list_, myBoardIndex_); }

void BoardSet::storeCanvas() {
    // storedMark_ moves only after a successful write, so a failed write is tried again by the
    // next storeCanvasIfChanged.
    if (files_.store(board_, *objects_)) storedMark_ = currentFileMark();
}

void BoardSet::storeCanvasIfChanged() {
    if (storedMark_ != currentFileMark()) storeCanvas();
}

// A mark is the board index, the object list's revision and a hash mixed over every stored board
// field. Fields the file holds must also be mixed in here; otherwise changing only that field
// would not trigger a store when the board is left.
BoardSet::FileMark BoardSet::currentFileMark() const {
    // Every field the file holds, the picture by its revision (it is only ever replaced whole).
    const BoardState& b = board_;
    std::size_t h = 0;
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    const std::hash<std::string> text;
    for (const std::int64_t v : {std::int64_t{b.PresentationId}, std::int64_t{b.SlideNo}, std::int64_t{b.UserId},
                                 std::int64_t{b.OriginalW}, std::int64_t{b.OriginalH}, std::int64_t{b.ImageType},
                                 std::int64_t{b.FMarkupVisible}, std::int64_t{b.FHasBgImage},
                                 std::int64_t{b.BoardLoaded}, static_cast<std::int64_t>(b.backgroundRevision)})
        mix(static_cast<std::size_t>(v));
    for (const double c : {b.FBackgroundColor.red, b.FBackgroundColor.green, b.FBackgroundColor.blue,
                           b.FBackgroundColor.alpha})
        mix(std::hash<double>{}(c));
    mix(text(b.BoardId));
    mix(text(b.Title));
    return {b.Index, objects_->revision(), h};
}

// ---- received commands

BoardReadResult BoardSet::processSingleBoard(InputStream& is, bool saveToFile, bool doShowIt) {
    return finishSingleBoard(BoardSnapshot::readFromStream(is, true, board_, *objects_), saveToFile, doShowIt);
}

BoardReadResult BoardSet::processSingleBoard(const TBoardSnapshot& snapshot, bool saveToFile, bool doShowIt) {
    return finishSingleBoard(BoardSnapshot::apply(snapshot, board_, *objects_), saveToFile, doShowIt);
}

BoardReadResult BoardSet::finishSingleBoard(const BoardReadResult& result, bool saveToFile, bool doShowIt) {
    // An arrived snapshot replaces any kept copy on show, so displayWhiteboard may make the board
    // writable again.
    showsKeptBoard_ = false;
    if (saveToFile) storeCanvas();
    listAndShow(result, doShowIt);
    return result;
}

void BoardSet::listAndShow(const BoardReadResult& result, bool doShowIt) {
    // A snapshot that did not arrive whole names no board worth choosing.
    if (result.complete() && list_.add(board_.Title, board_.Index)) listChanged();
    keepPicturesWithinBudget();
    if (doShowIt) {
        displayWhiteboard();
        delegate_.blinkWhiteboardView();
    } else {
        delegate_.repaintCanvas();
    }
}

// Boards are read one after another from the same stream and written to files only in playback.
// Stopping when nothing was consumed keeps a zero-length read from looping forever. The count
// covers complete boards only: a cut-off board is applied but not counted.
std::size_t BoardSet::loadServerBoards(std::span<const std::uint8_t> payload) {
    MemoryInputStream in(payload);
    std::size_t consumed = 0;
    std::size_t boards = 0;
    while (consumed < payload.size()) {
        const BoardReadResult result = processSingleBoard(in, !live_, false);
        // A cut-off board is shown as far as it came, but nothing after it can be framed.
        if (!result.complete() || result.consumed == 0) break;
        consumed += result.consumed;
        ++boards;
    }
    return boards;
}

void BoardSet::loadServerBoard(const TBoardSnapshot& snapshot) { processSingleBoard(snapshot, !live_, false); }

void BoardSet::loadSingleBoard(const TBoardSnapshot& snapshot) { processSingleBoard(snapshot, true, true); }

void BoardSet::loadSingleBoard(PreparedBoard prepared) {
    showsKeptBoard_ = false;
    // Pictures kept of the board before know theirs by this revision, so it only ever grows.
    const std::uint64_t backgroundRevision = board_.backgroundRevision + 1;
    board_ = std::move(prepared.board);
    board_.backgroundRevision = backgroundRevision;
    objects_->setBoardIndex(board_.Index);
    objects_->replaceAll(std::move(prepared.objects));
    // The prepared file bytes are written as they are, without encoding the board again. The mark
    // moves only when that write succeeds.
    if (files_.storeBytes(board_.Index, prepared.fileBytes)) storedMark_ = currentFileMark();
    listAndShow(prepared.result, true);
}

// A created board is always written to its file, listed, shown, and the sender is told that its
// content arrived.
void BoardSet::createXBoard(const TNewBoard& created, std::int32_t fromUid) {
    BoardSnapshot::apply(created, board_, *objects_);
    showsKeptBoard_ = false;
    storeCanvas();
    if (list_.add(board_.Title, board_.Index)) listChanged();
    displayWhiteboard();
    delegate_.blinkWhiteboardView();
    if (connection_) connection_->send_ContentDoneToUid(fromUid);
}

void BoardSet::switchToBoard(std::int32_t index) {
    // Both indexes change at once, even when there is no connection to send the request on.
    currentBoardIndex_ = myBoardIndex_ = index;
    if (live_) {
        if (!connection_) return;
        // The board being left is kept in its file and in memory; the one asked for arrives as a
        // snapshot, and is shown as it was kept until then.
        storeCanvasIfChanged();
        connection_->send_LoadSingleBoard(index);
        // The board is kept only when it differs from the target and has loaded, so a half-arrived
        // board never becomes a kept copy.
        if (board_.Index != index && board_.BoardLoaded) keepShownBoard();
        if (showKeptBoard(index)) displayWhiteboard();
        return;
    }
    if (!files_.exists(index)) {
        logf("WB with Index %d does not exist.", index);
        return;
    }
    // In playback the stored scale is restored and the file read. readOnly_ comes out true here,
    // and displayWhiteboard keeps it so, because the board is not live.
    scaleType_ = storedScaleType_;
    files_.load(index, board_, *objects_);
    readOnly_ = true;
    displayWhiteboard();
}

void BoardSet::keepShownBoard() {
    // Any older copy of the same board goes first, so each index is kept at most once. The newest
    // copy is at the front, and the oldest are cut off beyond kKeptBoards.
    dropKeptBoard(board_.Index);
    kept_.insert(kept_.begin(), KeptBoard{board_, objects_->objects()});
    if (kept_.size() > kKeptBoards) kept_.resize(kKeptBoards);
    keepPicturesWithinBudget();
}

namespace {

// Counts the background and every object picture. Null images have no size, and null object
// pointers are skipped.
std::size_t pictureBytes(const BoardState& board, const std::vector<PaintObjectPtr>& objects) {
    std::size_t bytes = static_cast<std::size_t>(board.BackgroundImage.sizeInBytes());
    for (const PaintObjectPtr& object : objects)
        if (object && object->hasImage()) bytes += static_cast<std::size_t>(object->FObjectImage.sizeInBytes());
    return bytes;
}

}  // namespace

// Kept copies are dropped from the back, oldest first, until their pictures fit the budget. The
// shown board's pictures count too but are never dropped, so the total can stay above the budget
// once kept_ is empty. The min keeps the total from wrapping below zero.
void BoardSet::keepPicturesWithinBudget() {
    // The board just kept is still the one shown until the next arrives: its pictures count once.
    const auto heldApart = [this](const KeptBoard& k) {
        return k.board.Index == board_.Index ? 0 : pictureBytes(k.board, k.objects);
    };
    std::size_t total = pictureBytes(board_, objects_->objects());
    for (const KeptBoard& k : kept_) total += heldApart(k);
    while (!kept_.empty() && total > pictureBudget_) {
        total -= std::min(total, heldApart(kept_.back()));
        kept_.pop_back();
    }
}

bool BoardSet::showKeptBoard(std::int32_t index) {
    const auto found = std::find_if(kept_.begin(), kept_.end(), [index](const KeptBoard& k) { return k.board.Index == index; });
    if (found == kept_.end()) return false;
    // The revision is bumped rather than copied from the kept copy, so pictures cached for the
    // board shown before never match the new background.
    const std::uint64_t backgroundRevision = board_.backgroundRevision + 1;
    board_ = std::move(found->board);
    board_.backgroundRevision = backgroundRevision;
    objects_->setBoardIndex(board_.Index);
    objects_->replaceAll(std::move(found->objects));
    kept_.erase(found);
    // The copy is shown read-only until the server's snapshot clears this flag in
    // finishSingleBoard or loadSingleBoard.
    showsKeptBoard_ = true;
    return true;
}

void BoardSet::dropKeptBoard(std::int32_t index) {
    std::erase_if(kept_, [index](const KeptBoard& k) { return k.board.Index == index; });
}

void BoardSet::deleteBoardFromList(std::int32_t index) {
    dropKeptBoard(index);
    // The files of removed boards go too, so that an export of all boards shows only those left.
    const std::vector<BoardList::Item> before = list_.items();
    list_.remove(index);
    for (const BoardList::Item& item : before) {
        if (!list_.contains(item.tag) && item.tag != myBoardIndex_) QFile::remove(files_.pathFor(item.tag));
    }
    listChanged();
}

void BoardSet::setBoardRotation(std::int32_t boardIndex, std::int32_t imageType) {
    // Commands for any other board than the shown one are ignored.
    if (boardIndex != myBoardIndex_) return;
    applyImageType(imageType);
    delegate_.blinkWhiteboardView();
}

void BoardSet::applyImageType(std::int32_t imageType) {
    QImage image = board_.BackgroundImage;
    if (!image.isNull()) {
        // The old turn is undone before the new one from the second byte is applied, and the board
        // takes the rotated size: 1024 x 768 turned by 1 becomes 768 x 1024. Without a background
        // only ImageType changes.
        image = BoardRules::rotateBackground(image, BoardRules::inverseRotationIndex(board_.rotationIndex()));
        image = BoardRules::rotateBackground(image, (imageType >> 8) & 0xff);
        board_.OriginalW = image.width();
        board_.OriginalH = image.height();
        board_.setBackground(std::move(image));
    }
    board_.ImageType = imageType;
    delegate_.repaintCanvas();
}

void BoardSet::clearWhiteboard(std::int32_t boardIndex, std::int32_t clearType) {
    if (boardIndex != myBoardIndex_) return;
    // clearType 2 removes all objects, 0 hides markup and 1 shows it. Any other value only
    // repaints and blinks.
    if (clearType == 2) {
        objects_->clear();
    } else if (clearType == 0 || clearType == 1) {
        board_.FMarkupVisible = clearType == 1;
        reportMarkupStatus();
    }
    delegate_.repaintCanvas();
    delegate_.blinkWhiteboardView();
}

void BoardSet::pointer(std::int32_t boardIndex, std::int32_t x, std::int32_t y, bool show, std::int32_t pointerIndex) {
    if (boardIndex == myBoardIndex_) delegate_.showPointer(x, y, show, pointerIndex);
}

void BoardSet::slideAnswer(std::int32_t result) {
    if (result != 0) delegate_.addErrorMessage("Slide not found.");
}

void BoardSet::displayWhiteboard() {
    delegate_.repaintCanvas();
    // A kept board is only a picture of the past until the server's copy arrives.
    readOnly_ = !live_ || !boardAllowed_ || showsKeptBoard_;
    currentBoardIndex_ = myBoardIndex_ = board_.Index;
    listChanged();
    delegate_.setMarkupButtonImage(BoardRules::markupButtonImage(board_.FMarkupVisible));
    delegate_.displayWhiteboard(readOnly_);
}

void BoardSet::reportMarkupStatus() {
    delegate_.setMarkupButtonImage(BoardRules::markupButtonImage(board_.FMarkupVisible));
    delegate_.showToast(board_.FMarkupVisible ? "Markup is visible." : "Markup hidden by host.", 1);
}

// ---- user actions

void BoardSet::rotate(std::int32_t step) {
    if (!mayDraw()) return;
    if (!board_.FHasBgImage) {
        delegate_.showToast("Nothing to rotate. This whiteboard has no background slide on it.", 2);
        return;
    }
    const std::int32_t next = BoardRules::nextRotationIndex(board_.rotationIndex(), step);
    // The turn happens when the server's answer arrives, for everybody at once.
    if (connection_) connection_->send_RotateWhiteboard(board_.Index, BoardRules::imageTypeWithRotation(board_.ImageType, next));
}

void BoardSet::scale(std::int32_t tag) {
    scaleType_ = storedScaleType_ = tag;
    delegate_.repaintCanvas();
    // Any tag is stored, but the scale controls follow only tags between kNoScaling and kFitWidth.
    if (tag >= kNoScaling && tag <= kFitWidth) delegate_.setScaleControls(tag);
}

void BoardSet::toggleMarkup() {
    if (!mayDraw()) return;
    const bool visible = board_.FMarkupVisible;
    // Sends 0 to hide and 1 to show, the codes clearWhiteboard reads. The local flag flips at once
    // rather than waiting for the answer.
    if (connection_) connection_->send_ClearWhiteboard(board_.Index, visible ? 0 : 1);
    board_.FMarkupVisible = !visible;
    reportMarkupStatus();
    delegate_.repaintCanvas();
}

void BoardSet::removeAllBoards() {
    // A userType_ of 0 may not remove all boards, and nothing is asked or sent.
    if (userType_ == 0) return;
    if (!delegate_.runAlert(kRemoveAllAlert)) return;
    if (connection_) connection_->send_RemoveWhiteboard(-1, 1);
}

void BoardSet::removeThisBoard() {
    if (!mayDraw()) return;
    // The board with Index 1 can never be removed, and the user is told so.
    if (board_.Index == 1) {
        delegate_.runAlert(kRemoveDefaultRefused);
        return;
    }
    if (!delegate_.runAlert(kRemoveBoardAlert)) return;
    if (connection_) connection_->send_RemoveWhiteboard(board_.Index, 1);
}

void BoardSet::removeMarkup() {
    if (!mayDraw()) return;
    if (!delegate_.runAlert(kRemoveMarkupAlert)) return;
    // Sends clearType 2, the code that removes objects in clearWhiteboard, and clears the local
    // objects at once.
    if (connection_) connection_->send_ClearWhiteboard(board_.Index, 2);
    objects_->clear();
    delegate_.repaintCanvas();
}

void BoardSet::chooseBoard(std::int32_t tag) {
    if (!live_) return;
    // The switch itself waits for the server's 82, which everybody gets.
    if ((userType_ > 0 || boardAllowed_) && connection_) connection_->send_SetActiveBoard(tag);
}

bool BoardSet::createBoard(const NewBoardRequest& request) {
    std::int32_t width = request.width;
    std::int32_t height = request.height;
    // An image's own size wins over the size asked for. A zero width or height, or no connection,
    // sends nothing and answers false.
    if (!request.image.isNull()) {
        width = request.image.width();
        height = request.image.height();
    }
    if (width == 0 || height == 0 || !connection_) return false;
    const Bytes jpeg = request.image.isNull() ? Bytes() : ImageCodec::encode(request.image, ImageCodec::kJpeg);
    connection_->send_CreateXBoard(request.title, width, height, boardColor(request.color), true, jpeg);
    return true;
}

void BoardSet::placeScreenshot(const QImage& capture, bool onNewBoard, const std::string& title) {
    if (!mayDraw() || capture.isNull()) return;
    // A new board gets the capture's size, a white colour and the capture itself as background.
    if (onNewBoard) {
        createBoard({title, capture.width(), capture.height(), Qt::white, capture});
        return;
    }
    const auto placement = BoardRules::placeScreenshot(board_.OriginalW, capture.size());
    if (!placement) return;
    // The size is at least 1 x 1, so a tiny factor never gives an empty image. Otherwise the
    // picture is placed at 0.66 of the board width, at point (10, 10).
    const QSize size = placement->size.toSize().expandedTo(QSize(1, 1));
    delegate_.placeImageObject(capture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                               QPointF(placement->origin));
}

void BoardSet::addClipArt(const QImage& picture) {
    if (!mayDraw() || picture.isNull()) return;
    const PaintObjectPtr selected = objects_->selected();
    // The picture goes just right of or below the selected object, or at (10, 10) when nothing is
    // selected.
    delegate_.placeImageObject(picture, QPointF(BoardRules::clipArtPosition(board_.OriginalW, picture.width(),
                                                                             selected.get())));
}

}  // namespace veltrin::wb

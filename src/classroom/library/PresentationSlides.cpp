/*
 * Holds the current presentation and slide, builds the page list and label shown by
 * PresentationBar, and launches slides. LaunchSlide clamps the requested slide number, updates the
 * state and emits changed. It then either switches the room to an existing board whose title
 * matches the slide's page name, or asks the server to make one from the slide image. Navigation
 * works only once a presentation has been launched and the user may use the board. Nothing is sent
 * without a live connection, but the local state still updates.
 */
#include "classroom/library/PresentationSlides.h"

#include "classroom/SessionContext.h"
#include "session/OutgoingCommands.h"
#include "whiteboard/boards/BoardList.h"

namespace veltrin {

namespace {
constexpr double kEdgeToastSeconds = 1.0;
}

PresentationSlides::PresentationSlides(SessionContext& context, std::function<const wb::BoardList*()> boardList)
    : context_(context), boardList_(std::move(boardList)) {}

PresentationSlides::Presentation PresentationSlides::fromEntry(const TFileInfo1& entry) {
    return {entry.ID, entry.FileName, entry.CustomData, entry.Comment1};
}

std::string PresentationSlides::pageName(std::int32_t slideNo, const std::string& fileName) {
    // For example, slide 3 of "Intro.pptx" gives "   Page 3 of Intro.pptx", leading spaces
    // included. The same string is sent as the page name of a new slide and is looked up as a
    // board title.
    return "   Page " + std::to_string(slideNo) + " of " + fileName;
}

std::string PresentationSlides::slidePath(const std::string& folder, std::int32_t slideNo) {
    // Joins with a backslash: folder "F" and slide 2 give "F\Slide_2.jpg".
    return folder + "\\Slide_" + std::to_string(slideNo) + ".jpg";
}

void PresentationSlides::ShowPresentatoinBar(const Presentation& presentation) {
    currentPresentationId_ = presentation.ID;
    emit changed();
}

void PresentationSlides::LaunchSlide(const Presentation& presentation, std::int32_t slideNo) {
    // Who has seen the new slide is counted afresh.
    if (clearMarks_) clearMarks_();
    // CustomData holds the slide count. For example, with count 5, slide 6 shows "Last Slide" and
    // uses 5, and slide 0 shows "First Slide" and uses 1. With count 0, both checks can apply and
    // used ends at 0.
    const std::int32_t count = presentation.CustomData;
    std::int32_t used = slideNo;
    if (slideNo <= 0) {
        context_.Safe_DisplayToast("First Slide", kEdgeToastSeconds);
        used = 1;
    }
    if (slideNo > count) {
        context_.Safe_DisplayToast("Last Slide", kEdgeToastSeconds);
        used = count;
    }
    pages_.clear();
    // The combo box entries are "Page 1" up to "Page count", and selectedPage_ is the zero-based
    // index of the slide used.
    for (std::int32_t i = 1; i <= count; ++i) pages_ << QStringLiteral("Page %1").arg(i);
    selectedPage_ = used - 1;
    currentSlideNo_ = used;
    currentPresentationId_ = presentation.ID;
    current_ = presentation;
    label_ = QStringLiteral(" of %1 of file %2").arg(count).arg(QString::fromStdString(presentation.FileName));
    emit changed();
    if (used < 1) return;  // a presentation without slides has nothing to show

    const std::string page = pageName(used, presentation.FileName);
    OutgoingCommands* connection = context_.liveConnection();
    if (connection == nullptr) return;
    // An existing board whose title matches the page name is reused instead of asking the server
    // to launch the slide again.
    const std::int32_t board = BoardIndexByPageName(page);
    if (board >= 0) {
        connection->send_SetActiveBoard(board);
    } else {
        connection->send_LaunchSlideX(0, slidePath(presentation.Comment1, used), page, presentation.ID, used);
    }
}

std::int32_t PresentationSlides::BoardIndexByPageName(const std::string& page) const {
    // Returns -1 when no board-list provider was given, the provider returns null, or no board has
    // that title.
    const wb::BoardList* list = boardList_ ? boardList_() : nullptr;
    if (list == nullptr) return -1;
    return list->tagByBoardTitle(page).value_or(-1);
}

bool PresentationSlides::navigationAllowed() const { return current_.has_value() && context_.boardAllowed(); }

void PresentationSlides::acPresNav_Previous() {
    if (navigationAllowed()) LaunchSlide(*current_, currentSlideNo_ - 1);
}

void PresentationSlides::acPresNav_Next() {
    if (navigationAllowed()) LaunchSlide(*current_, currentSlideNo_ + 1);
}

void PresentationSlides::acPresNav_Page(int position) {
    // The position is the zero-based combo index, so it is shifted to a one-based slide number.
    if (navigationAllowed()) LaunchSlide(*current_, position + 1);
}

bool PresentationSlides::barVisible() const {
    // A presentation ID of at least 1 counts as current; reset() sets it to 0.
    return currentPresentationId_ >= 1 && context_.isLive() && context_.boardAllowed();
}

void PresentationSlides::reset() {
    current_.reset();
    currentPresentationId_ = 0;
    currentSlideNo_ = 0;
    pages_.clear();
    selectedPage_ = -1;
    label_.clear();
    emit changed();
}

}  // namespace veltrin

/*
 * Presentation navigation bar: previous and next arrows, a page combo and a label. Their clicks
 * are forwarded to PresentationSlides, and the bar redraws from that object's state whenever it
 * emits changed. The slides object alone decides the page list, the selected page, the label text
 * and whether the bar is visible.
 */
#include "classroom/library/PresentationBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

#include "classroom/library/PresentationSlides.h"

namespace veltrin {

PresentationBar::PresentationBar(PresentationSlides& slides, QWidget* parent) : QWidget(parent), slides_(slides) {
    setObjectName(QStringLiteral("presentationBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    previous_ = new QToolButton(this);
    previous_->setArrowType(Qt::LeftArrow);
    previous_->setObjectName(QStringLiteral("presNavPrevious"));
    next_ = new QToolButton(this);
    next_->setArrowType(Qt::RightArrow);
    next_->setObjectName(QStringLiteral("presNavNext"));
    cbPresNav_Page_ = new QComboBox(this);
    cbPresNav_Page_->setObjectName(QStringLiteral("cbPresNav_Page"));
    lblCurrentPresentation_ = new QLabel(this);
    lblCurrentPresentation_->setObjectName(QStringLiteral("lblCurrentPresentation"));
    layout->addWidget(previous_);
    layout->addWidget(cbPresNav_Page_);
    layout->addWidget(lblCurrentPresentation_, 1);
    layout->addWidget(next_);

    connect(previous_, &QToolButton::clicked, &slides_, &PresentationSlides::acPresNav_Previous);
    connect(next_, &QToolButton::clicked, &slides_, &PresentationSlides::acPresNav_Next);
    // activated fires only when the user picks an item, and the zero-based index is passed on as
    // the position.
    connect(cbPresNav_Page_, &QComboBox::activated, &slides_, &PresentationSlides::acPresNav_Page);
    connect(&slides_, &PresentationSlides::changed, this, &PresentationBar::refresh);
    refresh();
}

// Rebuilds the whole combo box from the slides' page list, so a new presentation with a different
// page count is shown correctly.
void PresentationBar::refresh() {
    // The blocker keeps the clear, addItems and setCurrentIndex calls from emitting combo signals
    // while the list is being rebuilt.
    const QSignalBlocker blocker(cbPresNav_Page_);
    cbPresNav_Page_->clear();
    cbPresNav_Page_->addItems(slides_.pageEntries());
    // After a reset the selected page is -1, which leaves the combo box with no current item.
    cbPresNav_Page_->setCurrentIndex(slides_.selectedPage());
    lblCurrentPresentation_->setText(slides_.label());
    // The bar hides itself whenever the slides object says no presentation is current, the session
    // is not live, or drawing is not allowed.
    setVisible(slides_.barVisible());
}

}  // namespace veltrin

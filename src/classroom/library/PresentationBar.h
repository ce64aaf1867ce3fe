#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QToolButton;

namespace veltrin {

class PresentationSlides;

// The bar below the canvas while a presentation is shown: previous, next, the page selector and
// the presentation's label.
class PresentationBar final : public QWidget {
    Q_OBJECT
public:
    PresentationBar(PresentationSlides& slides, QWidget* parent = nullptr);

    QComboBox* pageSelector() const { return cbPresNav_Page_; }
    QLabel* label() const { return lblCurrentPresentation_; }
    QToolButton* previous() const { return previous_; }
    QToolButton* next() const { return next_; }
    void refresh();

private:
    PresentationSlides& slides_;
    QToolButton* previous_;
    QToolButton* next_;
    QComboBox* cbPresNav_Page_;
    QLabel* lblCurrentPresentation_;
    bool refreshing_ = false;
};

}  // namespace veltrin

/*
 * A floating tool window lists the session notes from TextChat's notes log and lets the user add
 * notes, remove them and switch notes access. The ChatLogModel holds the log and pulls TextChat's
 * change counters and font size through callbacks, so the panel only asks it to reload. Button
 * clicks and Delete/Backspace in the list go to TextChat, which changes the log and reports back
 * through its display. toggle() reloads before showing, so a reopened panel is current.
 */
#include "classroom/chat/NotesPanel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include "classroom/chat/ChatLogModel.h"
#include "classroom/chat/TextChat.h"

namespace veltrin {

namespace {
// Notes rows leave room for their remove control.
constexpr int kNotesRowWidthReduction = 40;
constexpr int kNotesRowExtraHeight = 25;
}  // namespace

NotesPanel::NotesPanel(TextChat& chat, QWidget* window)
    : QWidget(window, Qt::Tool),
      chat_(chat),
      list_(new QListView(this)),
      model_(new ChatLogModel(
          chat.notesLog(), [&chat] { return chat.notesLogChanges(); }, [&chat] { return chat.fontSize(); }, this)),
      newNote_(new QPushButton(QStringLiteral("New Note"), this)),
      remove_(new QPushButton(QStringLiteral("Remove"), this)),
      access_(new QPushButton(this)) {
    setWindowTitle(QStringLiteral("Session Notes"));
    list_->setModel(model_);
    list_->setItemDelegate(new ChatRowDelegate(kNotesRowWidthReduction, kNotesRowExtraHeight, list_));
    list_->setWordWrap(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setAccessibleName(QStringLiteral("Session Notes"));
    // The filter lets eventFilter see Delete and Backspace before the list handles them.
    list_->installEventFilter(this);

    connect(newNote_, &QPushButton::clicked, this, [this] { chat_.acNewSessionNote(); });
    connect(remove_, &QPushButton::clicked, this, &NotesPanel::removeSelected);
    connect(access_, &QPushButton::clicked, this, [this] { chat_.acSetSessionNotesAccess(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(newNote_);
    buttons->addWidget(remove_);
    buttons->addStretch(1);
    buttons->addWidget(access_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(360, 420);
    // Reads the enabled state and access caption from TextChat once; later status changes need
    // another call.
    updateControls(true);
}

void NotesPanel::toggle() {
    if (isVisible()) {
        hide();
        return;
    }
    // Centres the panel over the parent's top-level window each time it opens; with no parent it
    // keeps its last position.
    if (QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr) {
        move(window->geometry().center() - rect().center());
    }
    // Reloading first brings in any changes that arrived while the panel was hidden.
    reload();
    show();
}

void NotesPanel::reload() {
    model_->reload();
    list_->scrollToBottom();
}

void NotesPanel::updateControls(bool showAccessButton) {
    newNote_->setEnabled(chat_.newNoteEnabled());
    access_->setText(chat_.notesAccessTitle());
    access_->setVisible(showAccessButton);
}

bool NotesPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            removeSelected();
            // Returning true consumes the key so the list never sees it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NotesPanel::removeSelected() {
    const QModelIndex current = list_->currentIndex();
    // No current row, as on an empty list, means nothing to remove.
    if (!current.isValid()) return;
    // The row number is used directly as the notes log index; TextChat ignores indices past the
    // end.
    chat_.removeSessionNote(static_cast<std::size_t>(current.row()));
}

}  // namespace veltrin

/*
 * Builds the breakout rooms dialog and its tree of rooms and participants, and turns button clicks
 * and drags in it into calls on BreakoutFeature. The tree is filled only by reloadTree, from the
 * feature's room list. Each row stores its kind, its room id and, for a participant, its uid in
 * item data roles, and the drag and drop handlers read those values back. A drag first records the
 * participant in the feature through beginDrag. A drop on a room row then asks the feature to
 * carry out the move, so Qt's own item moving never changes the tree.
 */
#include "classroom/breakout/BreakoutRoomsWindowController.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include "classroom/breakout/BreakoutFeature.h"
#include "core/Resources.h"

namespace veltrin {
namespace {

// Private MIME type that marks a drag as started by this tree; drag enter, move and drop ignore
// every drag without it, so drags from other widgets or applications are never accepted.
const QString kDragMime = QStringLiteral("application/x-veltrin-breakout-participant");

// Looks the icon file up in the icons resource folder; when resourcePath gives an empty path the
// row gets an empty icon.
QIcon icon(const char* name) {
    const QString path = resourcePath(ResourceFolder::Icons, QString::fromLatin1(name));
    return path.isEmpty() ? QIcon() : QIcon(path);
}

}  // namespace

// Column 0 stretches for the row text, and column 1 sizes to its contents for the per-room button.
// The header is hidden, only one row can be selected at a time, and drags both start and end in
// this tree.
BreakoutTree::BreakoutTree(BreakoutFeature& feature, QWidget* parent) : QTreeWidget(parent), feature_(feature) {
    setColumnCount(2);
    header()->setVisible(false);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setAccessibleName(tr("Breakout rooms"));
}

// Replaces Qt's item drag so that only a selected participant row starts one. The participant's
// record is looked up in the feature's list by room id and uid and handed to beginDrag before the
// drag runs; the MIME data carries only the uid as decimal text. exec blocks until the drop or
// cancel, and dropEvent does the move.
void BreakoutTree::startDrag(Qt::DropActions) {
    const QList<QTreeWidgetItem*> items = selectedItems();
    QTreeWidgetItem* item = items.isEmpty() ? nullptr : items.first();
    // With no selection, or with a room row selected, the feature's drag record is cleared and no
    // drag starts.
    if (item == nullptr || item->data(0, KindRole).toInt() != ParticipantRow) {
        feature_.cancelDrag();
        return;
    }
    const int uid = item->data(0, UidRole).toInt();
    const int roomId = item->data(0, RoomIdRole).toInt();
    for (const BreakoutRoom& room : feature_.breakoutRoomsList()) {
        if (room.roomid != roomId) continue;
        for (const TClientRecord& r : room.attendees)
            if (r.UID == uid) feature_.beginDrag(r);
    }
    // The QDrag is parented to the tree and takes the MIME data, so neither is deleted here.
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(kDragMime, QByteArray::number(uid));
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void BreakoutTree::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(kDragMime)) event->acceptProposedAction();
    else event->ignore();
}

void BreakoutTree::dragMoveEvent(QDragMoveEvent* event) {
    // Every position is accepted for display; only a room row carries the move out.
    if (event->mimeData()->hasFormat(kDragMime)) event->acceptProposedAction();
    else event->ignore();
}

// Only a drop of this tree's MIME type onto a room row counts; a drop on a participant row, on
// empty space or of foreign data is ignored. The target room id comes from the row's data, and the
// participant from the feature's drag record rather than from the MIME data.
void BreakoutTree::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (!event->mimeData()->hasFormat(kDragMime) || item == nullptr || item->data(0, KindRole).toInt() != RoomRow) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);  // the tree is rebuilt from the feature, not moved by Qt
    event->accept();
    feature_.dropOnRoom(item->data(0, RoomIdRole).toInt());
}

// The dialog is parented to the classroom window and is non-modal, so the classroom stays usable
// while it is open. New Room and Reload call straight into the feature. Close only hides the
// dialog through QDialog::close, so the same dialog and tree are shown next time.
BreakoutRoomsWindowController::BreakoutRoomsWindowController(BreakoutFeature& feature, QWidget* classroomWindow)
    : QDialog(classroomWindow), feature_(feature), classroomWindow_(classroomWindow), tree_(new BreakoutTree(feature, this)) {
    setObjectName(QStringLiteral("breakoutRoomsWindow"));
    setWindowTitle(tr("Breakout Rooms"));
    setModal(false);
    resize(360, 420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    auto* row = new QHBoxLayout;
    auto* create = new QPushButton(tr("New Room"), this);
    create->setObjectName(QStringLiteral("newBreakout"));
    auto* reload = new QPushButton(tr("Reload"), this);
    reload->setObjectName(QStringLiteral("reloadBreakouts"));
    auto* close = new QPushButton(tr("Close"), this);
    connect(create, &QPushButton::clicked, this, [this] { feature_.acNewBreakout(); });
    connect(reload, &QPushButton::clicked, this, [this] { feature_.acReload(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    row->addWidget(create);
    row->addWidget(reload);
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
}

// Puts the dialog's centre on the classroom window's centre. For example, a 1000x800 window at
// (100, 50) and a 360x420 dialog give (100 + 320, 50 + 190) = (420, 240). Without a classroom
// window the dialog is not moved.
void BreakoutRoomsWindowController::centreOverClassroom() {
    if (classroomWindow_ == nullptr) return;
    const QRect frame = classroomWindow_->geometry();
    move(frame.x() + (frame.width() - width()) / 2, frame.y() + (frame.height() - height()) / 2);
}

// Clearing first deletes every row and its item widget, so the tree mirrors the feature's current
// list. The room whose id equals masterRoomId is labelled "Main: name", and every other room "#id:
// name". Room rows accept drops but cannot be selected or dragged; participant rows can be
// selected and dragged but take no drops.
void BreakoutRoomsWindowController::reloadTree() {
    tree_->clear();
    const std::int32_t mainId = feature_.masterRoomId();
    for (const BreakoutRoom& room : feature_.breakoutRoomsList()) {
        auto* item = new QTreeWidgetItem(tree_);
        const QString name = QString::fromStdString(room.roomname);
        const bool isMain = room.roomid == mainId;
        item->setText(0, isMain ? QStringLiteral("Main: %1").arg(name) : QStringLiteral("#%1: %2").arg(room.roomid).arg(name));
        item->setIcon(0, icon(isMain ? "boroom_main.png" : "boroom_sub.png"));
        item->setData(0, BreakoutTree::KindRole, BreakoutTree::RoomRow);
        item->setData(0, BreakoutTree::RoomIdRole, room.roomid);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDropEnabled);
        for (const TClientRecord& r : room.attendees) {
            auto* p = new QTreeWidgetItem(item);
            p->setText(0, QString::fromStdString(r.FullName));
            // A nonzero UserTypeID gets the framed icon, and zero gets the gray one.
            p->setIcon(0, icon(r.UserTypeID != 0 ? "user_framed.png" : "user_framed_gray.png"));
            p->setData(0, BreakoutTree::KindRole, BreakoutTree::ParticipantRow);
            p->setData(0, BreakoutTree::RoomIdRole, room.roomid);
            p->setData(0, BreakoutTree::UidRole, r.UID);
            p->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
        // Only a room that is not the main room and has at least one attendee gets the button in
        // column 1.
        if (!isMain && !room.attendees.empty()) {
            auto* button = new QPushButton(QStringLiteral("Move All to Main"), tree_);
            // The id is captured by value, so a click names this room even after the list itself
            // has changed.
            const std::int32_t id = room.roomid;
            // Queued: the move rebuilds the tree, which deletes this very button.
            connect(button, &QPushButton::clicked, this, [this, id] { feature_.acMoveToMainRoom(id); },
                    Qt::QueuedConnection);
            tree_->setItemWidget(item, 1, button);
        }
    }
    tree_->expandAll();
}

// Flattens the tree into text, for example "#3: A [Move All to Main]" followed by "  Ann" for its
// participant.
QStringList BreakoutRoomsWindowController::rowTexts() const {
    QStringList out;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* room = tree_->topLevelItem(i);
        QString text = room->text(0);
        if (auto* b = qobject_cast<QPushButton*>(tree_->itemWidget(room, 1))) text += QStringLiteral(" [%1]").arg(b->text());
        out << text;
        for (int j = 0; j < room->childCount(); ++j) out << QStringLiteral("  ") + room->child(j)->text(0);
    }
    return out;
}

}  // namespace veltrin

#pragma once

#include <QDialog>
#include <QTreeWidget>

namespace veltrin {

class BreakoutFeature;

// The tree of rooms and their participants; a participant row can be dragged onto a room row.
class BreakoutTree final : public QTreeWidget {
    Q_OBJECT

public:
    // Item data roles: what a row stands for and its ids.
    static constexpr int KindRole = Qt::UserRole;
    static constexpr int RoomIdRole = Qt::UserRole + 1;
    static constexpr int UidRole = Qt::UserRole + 2;
    enum Kind { RoomRow = 1, ParticipantRow = 2 };

    BreakoutTree(BreakoutFeature& feature, QWidget* parent);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    BreakoutFeature& feature_;
};

// The breakout rooms window (`BreakoutRoomsWindowController`): the tree, a new room, reload and
// close. One per classroom, created on first use and kept.
class BreakoutRoomsWindowController final : public QDialog {
    Q_OBJECT

public:
    BreakoutRoomsWindowController(BreakoutFeature& feature, QWidget* classroomWindow);

    void centreOverClassroom();
    // Rebuilds the tree from the feature's room list and expands every room.
    void reloadTree();
    BreakoutTree* tree() const { return tree_; }
    // The row texts in tree order, rooms and (indented by two blanks) their participants; the
    // "Move All to Main" buttons as " [Move All to Main]" after their room.
    QStringList rowTexts() const;

private:
    BreakoutFeature& feature_;
    QWidget* classroomWindow_;
    BreakoutTree* tree_;
};

}  // namespace veltrin

#pragma once

#include <QAbstractListModel>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "wire/TextMessage.h"

namespace veltrin {

// How a log has changed since it was created: a view that remembers these follows it row by row.
struct TextLogChanges {
    // Entries ever added at the end (the oldest fall off the front as the log's limit says).
    std::uint64_t appended = 0;
    // Every other change: clearing, removing from the middle, a new session.
    std::uint64_t rewrites = 0;
    bool operator==(const TextLogChanges&) const = default;
};

// What a row shows of a line. A peer may send a name of megabytes and lines of tens of kilobytes;
// wrapping them costs the main thread in proportion, and no reader scrolls through a row taller
// than the window. The log and its export keep the whole text.
namespace ChatRowLimits {
// A display name is a person's name.
inline constexpr qsizetype kNameCharacters = 256;
// About 70 wrapped lines in the side panel at the default font, more than a window shows and
// about ten times what a person types into the one-line input; wrapping that many characters
// takes well under a millisecond.
inline constexpr qsizetype kMessageCharacters = 2000;
// Line breaks make rows tall without characters; as many as the characters' wrapped lines.
inline constexpr qsizetype kMessageLines = 70;
}  // namespace ChatRowLimits

// One of the two logs as a Qt list. The rows are the log's entries; the display and accessible
// text is "name: message" (only the message for lines without a name), so screen readers read
// what the eye sees, within ChatRowLimits (a cut text ends in "…"). The log lives in TextChat; call
// reload() after every change to it: lines added at the end are inserted and those dropped at the
// front removed, so the list keeps the rows it has, with their measured heights.
class ChatLogModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        MessageRole,
        KindRole,
        IsPrivateRole,
    };

    ChatLogModel(const std::deque<TTextMessage>& log, std::function<TextLogChanges()> changes,
                 std::function<float()> fontSize, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void reload();

    // The height of a row's text wrapped to `width` in the rows' font, measured once per width.
    int wrappedTextHeight(int row, int width) const;
    // The row's text laid out for `width`, kept with the row until the width or the font changes:
    // measuring and painting share it, so a row is laid out once rather than at every repaint.
    const QTextLayout* wrappedText(int row, int width) const;

    // The text of a row as shown and read out.
    static QString rowText(const TTextMessage& message);

private:
    struct Row {
        QString name;
        QString message;
        QString text;
        QString time;
        int kind = 0;
        bool isPrivate = false;
        mutable int measuredWidth = -1;
        mutable int measuredHeight = 0;
        mutable std::shared_ptr<QTextLayout> layout;
    };
    static Row makeRow(const TTextMessage& message);
    void rebuild();

    const std::deque<TTextMessage>& log_;
    std::function<TextLogChanges()> changes_;
    std::function<float()> fontSize_;
    std::deque<Row> rows_;
    TextLogChanges shown_;
    QFont font_;
};

// Rows as tall as their message wrapped to the column (narrowed by `widthReduction`) plus
// `extraHeight`; 34 while there is no column to measure.
class ChatRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    ChatRowDelegate(int widthReduction, int extraHeight, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int textWidth(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    int widthReduction_;
    int extraHeight_;
};

}  // namespace veltrin

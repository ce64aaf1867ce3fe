/*
 * Turns a TextChat log into list rows and draws them. Each Row caches the shortened name and
 * message, their combined text, the time shown as tooltip and the kind. reload() compares the
 * log's TextLogChanges counters with those last shown: it removes rows dropped from the front and
 * inserts rows appended at the end, or rebuilds everything. The delegate asks the model for a
 * row's wrapped QTextLayout, cached per row and width, both to size the row and to paint its text.
 */
#include "classroom/chat/ChatLogModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "classroom/chat/TextChat.h"
#include "classroom/participants/ParticipantIcons.h"

namespace veltrin {

namespace {

// The first `characters` of UTF-8 text and no more than `lines` lines of it, converting only what
// can be shown; a cut text ends in "…". The "\r\n" sent messages end in does not count: the
// export keeps it, the list has no use for it.
QString shownText(std::string_view utf8, qsizetype characters, qsizetype lines) {
    while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r')) utf8.remove_suffix(1);
    // A character takes at most four bytes: one more than that many shows whether there is more.
    const std::size_t bytes = std::min(utf8.size(), static_cast<std::size_t>(characters) * 4 + 4);
    // Example: 256 characters allow 1028 bytes, so a name of 256 characters is read whole, while a
    // longer one yields more than 256 characters, which shows it must be cut.
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(bytes));
    qsizetype end = std::min(text.size(), characters);
    qsizetype breaks = 0;
    // When the lines-th break is reached, end moves to it, which also ends the loop. With lines =
    // 1 a name stops before its first break, and with 70 a message keeps its first 70 lines.
    for (qsizetype i = 0; i < end; ++i) {
        if (text.at(i) == QLatin1Char('\n') && ++breaks >= lines) end = i;
    }
    // Only cut text gets the ellipsis. Example: a message of 5000 characters becomes its first
    // 2000 plus "…", while one of exactly 2000 characters stays whole.
    if (end < text.size()) {
        // Never half of a surrogate pair.
        if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
        text.truncate(end);
        text.append(QChar(0x2026));
    }
    return text;
}

bool isPrivate(const TTextMessage& message) {
    // A note counts as private only when it is addressed to someone, that is, when ToUID is not
    // zero.
    return message.MessageType == TextKind::Private || (message.MessageType == TextKind::Note && message.ToUID != 0);
}

QFont rowFont(float pointSize) {
    QFont font;
    font.setPointSizeF(static_cast<double>(pointSize));
    return font;
}

}  // namespace

ChatLogModel::ChatLogModel(const std::deque<TTextMessage>& log, std::function<TextLogChanges()> changes,
                           std::function<float()> fontSize, QObject* parent)
    : QAbstractListModel(parent), log_(log), changes_(std::move(changes)), fontSize_(std::move(fontSize)) {
    // The font and the change counters are taken together with the rows, so the first reload()
    // sees only changes made after construction.
    font_ = rowFont(fontSize_());
    for (const TTextMessage& message : log_) rows_.push_back(makeRow(message));
    shown_ = changes_();
}

ChatLogModel::Row ChatLogModel::makeRow(const TTextMessage& message) {
    Row row;
    row.name = shownText(message.NameToUse, ChatRowLimits::kNameCharacters, 1);
    row.message = shownText(message.Text, ChatRowLimits::kMessageCharacters, ChatRowLimits::kMessageLines);
    // The name is tested after shortening and trimming, so a name that is only line breaks also
    // gives the message alone.
    row.text = row.name.isEmpty() ? row.message : row.name + QStringLiteral(": ") + row.message;
    row.time = QString::fromUtf8(message.TimeToShow.data(), static_cast<qsizetype>(message.TimeToShow.size()));
    row.kind = message.MessageType;
    row.isPrivate = isPrivate(message);
    return row;
}

QString ChatLogModel::rowText(const TTextMessage& message) { return makeRow(message).text; }

int ChatLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ChatLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= rows_.size()) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::AccessibleTextRole:
        // The marker is a picture; a screen reader says it in words.
        return row.isPrivate ? QStringLiteral("(private) ") + row.text : row.text;
    case Qt::DecorationRole:
        if (row.isPrivate) return participantIcon(QString::fromLatin1(kPrivateMarkerIcon));
        return {};
    case Qt::ToolTipRole:
        return row.time;
    case Qt::FontRole:
        return font_;
    case Qt::ForegroundRole:
        if (row.kind == TextKind::SystemError) return QColor(Qt::red);
        if (row.kind == TextKind::Notification) return QColor(Qt::gray);
        return QColor(Qt::black);
    case NameRole:
        return row.name;
    case MessageRole:
        return row.message;
    case KindRole:
        return row.kind;
    case IsPrivateRole:
        return row.isPrivate;
    default:
        return {};
    }
}

void ChatLogModel::rebuild() {
    // A full reset drops every row together with its cached layout, which is how a new font
    // reaches the measured heights.
    beginResetModel();
    font_ = rowFont(fontSize_());
    rows_.clear();
    for (const TTextMessage& message : log_) rows_.push_back(makeRow(message));
    shown_ = changes_();
    endResetModel();
}

void ChatLogModel::reload() {
    const TextLogChanges now = changes_();
    // The rows cannot follow the log step by step once it was rewritten, once the appended count
    // went down, or once the font size changed; in those cases everything is rebuilt.
    if (now.rewrites != shown_.rewrites || now.appended < shown_.appended || rowFont(fontSize_()) != font_) {
        rebuild();
        return;
    }
    const std::uint64_t added = now.appended - shown_.appended;
    const std::size_t size = log_.size();
    // The rows already shown that are still in the log: the log's front, before what was added.
    const std::size_t kept = added >= size ? 0 : size - static_cast<std::size_t>(added);
    // More surviving entries than rows held means the counters and the rows disagree, so the model
    // starts over.
    if (kept > rows_.size()) {
        rebuild();
        return;
    }
    if (const std::size_t dropped = rows_.size() - kept; dropped > 0) {
        beginRemoveRows({}, 0, static_cast<int>(dropped) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<std::ptrdiff_t>(dropped));
        endRemoveRows();
    }
    if (kept < size) {
        beginInsertRows({}, static_cast<int>(kept), static_cast<int>(size) - 1);
        for (std::size_t i = kept; i < size; ++i) rows_.push_back(makeRow(log_[i]));
        endInsertRows();
    }
    shown_ = now;
}

const QTextLayout* ChatLogModel::wrappedText(int row, int width) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
    const Row& r = rows_[static_cast<std::size_t>(row)];
    // The fields are mutable so this const method can fill the cache. A new width lays the row out
    // again, and a font change clears the cache through rebuild().
    if (r.layout == nullptr || r.measuredWidth != width) {
        auto layout = std::make_shared<QTextLayout>(r.text, font_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        qreal height = 0;
        layout->beginLayout();
        // Each line is placed below the ones before it, and the total height is rounded up so the
        // row is never a pixel short.
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout->endLayout();
        r.layout = std::move(layout);
        r.measuredWidth = width;
        r.measuredHeight = static_cast<int>(std::ceil(height));
    }
    return r.layout.get();
}

int ChatLogModel::wrappedTextHeight(int row, int width) const {
    // Calls wrappedText first so the height is measured for this width; a row out of range
    // measures 0.
    return wrappedText(row, width) != nullptr ? rows_[static_cast<std::size_t>(row)].measuredHeight : 0;
}

ChatRowDelegate::ChatRowDelegate(int widthReduction, int extraHeight, QObject* parent)
    : QStyledItemDelegate(parent), widthReduction_(widthReduction), extraHeight_(extraHeight) {}

int ChatRowDelegate::textWidth(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // Without a view, or with a viewport not yet sized, there is no column, and 0 tells callers to
    // fall back.
    const int column = view != nullptr ? view->viewport()->width() : 0;
    if (column <= 0) return 0;
    // A private row's marker takes its width from the text.
    const int marker = index.data(ChatLogModel::IsPrivateRole).toBool() ? option.decorationSize.width() + 4 : 0;
    // Example: a 300-pixel viewport, a reduction of 20 and a 16-pixel marker leave 300 - 20 - 20 =
    // 260 pixels; the result never drops below 1.
    return std::max(1, column - widthReduction_ - marker);
}

QSize ChatRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int column = view != nullptr ? view->viewport()->width() : 0;
    if (column <= 0) return {0, 34};
    const int width = textWidth(option, index);
    if (const auto* model = qobject_cast<const ChatLogModel*>(index.model()))
        return {column, model->wrappedTextHeight(index.row(), width) + extraHeight_};
    // Other models are measured on every call, in a rectangle 2^20 pixels tall so that only the
    // width limits the wrap.
    const QRect bounds = QFontMetrics(index.data(Qt::FontRole).value<QFont>())
                             .boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap,
                                           index.data(Qt::DisplayRole).toString());
    return {column, bounds.height() + extraHeight_};
}

void ChatRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ChatLogModel*>(index.model());
    const int width = textWidth(option, index);
    const QTextLayout* text = model != nullptr && width > 0 ? model->wrappedText(index.row(), width) : nullptr;
    if (text == nullptr) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The style draws the row without its text (background, selection, focus, marker); the text
    // comes from the row's kept layout: the style would lay it out again, several times, at every
    // repaint.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    // A selected row's text takes the palette's highlighted text colour so it stays readable on
    // the selection.
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const QColor colour = selected ? option.palette.color(QPalette::HighlightedText)
                                   : index.data(Qt::ForegroundRole).value<QColor>();
    // Recovers the marker's offset from the width textWidth left: 0 for ordinary rows, and the
    // marker width plus 4 for private ones when the row spans the viewport.
    const int marker = option.rect.width() - widthReduction_ - width;
    // Half of extraHeight goes above the text, and the clip keeps the layout from drawing outside
    // its own row.
    const QPointF at(option.rect.left() + marker, option.rect.top() + extraHeight_ / 2.0);
    painter->save();
    painter->setClipRect(option.rect);
    painter->setPen(colour);
    text->draw(painter, at);
    painter->restore();
}

}  // namespace veltrin

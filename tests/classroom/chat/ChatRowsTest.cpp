// What a chat row shows of long names and lines, and how the list follows the log row by row.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <string>

#include "classroom/chat/ChatLogModel.h"
#include "classroom/chat/TextChatExport.h"
#include "tests/classroom/chat/ChatFakes.h"

namespace veltrin::testing {
namespace {

// Builds the expected text on the Qt side, where the model's output lives.
QString repeated(const char* piece, int times) { return QString::fromUtf8(piece).repeated(times); }

// Builds the same text as raw UTF-8 bytes, the form a message's text takes on arrival.
std::string repeatedUtf8(const char* piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// The horizontal ellipsis the row appends wherever it cuts a name or a line.
const QString kCut = QString(QChar(0x2026));

// Each case sends one public line and checks two things: what the row shows, and that the log and
// the export keep the text byte for byte. A trailing line end is not shown. A line is cut after
// `kMessageLines` lines, or after `kMessageCharacters` UTF-16 units, with the ellipsis appended.
TEST(ChatRows, LongNamesAndLinesAreCutForTheRowAndKeptWholeInTheLogAndItsExport) {
    using namespace ChatRowLimits;
    struct Case {
        const char* what;
        std::string name;
        std::string text;
        QString shownName;
        QString shownMessage;
    };
    // Converted once because `QString::repeated` takes an int count.
    const int nameLimit = static_cast<int>(kNameCharacters);
    const int lineLimit = static_cast<int>(kMessageCharacters);
    const int lineBreaks = static_cast<int>(kMessageLines);
    // In the emoji case, each character takes two UTF-16 units. A cut at `lineLimit` units
    // therefore keeps `lineLimit`/2 characters. With `kMessageLines` lines the text is shown
    // whole; past that, the trailing newline is dropped and the ellipsis follows the last kept
    // "a".
    const Case cases[] = {
        {"a name at the limit", std::string(kNameCharacters, 'n'), "hi", repeated("n", nameLimit), "hi"},
        {"a name one past it", std::string(kNameCharacters + 1, 'n'), "hi", repeated("n", nameLimit) + kCut, "hi"},
        {"a name of a mebibyte", std::string(1 << 20, 'n'), "hi", repeated("n", nameLimit) + kCut, "hi"},
        {"a line at the limit, sent with its line end", "Ann", std::string(kMessageCharacters, 'x') + "\r\n",
         "Ann", repeated("x", lineLimit)},
        {"a line one past it", "Ann", std::string(kMessageCharacters + 1, 'x'), "Ann",
         repeated("x", lineLimit) + kCut},
        {"a line of 30 KB", "Ann", std::string(30 * 1024, 'x'), "Ann", repeated("x", lineLimit) + kCut},
        // Four bytes and two UTF-16 units a character: the cut never splits a pair.
        {"a line of characters outside the basic plane", "Ann", repeatedUtf8("\xF0\x9F\x98\x80", lineLimit), "Ann",
         repeated("\xF0\x9F\x98\x80", lineLimit / 2) + kCut},
        {"line breaks at the limit", "Ann", repeatedUtf8("a\n", lineBreaks - 1) + "a", "Ann",
         repeated("a\n", lineBreaks - 1) + QStringLiteral("a")},
        {"line breaks past it", "Ann", repeatedUtf8("a\n", lineBreaks + 5), "Ann",
         repeated("a\n", lineBreaks - 1) + QStringLiteral("a") + kCut},
    };
    // A fresh fixture per case, so every log holds exactly one entry.
    for (const Case& c : cases) {
        ChatFixture f;
        TTextMessage message = makeMessage(TextKind::Public, 3, 0, c.text);
        message.NameToUse = c.name;
        f.chat.Safe_UpdateTextView(message);
        // The model reads the log when constructed, which is why one row is there without a
        // `reload()`. The lambdas let it see later change counts and font changes.
        ChatLogModel model(
            f.chat.chatLog(), [&] { return f.chat.chatLogChanges(); }, [&] { return f.chat.fontSize(); });
        ASSERT_EQ(model.rowCount(), 1) << c.what;
        const QModelIndex row = model.index(0, 0);
        EXPECT_EQ(row.data(ChatLogModel::NameRole).toString(), c.shownName) << c.what;
        EXPECT_EQ(row.data(ChatLogModel::MessageRole).toString(), c.shownMessage) << c.what;
        EXPECT_EQ(row.data(Qt::DisplayRole).toString(), c.shownName + QStringLiteral(": ") + c.shownMessage)
            << c.what;
        // The cut applies only to the row: the log entry keeps the full name and text.
        ASSERT_EQ(f.chat.chatLog().size(), 1u);
        EXPECT_EQ(f.chat.chatLog().front().NameToUse, c.name) << c.what;
        EXPECT_EQ(f.chat.chatLog().front().Text, c.text) << c.what;
        const QByteArray exported = formatTextMessageLog(f.chat.chatLog(), f.chat.notesLog(), QDateTime(QDate(2024, 3, 5), QTime(13, 7)));
        EXPECT_TRUE(exported.contains(QByteArray::fromStdString(c.text))) << c.what << ": the export has the whole line";
    }
}

// The model must turn log changes into row insertions and removals. A reset is allowed only when
// the log is cleared or the font changes, so existing rows and persistent indexes survive.
TEST(ChatRows, TheListInsertsNewLinesAndDropsTheOldestWithoutStartingOver) {
    ChatFixture f;
    f.session.names[3] = "Ann";
    ChatLogModel model(
        f.chat.chatLog(), [&] { return f.chat.chatLogChanges(); }, [&] { return f.chat.fontSize(); });
    // The spies count signals, not rows, so a batch of lines that arrives in one reload counts
    // once.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    const auto line = [&](int i) {
        f.chat.Safe_UpdateTextView(makeMessage(TextKind::Public, 3, 0, "line " + std::to_string(i)));
    };
    line(0);
    model.reload();
    const QPersistentModelIndex first = model.index(0, 0);
    // Row height is measured by wrapping the text at the given width (200 here). It must be
    // positive for a one-line entry.
    const int firstHeight = model.wrappedTextHeight(0, 200);
    EXPECT_GT(firstHeight, 0);

    const int limit = static_cast<int>(TextChat::kChatLogLimit);
    for (int i = 1; i < limit; ++i) {
        line(i);
        model.reload();
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), limit);
    EXPECT_EQ(removed.count(), 0);
    ASSERT_TRUE(first.isValid()) << "rows already shown stay as they are";
    EXPECT_EQ(first.data().toString(), QStringLiteral("Ann: line 0"));

    // Past the limit each line pushes the oldest out; several lines between reloads come at once.
    line(limit);
    model.reload();
    EXPECT_FALSE(first.isValid());
    for (int i = limit + 1; i <= limit + 5; ++i) line(i);
    model.reload();
    EXPECT_EQ(resets.count(), 0);
    // Five more lines before one reload add a single insertion and a single removal. That makes
    // limit + 2 insertions and 2 removals.
    EXPECT_EQ(inserted.count(), limit + 2);
    EXPECT_EQ(removed.count(), 2);
    ASSERT_EQ(model.rowCount(), limit);
    for (int row = 0; row < limit; ++row) {
        const TTextMessage& entry = f.chat.chatLog()[static_cast<std::size_t>(row)];
        EXPECT_EQ(model.index(row, 0).data().toString(), QStringLiteral("Ann: ") + QString::fromStdString(entry.Text));
    }

    // More lines between two reloads than the log holds: all rows are new.
    for (int i = 0; i < limit + 30; ++i) line(1000 + i);
    model.reload();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.index(limit - 1, 0).data().toString(), QStringLiteral("Ann: line %1").arg(1000 + limit + 29));

    // Clearing and a new font size start the list over.
    f.chat.Safe_ClearTextChatLog();
    model.reload();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
    line(1);
    f.chat.TextMenuIncreaseFont();
    model.reload();
    EXPECT_EQ(resets.count(), 2);
    // One increase step raises the row font by one point above the default.
    EXPECT_EQ(model.index(0, 0).data(Qt::FontRole).value<QFont>().pointSizeF(),
              static_cast<double>(TextChat::kDefaultFontSize) + 1.0);
}

}  // namespace
}  // namespace veltrin::testing

/*
 * Checks how the chat and notes logs are written out: the export time stamp, the exact bytes of a
 * file holding both logs, the empty logs, picking a path through the UI, and a file that cannot be
 * created. Tests either go through `TextChat` on the fixture's fixed clock, or call
 * `formatTextMessageLog` directly with a given time.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "classroom/chat/TextChatExport.h"
#include "tests/classroom/chat/ChatFakes.h"

namespace veltrin::testing {
namespace {

// Returns a marker on failure, so a missing file fails the comparison with readable output instead
// of matching an empty export.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Hours wrap on a twelve-hour clock with no AM/PM: 0:05 shows as 12:05 and 23:59 as 11:59.
TEST(TextChatExport, TimeStampsUseATwelveHourClockWithoutMarker) {
    const QDate day(2024, 3, 5);
    EXPECT_EQ(textLogTimeStamp(QDateTime(day, QTime(0, 5))), QStringLiteral("2024/03/05 12:05"));
    EXPECT_EQ(textLogTimeStamp(QDateTime(day, QTime(9, 30))), QStringLiteral("2024/03/05 09:30"));
    EXPECT_EQ(textLogTimeStamp(QDateTime(day, QTime(12, 0))), QStringLiteral("2024/03/05 12:00"));
    EXPECT_EQ(textLogTimeStamp(QDateTime(day, QTime(23, 59))), QStringLiteral("2024/03/05 11:59"));
}

TEST(TextChatExport, BothLogsByteForByte) {
    ChatFixture f;
    f.session.names = {{3, "Ann"}, {4, "Bo Ö"}};
    f.chat.Safe_UpdateTextView(makeMessage(TextKind::Public, 3, 0, "Hello\r\n"));
    f.chat.Safe_UpdateTextView(makeMessage(TextKind::Private, 4, 7, "just you\r\n"));
    f.chat.Safe_AddErrorMessage("Oops");
    f.chat.Safe_AddNotificationMessage("Ann joined the session.");
    f.chat.Safe_UpdateTextView(makeMessage(TextKind::Note, 3, 0, "room note"));
    f.chat.Safe_UpdateTextView(makeMessage(TextKind::Note, 7, 4, "mine"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    ASSERT_TRUE(f.chat.SaveTextMessagesToFile(path));
    // Texts are written as received, including "\r\n", and each is followed by "\n". Private
    // entries get " (private)". A notification, whose name is empty, gives a line of just ":". The
    // note from the local user 7 has no name, because 7 is not in the participant list.
    const QByteArray expected =
        "Veltrin Text Message Log \nExported 2024/03/05 01:07\n\n"
        "Ann:\nHello\r\n\n"
        "Bo \xC3\x96 (private):\njust you\r\n\n"
        "System Message:\nOops\n"
        ":\nAnn joined the session.\n"
        "\n\n==============================================\n"
        "Veltrin Session Notes Log \nExported 2024/03/05 01:07\n\n"
        "Ann:\nroom note\n"
        " (private):\nmine\n";
    EXPECT_EQ(readAll(path), expected);
    // A successful save shows no message box.
    EXPECT_TRUE(f.ui.boxes.empty());
}

TEST(TextChatExport, EmptyLogsKeepBothHeadersAndTheSeparator) {
    // An empty export still has both headers and the 46 equals signs between them.
    EXPECT_EQ(formatTextMessageLog({}, {}, QDateTime(QDate(2023, 12, 31), QTime(18, 45))),
              QByteArray("Veltrin Text Message Log \nExported 2023/12/31 06:45\n\n\n\n") + QByteArray(46, '=') +
                  "\nVeltrin Session Notes Log \nExported 2023/12/31 06:45\n\n");
}

TEST(TextChatExport, WithoutAPathTheUserPicksATextFileOrCancels) {
    ChatFixture f;
    QTemporaryDir dir;
    // With no save path set, the picker counts as cancelled: nothing is written and the call
    // returns false.
    EXPECT_FALSE(f.chat.SaveTextMessagesToFile());
    EXPECT_EQ(f.ui.pickedTypes, QStringList{QStringLiteral("txt")});

    f.ui.savePath = dir.filePath(QStringLiteral("picked.txt"));
    QFile old(*f.ui.savePath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'x'));  // longer than the export: must be replaced, not overwritten in part
    old.close();
    // The menu action runs the same save with the picked path.
    f.chat.performMenuAction(ChatMenuAction::ExportMessages);
    EXPECT_EQ(readAll(*f.ui.savePath), formatTextMessageLog({}, {}, QDateTime(QDate(2024, 3, 5), QTime(13, 7))));
    EXPECT_TRUE(f.ui.boxes.empty());
}

// A path inside folders that do not exist makes file creation fail. The user gets one box naming
// the path, no file appears, and the log is left untouched.
TEST(TextChatExport, UncreatableFileReportsAndLeavesTheLogs) {
    ChatFixture f;
    f.chat.Safe_UpdateTextView(makeMessage(TextKind::Public, 3, 0, "kept"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/folder/log.txt"));
    EXPECT_FALSE(f.chat.SaveTextMessagesToFile(path));
    ASSERT_EQ(f.ui.boxes.size(), 1U);
    EXPECT_EQ(f.ui.boxes[0].title, QStringLiteral("Export Failed"));
    EXPECT_EQ(f.ui.boxes[0].text, QStringLiteral("Failed to create a file at ") + path);
    EXPECT_EQ(f.ui.boxes[0].buttons, QStringList{QStringLiteral("Close")});
    EXPECT_EQ(f.chat.chatLog().size(), 1U);
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace veltrin::testing

/*
 * Checks the free helper functions of VeltrinTools, one behaviour per test: support-code messages,
 * poll answer labels and their bit strings, the key code tables, byte packing, version date
 * strings, message and save dialogs routed through a user interface object, SOCKS settings on a
 * stream pair, and temporary files. The helpers need no set-up and share no state, so the tests
 * run in any order. The temporary-file tests are the exception: they redirect TMPDIR through the
 * TemporaryFolder guard for as long as the guard lives, and read the resulting folder back through
 * getVeltrinTempDir and tmpFile.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "tests/core/FakeUserInterface.h"
#include "tests/support/LogCapture.h"
#include "core/VeltrinTools.h"

namespace veltrin {
namespace {

namespace VT = VeltrinTools;

// Every result is the chosen text followed by the code itself. For example, 13 gives the
// unreachable text plus " \n\n(Support Code: 13)". Codes 1 and 2 share the credentials text, 13
// and 300 share the unreachable text, and 21 gets the outdated text. Every other code tried,
// including 0 and -1, falls to the generic text.
TEST(VeltrinToolsTest, TranslatesConnectionResultCodes) {
    const QString credentials = QStringLiteral(
        "Your username and password are invalid. Please try again and make sure to specify correct login details.");
    const QString unreachable = QStringLiteral(
        "Unable to connect to the session server. Please make sure you are connected to the internet and there is "
        "no Proxy or Firewall blocking your connection.\n\nIf you are connecting from behind a Proxy server please "
        "configure Veltrin to use your Proxy. To do so click File -> Settings -> Connection and choose your "
        "configuration. Then try again.");
    const QString outdated = QStringLiteral(
        "You are using an outdated version of the virtual classroom. Please close this session and update your "
        "classroom application.");
    const QString other = QStringLiteral(
        "The connection to the live session has failed. Please check your Internet connection and try again.");
    struct Case {
        int code;
        QString message;
    };
    for (const Case& c : {Case{1, credentials}, Case{2, credentials}, Case{13, unreachable}, Case{300, unreachable},
                          Case{21, outdated}, Case{400, other}, Case{0, other}, Case{-1, other}}) {
        EXPECT_EQ(VT::TranslateErrorCode(c.code),
                  c.message + QStringLiteral(" \n\n(Support Code: ") + QString::number(c.code) + QStringLiteral(")"))
            << c.code;
    }
}

// Ids 0 to 25 each have a label in this order. Any id outside that range, negative or too large,
// gives a null QString.
TEST(VeltrinToolsTest, LabelsPollAnswers) {
    const QStringList expected{"Yes", "No", "True", "False", "Not Sure", "Maybe", "1", "2", "3",
                               "4",   "5",  "6",    "7",     "8",        "9",     "10", "A", "B",
                               "C",   "D",  "E",    "F",     "Good",     "Bad",   "Correct", "Wrong"};
    for (int id = 0; id < expected.size(); ++id) EXPECT_EQ(VT::AnswerStringById(id), expected[id]) << id;
    for (int id : {-1, 26, 1000}) EXPECT_EQ(VT::AnswerStringById(id), QString()) << id;
}

TEST(VeltrinToolsTest, BinaryStringsOfPollChoices) {
    // The text is zero-padded on the left to 26 characters, one per answer id. So 5 becomes 23
    // zeros followed by "101".
    const QString five = QString(23, u'0') + QStringLiteral("101");
    EXPECT_EQ(VT::binaryStringWithInteger(5), five);
    EXPECT_EQ(VT::binaryStringToInt(five), 5);
    // Empty text reads as 0, so an empty choice string means no answers chosen.
    EXPECT_EQ(VT::binaryStringToInt(QString()), 0);
    EXPECT_EQ(VT::binaryStringWithInteger(0), QString(26, u'0'));

    // Bit i is character 25 - i, for every answer id.
    for (int bit = 0; bit < 26; ++bit) {
        const QString text = VT::binaryStringWithInteger(1 << bit);
        ASSERT_EQ(text.size(), 26);
        EXPECT_EQ(text.indexOf(u'1'), 25 - bit);
        EXPECT_EQ(VT::binaryStringToInt(text), 1 << bit);
    }
    // Longer results are not padded or cut.
    EXPECT_EQ(VT::binaryStringWithInteger(1 << 27), QStringLiteral("1") + QString(27, u'0'));
    EXPECT_EQ(VT::binaryStringWithInteger(-1), QString(32, u'1'));
    // "1x1" reads as 5, so a character other than '1' counts as a zero digit in its place rather
    // than being skipped, which would give 3.
    EXPECT_EQ(VT::binaryStringToInt(QStringLiteral("1x1")), 5);
}

// Each pair must map both ways. A value of 0 marks no mapping in either direction, yet local code
// 0 itself is a real mapping.
TEST(VeltrinToolsTest, KeyTablesMatchTheirSpotChecks) {
    struct Case {
        int local;
        int windows;
    };
    for (const Case c : {Case{0, 65}, Case{36, 13}, Case{48, 9}, Case{49, 32}, Case{51, 8}, Case{53, 27},
                         Case{114, 47}, Case{122, 112}, Case{123, 37}, Case{124, 39}, Case{125, 40}, Case{126, 38}}) {
        EXPECT_EQ(VT::MACKeyToWin(c.local), c.windows) << c.local;
        EXPECT_EQ(VT::WinKeyToMac(c.windows), c.local) << c.windows;
    }
    for (int unmapped : {10, 52, 54, 55, 58, 60, 61, 62, 63, 64, 127, -1, 1000}) EXPECT_EQ(VT::MACKeyToWin(unmapped), 0) << unmapped;
    for (int outside : {7, 227, 0, -5, 255}) EXPECT_EQ(VT::WinKeyToMac(outside), 0) << outside;
    // Two Windows codes, 220 and 226, both map back to local 42. So WinKeyToMac is not one-to-one,
    // and the sweep below has to skip one of them.
    EXPECT_EQ(VT::WinKeyToMac(226), 42);
    EXPECT_EQ(VT::WinKeyToMac(220), 42);
}

// The first loop checks every mapped local code round-trips and that no two local codes share a
// Windows code. The second loop checks the reverse direction over the Windows range 8 to 226.
TEST(VeltrinToolsTest, KeyTablesAreInverseEverywhere) {
    int mapped = 0;
    std::set<int> windowsCodes;
    for (int local = 0; local <= 126; ++local) {
        const int windows = VT::MACKeyToWin(local);
        if (windows == 0) continue;
        ++mapped;
        EXPECT_TRUE(windowsCodes.insert(windows).second) << "Windows code " << windows << " used twice";
        EXPECT_EQ(VT::WinKeyToMac(windows), local) << local;
    }
    // Exactly 92 of the local codes 0 to 126 have a Windows code.
    EXPECT_EQ(mapped, 92);
    for (int windows = 8; windows <= 226; ++windows) {
        const int local = VT::WinKeyToMac(windows);
        // 0 normally means unmapped. Windows 65 is the exception, since it really maps to local 0
        // and must still be checked.
        if (local == 0 && windows != 65) continue;
        // 226 maps to 42, but 42 maps forward to the other code, 220, so the round trip cannot
        // hold here.
        if (windows == 226) continue;
        EXPECT_EQ(VT::MACKeyToWin(local), windows) << windows;
    }
}

TEST(VeltrinToolsTest, CombinesBytesAndWords) {
    // The first argument is the low byte or word and the second is the high one: (0x34, 0x12)
    // gives 0x1234. All-ones inputs give all-ones results, with no sign extension.
    EXPECT_EQ(VT::makeWordFromByteL(0x34, 0x12), 0x1234);
    EXPECT_EQ(VT::makeWordFromByteL(0xff, 0xff), 0xffff);
    EXPECT_EQ(VT::makeIntFromWordL(0x5678, 0x1234), 0x12345678u);
    EXPECT_EQ(VT::makeIntFromWordL(0xffff, 0xffff), 0xffffffffu);
}

TEST(VeltrinToolsTest, ConvertsVersionDates) {
    struct Case {
        const char* date;
        const char* text;
    };
    // "Mon-DD-YYYY" becomes YYYYMMDD, and the month name is matched case-insensitively. An unknown
    // month puts its upper-cased name where the number would go: "Xyz-05-2016" gives "2016XYZ05".
    // A one-digit day, a short year or empty text gives "00000000".
    for (const Case c : {Case{"Mar-01-2015", "20150301"}, Case{"dec-24-2019", "20191224"}, Case{"Jan-31-2020", "20200131"},
                         Case{"Xyz-05-2016", "2016XYZ05"}, Case{"Mar-1-201", "00000000"}, Case{"", "00000000"}}) {
        EXPECT_EQ(VT::ConvertVersionDateToString(QString::fromLatin1(c.date)), QString::fromLatin1(c.text)) << c.date;
    }
    // Because the result is year, month, day, plain string comparison orders versions by date.
    EXPECT_GT(VT::ConvertVersionDateToString(QStringLiteral("Apr-01-2015")),
              VT::ConvertVersionDateToString(QStringLiteral("Mar-01-2015")));
}

TEST(VeltrinToolsTest, MessagesGoThroughTheUserInterface) {
    testing::FakeUserInterface ui;
    // ShowSimpleMessage takes the text before the title, and its button label is shown as given.
    VT::ShowSimpleMessage(ui, QStringLiteral("Text"), QStringLiteral("Title"), QStringLiteral("Fine"));
    // ShowErrorMessage ignores its fourth argument. It always shows a single "Close" button with
    // Critical style.
    VT::ShowErrorMessage(ui, QStringLiteral("Broken"), QStringLiteral("Failed"), QStringLiteral("ignored"));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].title, QStringLiteral("Title"));
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("Text"));
    EXPECT_EQ(ui.messages[0].buttons, QStringList{QStringLiteral("Fine")});
    EXPECT_EQ(ui.messages[0].style, MessageStyle::Informational);
    EXPECT_EQ(ui.messages[1].title, QStringLiteral("Failed"));
    EXPECT_EQ(ui.messages[1].text, QStringLiteral("Broken"));
    EXPECT_EQ(ui.messages[1].buttons, QStringList{QStringLiteral("Close")});
    EXPECT_EQ(ui.messages[1].style, MessageStyle::Critical);

    // The chosen path is returned unchanged. When the fake answers nothing, the result is nullopt.
    // Either way the extension list is passed through to the save request.
    ui.nextSavePath = QStringLiteral("/tmp/chat.txt");
    EXPECT_EQ(VT::selectFileToSaveOfType(ui, {QStringLiteral("txt")}), QStringLiteral("/tmp/chat.txt"));
    ui.nextSavePath.reset();
    EXPECT_EQ(VT::selectFileToSaveOfType(ui, {QStringLiteral("pdf")}), std::nullopt);
    EXPECT_EQ(ui.saveRequests.back(), QStringList{QStringLiteral("pdf")});
}

TEST(VeltrinToolsTest, ConfiguresTheProxyOfAStreamPair) {
    struct Case {
        int type;
        int version;
    };
    // Type 0 and any unknown type, such as 7, leave the proxy at its default. Type 1 sets SOCKS
    // version 4 and type 2 sets version 5, each carrying the host, port, user and password.
    for (const Case c : {Case{0, 0}, Case{1, 4}, Case{2, 5}, Case{7, 0}}) {
        TcpStreamPair streams("classroom.example", 3301);
        VT::ConfigureStreamsForProxy(streams, c.type, QStringLiteral("proxy.example"), 1080, QStringLiteral("ann"),
                                     QStringLiteral("pw"));
        if (c.version == 0) {
            EXPECT_EQ(streams.proxy(), SocksProxy{}) << c.type;
        } else {
            EXPECT_EQ(streams.proxy(), (SocksProxy{c.version, "proxy.example", 1080, "ann", "pw"})) << c.type;
        }
    }
}

// Points the system temporary folder somewhere of the test's own while alive.
class TemporaryFolder {
public:
    // qgetenv gives a null QByteArray when TMPDIR is unset. The destructor uses that to tell
    // whether to unset the variable or restore the old value.
    explicit TemporaryFolder(const QString& path) : old_(qgetenv("TMPDIR")) { qputenv("TMPDIR", path.toLocal8Bit()); }
    ~TemporaryFolder() {
        if (old_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", old_);
    }

private:
    QByteArray old_;
};

TEST(VeltrinToolsTest, TemporaryFilesAreNewUniqueAndNamedByTheirExtension) {
    QTemporaryDir root;
    // Every temporary-folder call below reads TMPDIR from here, so each test's files land in its
    // own QTemporaryDir.
    const TemporaryFolder folder(root.path());
    const QString ours = QDir(root.path()).filePath(QStringLiteral("veltrin"));
    // The Veltrin folder is the "veltrin" child of TMPDIR, and asking for it creates it.
    EXPECT_EQ(VT::getVeltrinTempDir(), ours);
    EXPECT_TRUE(QFileInfo(ours).isDir());

    struct Case {
        std::optional<QString> path;
        const char* pattern;
    };
    std::set<QString> seen;
    // All four tmpFile calls run while the list is built, before the loop starts. So every file
    // already exists when the uniqueness check runs, even the two made with the same default
    // extension.
    for (const Case& c : {Case{VT::tmpFile(QStringLiteral("wbf")), "^file-[A-Za-z0-9]{6}\\.wbf$"},
                          Case{VT::tmpFile(QString()), "^file-[A-Za-z0-9]{6}\\.tm8$"},
                          Case{VT::tmpFile(), "^file-[A-Za-z0-9]{6}\\.caf$"},
                          Case{VT::tmpFile(), "^file-[A-Za-z0-9]{6}\\.caf$"}}) {
        ASSERT_TRUE(c.path.has_value());
        const QFileInfo info(*c.path);
        EXPECT_EQ(info.absolutePath(), ours);
        EXPECT_TRUE(QRegularExpression(QString::fromLatin1(c.pattern)).match(info.fileName()).hasMatch())
            << info.fileName().toStdString();
        EXPECT_TRUE(info.exists());
        // The file is created empty on disk, so its name is reserved rather than only proposed.
        EXPECT_EQ(info.size(), 0);
        EXPECT_TRUE(seen.insert(*c.path).second) << "names must be unique";
    }
}

TEST(VeltrinToolsTest, TemporaryFolderFallsBackToTheSystemFolder) {
    QTemporaryDir root;
    const TemporaryFolder folder(root.path());
    // A plain file named "veltrin" blocks the folder from being created. The helper then returns
    // TMPDIR itself, and tmpFile writes there instead of failing.
    QFile blocker(QDir(root.path()).filePath(QStringLiteral("veltrin")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(QDir(VT::getVeltrinTempDir()), QDir(root.path()));
    const std::optional<QString> file = VT::tmpFile();
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(QFileInfo(*file).absolutePath(), QFileInfo(root.path()).absoluteFilePath());
}

TEST(VeltrinToolsTest, TemporaryFileFailuresAreLoggedAndAnswerNothing) {
    QTemporaryDir root;
    const QString notAFolder = QDir(root.path()).filePath(QStringLiteral("plain-file"));
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    {
        const TemporaryFolder folder(notAFolder);
        testing::LogCapture log;
        // With TMPDIR pointing at a plain file, nothing can be created. The result is nullopt,
        // with exactly one logged line.
        EXPECT_EQ(VT::tmpFile(), std::nullopt);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"Error while creating tmp file"});
    }
    const TemporaryFolder usable(root.path());
    testing::LogCapture log;
    // An extension that climbs out of the folder fails the same way as an unusable folder, with
    // the same single log line.
    EXPECT_EQ(VT::tmpFile(QStringLiteral("../../x")), std::nullopt);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Error while creating tmp file"});
}

TEST(VeltrinToolsTest, AMissingSystemTemporaryFolderNeverMeansTheWorkingFolder) {
    QTemporaryDir root;
    // TMPDIR names a folder that does not exist. The result must still be an absolute path, never
    // one relative to the working folder.
    const TemporaryFolder folder(QDir(root.path()).filePath(QStringLiteral("missing")));
    EXPECT_TRUE(QDir::isAbsolutePath(VT::getVeltrinTempDir())) << VT::getVeltrinTempDir().toStdString();
}

}  // namespace
}  // namespace veltrin

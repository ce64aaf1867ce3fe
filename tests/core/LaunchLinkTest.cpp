#include <QDir>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/LaunchLink.h"

namespace veltrin {
namespace {

const QString NoToken = QString::fromLatin1(SessionParameters::NoToken);

struct JoinCase {
    const char* link;
    const char* host;
    int port1, port2, port3;
    QString user, password;
    int room;
    QString token;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.link; }

template <typename Info>
std::string caseName(const Info& info) {
    return "Case" + std::to_string(info.index);
}

class JoinLinkTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinLinkTest, FillsTheSessionParameters) {
    const JoinCase& c = GetParam();
    const LaunchLink link = parseLaunchLink(QString::fromUtf8(c.link));
    ASSERT_EQ(link.kind, LaunchKind::Join) << link.error.toStdString();
    EXPECT_EQ(link.launchMode, 0);
    const SessionParameters& s = link.session;
    EXPECT_EQ(s.Host, QString::fromUtf8(c.host));
    EXPECT_EQ(s.Port1, c.port1);
    EXPECT_EQ(s.Port2, c.port2);
    EXPECT_EQ(s.Port3, c.port3);
    EXPECT_EQ(s.UserName, c.user);
    EXPECT_EQ(s.Password, c.password);
    EXPECT_EQ(s.RoomID, c.room);
    EXPECT_EQ(s.Token, c.token);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinLinkTest,
    ::testing::Values(
        JoinCase{"vcc8join://h:5000/u/p/7", "h", 5000, 3301, 443, "u", "p", 7, NoToken},
        JoinCase{"vcc8join://h:5000/u/p/7/T/4000", "h", 5000, 4000, 443, "u", "p", 7, "T"},
        JoinCase{"vcc8join://h:5000/u/p/7/T/4000/8000", "h", 5000, 4000, 8000, "u", "p", 7, "T"},
        JoinCase{"vcc8join://h:5000/u/p/7/T", "h", 5000, 3301, 443, "u", "p", 7, "T"},
        JoinCase{"vcc8join://classroom.example/u/p/7", "classroom.example", 0, 3301, 443, "u", "p", 7, NoToken},
        // Components are decoded one by one: an encoded "/" stays inside the password.
        JoinCase{"vcc8join://h:1/J%C3%BCrgen/p%2Fq%20r/42/t%40k", "h", 1, 3301, 443, QString::fromUtf8("Jürgen"),
                 "p/q r", 42, "t@k"},
        // A trailing slash does not make an empty token or port.
        JoinCase{"vcc8join://h:5000/u/p/7/", "h", 5000, 3301, 443, "u", "p", 7, NoToken},
        JoinCase{"vcc8join://h:5000/u/p/7/T/", "h", 5000, 3301, 443, "u", "p", 7, "T"},
        JoinCase{"VCC8JOIN://H:5000/u/p/7", "h", 5000, 3301, 443, "u", "p", 7, NoToken},
        JoinCase{"  vcc8join://h:65535/u/p/0/T/0/65535/extra\n", "h", 65535, 0, 65535, "u", "p", 0, "T"}),
    caseName<::testing::TestParamInfo<JoinCase>>);

// Every one of these must end in the "Invalid URL" box alone: no session values, no launch.
class MalformedJoinLinkTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedJoinLinkTest, IsRefusedWithoutRevealingThePassword) {
    const LaunchLink link = parseLaunchLink(QString::fromUtf8(GetParam()));
    EXPECT_EQ(link.kind, LaunchKind::Invalid);
    EXPECT_EQ(link.launchMode, 2);
    EXPECT_EQ(link.session, SessionParameters{});
    EXPECT_FALSE(link.error.isEmpty());
    ASSERT_EQ(link.logLines.size(), 2);
    EXPECT_TRUE(link.logLines[0].startsWith(QStringLiteral("url = ")));
    EXPECT_EQ(link.logLines[1], QStringLiteral("Error: ") + link.error);
    for (const QString& line : link.logLines) EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedJoinLinkTest,
                         ::testing::Values("vcc8join://h:5000/u/s3cret",                  // no room
                                           "vcc8join://h:5000",                            // no path at all
                                           "vcc8join://h:70000/u/s3cret/7",                // port out of range
                                           "vcc8join://h:-1/u/s3cret/7",                   // negative port
                                           "vcc8join://h:50x0/u/s3cret/7",                 // port not a number
                                           "vcc8join://h:5000/u/s3cret/seven",             // room not a number
                                           "vcc8join://h:5000/u/s3cret/7x",                // trailing junk
                                           "vcc8join://h:5000/u/s3cret/-7",                // signed room
                                           "vcc8join://h:5000/u/s3cret/99999999999",       // room overflows
                                           "vcc8join://h:5000/u/s3cret/7/T/port",          // port 2 not a number
                                           "vcc8join://h:5000/u/s3cret/7/T/70000",         // port 2 out of range
                                           "vcc8join://h:5000/u/s3cret/7/T/4000/99999",    // port 3 out of range
                                           "vcc8join:///u/s3cret/7"),                      // no server
                         caseName<::testing::TestParamInfo<const char*>>);

TEST(LaunchLinkTest, LogsTheJoinLinkWithItsPasswordMasked) {
    const LaunchLink link = parseLaunchLink(QStringLiteral("vcc8join://h:5000/u/s3cret/7/T"));
    ASSERT_EQ(link.logLines, QStringList{QStringLiteral("url = vcc8join://h:5000/u/****/7/T")});
    EXPECT_EQ(link.session.Password, QStringLiteral("s3cret"));
}

TEST(LaunchLinkTest, MasksUserInfoPasswords) {
    EXPECT_EQ(maskLaunchLinkForLog(QStringLiteral("vc8https://ann:pw@server/x.vc8")),
              QStringLiteral("vc8https://ann:****@server/x.vc8"));
    EXPECT_EQ(maskLaunchLinkForLog(QStringLiteral("vcc8join://h/u/p%3Fx/7")), QStringLiteral("vcc8join://h/u/****/7"));
    EXPECT_EQ(maskLaunchLinkForLog(QStringLiteral("vcc8join://h/u")), QStringLiteral("vcc8join://h/u"));
}

TEST(LaunchLinkTest, PlaybackLinksBecomeHttpAddresses) {
    struct Case {
        const char* link;
        const char* address;
    };
    for (const Case& c : {Case{"vc8https://server/path/x.vc8", "https://server/path/x.vc8"},
                          Case{"vc8http://server:8080/r.vc8?id=3", "http://server:8080/r.vc8?id=3"},
                          Case{"VC8HTTPS://server/x.vc8", "https://server/x.vc8"}}) {
        const LaunchLink link = parseLaunchLink(QString::fromUtf8(c.link));
        ASSERT_EQ(link.kind, LaunchKind::Playback) << c.link;
        EXPECT_EQ(link.launchMode, 1);
        EXPECT_EQ(link.session.PlaybackURL, QUrl(QString::fromUtf8(c.address)));
        EXPECT_EQ(link.logLines.back(), QStringLiteral("url: ") + QString::fromUtf8(c.address));
    }
    EXPECT_EQ(parseLaunchLink(QStringLiteral("vc8http://")).kind, LaunchKind::Invalid);
}

TEST(LaunchLinkTest, OtherSchemesAreIgnored) {
    for (const char* text : {"https://example.com/u/p/7", "mailto:someone@example.com", "ftp://h:5000/u/p/7", ""}) {
        const LaunchLink link = parseLaunchLink(QString::fromUtf8(text));
        EXPECT_EQ(link.kind, LaunchKind::Ignored) << text;
        EXPECT_EQ(link.launchMode, 2);
        EXPECT_EQ(link.session, SessionParameters{});
    }
}

TEST(LaunchLinkTest, PathsAndFileUrlsOpenRecordings) {
    struct Case {
        QString argument;
        QString path;
    };
    for (const Case& c : {Case{QStringLiteral("/tmp/lesson.vc8"), QStringLiteral("/tmp/lesson.vc8")},
                          Case{QStringLiteral("file:///tmp/a%20b.vc8"), QStringLiteral("/tmp/a b.vc8")},
                          Case{QStringLiteral("/tmp/odd:name.vc8"), QStringLiteral("/tmp/odd:name.vc8")},
                          Case{QStringLiteral("rec.vc8"), QDir::current().absoluteFilePath(QStringLiteral("rec.vc8"))}}) {
        const LaunchLink link = parseLaunchLink(c.argument);
        ASSERT_EQ(link.kind, LaunchKind::RecordingFile) << c.argument.toStdString();
        EXPECT_EQ(link.launchMode, 3);
        EXPECT_EQ(link.recordingPath, c.path);
        EXPECT_TRUE(link.logLines.isEmpty());
    }
}

TEST(LaunchLinkTest, ApplyingAJoinLinkKeepsTheConnectedPortAndPlaybackAddress) {
    SessionParameters session;
    session.ConnectedPort = 3301;
    session.PlaybackURL = QUrl(QStringLiteral("https://server/old.vc8"));
    session.Token = QStringLiteral("used");
    parseLaunchLink(QStringLiteral("vcc8join://h:5000/u/p/7")).applyTo(session);
    EXPECT_EQ(session.Host, QStringLiteral("h"));
    EXPECT_EQ(session.Token, NoToken);
    EXPECT_EQ(session.ConnectedPort, 3301);
    EXPECT_EQ(session.PlaybackURL, QUrl(QStringLiteral("https://server/old.vc8")));

    parseLaunchLink(QStringLiteral("vc8https://server/new.vc8")).applyTo(session);
    EXPECT_EQ(session.PlaybackURL, QUrl(QStringLiteral("https://server/new.vc8")));
    EXPECT_EQ(session.Host, QStringLiteral("h"));

    const SessionParameters before = session;
    parseLaunchLink(QStringLiteral("vcc8join://h:5000/u/p")).applyTo(session);
    EXPECT_EQ(session, before);
}

TEST(LaunchLinkTest, InvalidUrlMessageNamesTheSupportAddress) {
    EXPECT_EQ(invalidUrlMessage(),
              QStringLiteral("The URL for your session is either invalid or contains invalid characters. \n\nPlease "
                             "contact Veltrin Support for help at support@veltrin.example"));
}

}  // namespace
}  // namespace veltrin

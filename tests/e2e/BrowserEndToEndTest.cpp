// The guided browser with real clients on the reference server and a loopback page server: an
// attendee follows the pages a moderator pushes (and acknowledges them), refuses addresses of
// other schemes, shows the room's welcome page on joining, and a moderator's link click is
// announced to the room once. The pushing moderator is a bare protocol client.

#include <gtest/gtest.h>

#include "RawClient.h"
#include "tests/support/ClientProcess.h"
#include "tests/support/PageServer.h"
#include "tests/support/ServerProcess.h"
#include "wire/CommandIds.h"
#include "wire/FileInfo.h"
#include "wire/VCTools.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

using testkit::Frame;
using testkit::RawClient;

std::string page(const std::string& title, const std::string& body = {}) {
    return "<html><head><title>" + title + "</title></head>" + body + "</html>";
}

Bytes linkPayload(const std::string& url) {
    TFileInfo link;
    link.FileName = url;
    link.OriginalName = url;
    link.FileType = "WWW";
    Bytes out;
    link.writeToMD(out);
    return out;
}

class BrowserEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const QString rooms = QStringLiteral(
                                  "account teacher teacher 1000 \"Terry Teacher\" uid=101\n"
                                  "account student1 student1 0 \"Sam Student\" uid=102\n"
                                  "account admin admin 1000 \"Ada Admin\" uid=105\n"
                                  "room 1001 \"Demo Classroom\" welcome=\"%1\"\n")
                                  .arg(QString::fromStdString(pages.url("/welcome")));
        ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"), writeTempFile(rooms)})) << server.error().toStdString();
    }

    void startClient(ClientProcess& client, const char* user) {
        // Never reach out for the tips page.
        client.setSettings({QStringLiteral("ShowModeratorTips=false")});
        ASSERT_TRUE(client.start({QStringLiteral("vcc8join://127.0.0.1:%1/%2/%2/1001").arg(server.port()).arg(QLatin1String(user))}));
        ASSERT_TRUE(waitUntil([&] { return client.logContains(QStringLiteral("web page loaded: ") +
                                                              QString::fromStdString(pages.url("/welcome")) + " (ok)"); },
                              60s))
            << client.log().toStdString();
    }
    void joinPusher() {
        ASSERT_EQ(pusher.open("127.0.0.1", static_cast<std::uint16_t>(server.port()), "admin", "admin"), 0);
        auto joined = pusher.join(1001);
        ASSERT_TRUE(joined && joined->header.Result == 0);
    }
    // Reads the pusher's frames while the clients run, until `done` holds.
    bool pusherSees(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
        return waitUntil([&] {
            while (auto f = pusher.readFrame(1ms)) received.push_back(*f);
            return done();
        }, timeout);
    }
    std::vector<Frame> receivedWithId(std::uint16_t id) const {
        std::vector<Frame> out;
        for (const Frame& f : received)
            if (f.header.CommandID == id) out.push_back(f);
        return out;
    }

    PageServer pages{{{"/welcome", page("Welcome")},
                      {"/tour1", page("Tour one")},
                      {"/tour2", page("Tour two")},
                      {"/clickme", page("Click", "<body onload=\"document.getElementById('n').click()\"><a id=\"n\" "
                                                 "href=\"/clicked\">next</a></body>")},
                      {"/clicked", page("Clicked")}}};
    ServerProcess server;
    RawClient pusher;
    std::vector<Frame> received;
};

TEST_F(BrowserEndToEnd, AnAttendeeFollowsPushedPagesAcknowledgesThemAndRefusesOtherSchemes) {
    ClientProcess student;
    startClient(student, "student1");
    EXPECT_EQ(pages.count("/welcome"), 1);
    joinPusher();
    for (const char* hostile : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,<b>x</b>"})
        ASSERT_TRUE(pusher.sendFrame(cmd::InetLinkOpen, linkPayload(hostile)));
    ASSERT_TRUE(pusher.sendFrame(cmd::InetLinkOpen, linkPayload(pages.url("/tour1"))));
    ASSERT_TRUE(pusherSees([&] { return !receivedWithId(cmd::ContentDone).empty(); })) << student.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return student.logContains(QString::fromStdString("web page loaded: " + pages.url("/tour1"))); }, 30s));
    EXPECT_EQ(pages.count("/tour1"), 1);
    EXPECT_EQ(student.count(QStringLiteral("address from 105 refused")), 3) << student.log().toStdString();

    ASSERT_TRUE(pusher.sendFrame(cmd::InetLinkOpen, linkPayload(pages.url("/tour2"))));
    ASSERT_TRUE(pusherSees([&] { return receivedWithId(cmd::ContentDone).size() == 2; }));
    // One acknowledgement per followed page, from the attendee to the pusher: the pusher's tick.
    for (const Frame& ack : receivedWithId(cmd::ContentDone)) {
        EXPECT_EQ(ack.header.UserID, 102u);
        MemoryInputStream in(ack.payload);
        EXPECT_EQ(VCTools::readInt(in), 105);
    }
    EXPECT_TRUE(waitUntil([&] { return pages.count("/tour2") == 1; }));
    // Nothing else was fetched: the refused addresses went nowhere.
    for (const std::string& path : pages.requests())
        EXPECT_TRUE(path == "/welcome" || path == "/tour1" || path == "/tour2" || path == "/favicon.ico") << path;
    // The attendee announced nothing itself.
    EXPECT_TRUE(receivedWithId(cmd::InetLinkOpen).empty());
}

TEST_F(BrowserEndToEnd, AModeratorsLinkClickIsAnnouncedOnce) {
    ClientProcess teacher;
    startClient(teacher, "teacher");
    joinPusher();
    ASSERT_TRUE(pusher.sendFrame(cmd::InetLinkOpen, linkPayload(pages.url("/clickme"))));
    ASSERT_TRUE(pusherSees([&] { return !receivedWithId(cmd::InetLinkOpen).empty(); })) << teacher.log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return pages.count("/clicked") == 1; }));
    // A round trip later, still one announcement, of the clicked page and not of the pushed one.
    ASSERT_TRUE(pusher.sendFrame(cmd::HostAccountType));
    ASSERT_TRUE(pusherSees([&] { return !receivedWithId(cmd::HostAccountType).empty(); }));
    const auto announced = receivedWithId(cmd::InetLinkOpen);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].header.UserID, 101u);
    MemoryInputStream in(announced[0].payload);
    TFileInfo link;
    link.readFromStream(in);
    EXPECT_EQ(link.FileName, pages.url("/clicked"));
    // The client's log reaches the test through a pipe, possibly after its announcement reached the
    // server: wait for the line, then check it came once.
    EXPECT_TRUE(waitUntil([&] { return teacher.count(QStringLiteral("webview clicked: ")) >= 1; }));
    EXPECT_EQ(teacher.count(QStringLiteral("webview clicked: ")), 1);
}

}  // namespace
}  // namespace veltrin::testing

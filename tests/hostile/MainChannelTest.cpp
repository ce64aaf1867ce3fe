// The main channel against a hostile server: one fresh real client per row, each row a kind of bad
// input a server (or anything between it and the client) can send. See HostileCase.h for what
// every row must hold.

#include "tests/hostile/HostileCase.h"

#include "wire/CommandIds.h"
#include "wire/FileInfo.h"
#include "wire/UserItem.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

// The sender id of every frame these cases build.
constexpr std::uint32_t kOther = HostileSession::kOtherUid;



// A text message record with the size word and the text bytes as given (UTF-16LE, whatever they
// hold), then the two-byte terminator and the reserved byte.
QByteArray rawTextRecord(std::uint16_t sizeWord, const QByteArray& text16) {
    // The fixed part is 18 bytes: sender, a zero int, room 1001, a zero short, the size word and a
    // zero int. The text comes next, then three zero bytes. For example, `rawTextRecord(12,
    // utf16("padded"))` is 18 + 12 + 3 = 33 bytes. The size word is written as given, so it can
    // disagree with the text.
    return le32(kOther) + le32(0) + le16(1001) + le16(0) + le16(sizeWord) + le32(0) + text16 + QByteArray(3, '\0');
}
// Copies the raw UTF-16 code units in host byte order, which is UTF-16LE on a little-endian host.
QByteArray utf16(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// One entry of the chat log answer: the name to show (string with int size), the frame the line
// came in and its record.
QByteArray chatLogEntry(std::uint32_t nameSize, const QByteArray& name, const QByteArray& record) {
    // The size word need not match `name.size()`, so an entry can claim a name longer than what
    // follows it.
    return le32(nameSize) + name + frame(cmd::TextMessage, kOther, record);
}

// The bytes are built by now: the case's measures start here.
void send(HostileSession& s, const QByteArray& bytes) {
    // Measuring restarts only after the bytes are built. An ASSERT failure here returns from
    // `send` only, and gtest still records it.
    s.startMeasuring();
    ASSERT_TRUE(s.peer().inject(selector::Main, bytes));
}

// Every command that expects a payload, with none (but the host's removal, which needs none to act).
QByteArray emptyPayloads() {
    // All the empty frames are joined into one injection, so the client meets them back to back.
    QByteArray all;
    for (const std::uint16_t id :
         {cmd::GetClientIDs, cmd::LoginNotify, cmd::LoginNotifyEx, cmd::LoadSharedDocs, cmd::LoadInternetLinks,
          cmd::ForceDocDownload, cmd::InetLinkOpen, cmd::AllowMic, cmd::DenyBoard, cmd::LoadPresentations,
          cmd::PingPacket, cmd::OnlineStatus, cmd::PollResult, cmd::JoinVirtualRoom, cmd::LoadServerBoards,
          cmd::GetActiveBoard, cmd::SetActiveBoard, cmd::ModeratorStatus, cmd::NeedRemotePorts,
          cmd::ClientStatusPack, cmd::Motion, cmd::SetCurrentView, cmd::GetUrl, cmd::MikesCount, cmd::SetChatStatus,
          cmd::TextMessage, cmd::TextMessageType1, cmd::LoadBreakoutRooms, cmd::ListUsersOfRoom,
          cmd::RoomChangeNotify, cmd::PlaceUserInRoom, cmd::SetNotesStatus, cmd::BreakoutRoomStatus,
          cmd::AppShareStart, cmd::AppShareFrame, cmd::AppShareControl, cmd::AppShareControlPacket,
          cmd::HostAccountType, cmd::TypingNotification, cmd::AccountAdditionalData, cmd::CreateXBoard,
          cmd::RemoveWhiteboard, cmd::PaintXObject, cmd::LoadSingleBoard, cmd::LaunchSlideX, cmd::ReorderObject,
          cmd::TextChatLog, cmd::RotateWhiteboard, cmd::Pointer})
        all += frame(id, kOther);
    return all;
}

// The first item's UID carries the count, and only `itemsSent` items follow. A count of 1000 with
// 2 items claims items the payload lacks. 0x20000001 times 8 overflows 32 bits to 8.
QByteArray userListWithCount(std::uint32_t count, int itemsSent) {
    TUserItem head;
    head.UID = static_cast<std::int32_t>(count);
    Bytes md;
    head.writeToMD(md);
    for (int i = 0; i < itemsSent; ++i) {
        TUserItem item;
        item.UID = 300 + i;
        item.FullName = "Counted " + std::to_string(i);
        item.writeToMD(md);
    }
    return frame(cmd::GetClientIDs, kOther, bytesOf(md));
}

// The records carry no count of their own; callers put the counts (true or not) in front. IDs run
// from 1 to n.
QByteArray fileInfos(int n) {
    Bytes md;
    for (int i = 0; i < n; ++i) {
        TFileInfo info;
        info.ID = i + 1;
        info.FileName = "hostile.pdf";
        info.writeToMD(md);
    }
    return bytesOf(md);
}

// Each row holds a name, the outcome it must have and the action that sends its bytes. Some rows
// add a check that runs after the action.
const HostileCase kMainCases[] = {
    // ---- sizes
    {"SizeZeroOnEveryCommandWithAPayload", Outcome::CarriesOn, [](HostileSession& s) { send(s, emptyPayloads()); }},
    {"SizeLargerThanTheRecordItCarries", Outcome::CarriesOn,
     [](HostileSession& s) {
         // A whole chat line with 4,000 bytes of zeros behind it inside the frame.
         const QByteArray record = rawTextRecord(12, utf16(QStringLiteral("padded")));
         // DataSize here is 33 + 4000 = 4033, and the frame really carries that many bytes, so the
         // framing stays sound.
         send(s, frameWithSize(cmd::TextMessage, kOther, std::uint32_t(record.size() + 4000), record + QByteArray(4000, '\0')));
     }},
    {"Size7FFFFFFFEndsTheConnection", Outcome::ConnectionLost,
     [](HostileSession& s) { send(s, frameWithSize(cmd::TextMessage, kOther, 0x7FFFFFFFu, QByteArray(64, 'x'))); }},
    {"SizeFFFFFFFFEndsTheConnection", Outcome::ConnectionLost,
     [](HostileSession& s) { send(s, frameWithSize(cmd::TextMessage, kOther, 0xFFFFFFFFu, QByteArray(64, 'x'))); }},
    {"SizeOnePastTheCeilingEndsTheConnection", Outcome::ConnectionLost,
     [](HostileSession& s) { send(s, frameWithSize(200, kOther, (64u << 20) + 1, QByteArray(64, 'x'))); }},
    {"SixtyMiBUnknownCommandIsSkipped", Outcome::CarriesOn,
     [](HostileSession& s) { send(s, frame(200, kOther, QByteArray(60 << 20, '\x5a'))); }},
    // ---- framing
    {"FramesSplitIntoSingleBytes", Outcome::CarriesOn,
     [](HostileSession& s) {
         // Dribbled one byte per millisecond. `send` is not used, so measuring starts at the
         // session's earlier mark.
         const QByteArray pieces = HostileSession::ping(6001) + HostileSession::chatLine(QStringLiteral("one byte at a time"));
         ASSERT_TRUE(s.peer().dribble(selector::Main, pieces, 1, 1));
     },
     [](HostileSession& s) -> std::string {
         // Exactly one answer: the byte-wise reassembly must not drop the ping or handle it twice.
         if (s.peer().sentCount(selector::Main, cmd::ContentDone, 6001) != 1) return "the dribbled ping was not answered once";
         if (!s.client().logContains(QStringLiteral("one byte at a time"))) return "the dribbled chat line is missing";
         return {};
     }},
    {"FramesBatchedByHundreds", Outcome::CarriesOn,
     [](HostileSession& s) {
         QByteArray batch;
         // All 300 pings share marker 6100, so their answers add up to one count. Together with
         // the chat lines the batch holds 600 frames.
         for (int i = 0; i < 300; ++i) batch += HostileSession::ping(6100) + HostileSession::chatLine(QStringLiteral("batched %1").arg(i));
         send(s, batch);
     },
     [](HostileSession& s) -> std::string {
         if (!waitUntil([&] { return s.peer().sentCount(selector::Main, cmd::ContentDone, 6100) == 300; }, 20s))
             return "not every batched ping was answered";
         if (!waitUntil([&] { return s.client().logContains(QStringLiteral(": batched 299")); }, 20s))
             return "the last batched chat line is missing";
         return {};
     }},
    // ---- strings
    {"TextSizePastThePayload", Outcome::CarriesOn,
     [](HostileSession& s) { send(s, frame(cmd::TextMessage, kOther, rawTextRecord(0xFFFF, utf16(QStringLiteral("short"))).left(40))); }},
    {"OddUtf16Size", Outcome::CarriesOn,
     [](HostileSession& s) { send(s, frame(cmd::TextMessage, kOther, rawTextRecord(7, utf16(QStringLiteral("odd"))).left(30))); }},
    {"LoneSurrogatesAndNul", Outcome::CarriesOn,
     [](HostileSession& s) {
         // Little-endian 0xD800, "a", then 0xDC00: a high and a low surrogate, each with no
         // partner.
         const QByteArray lone = QByteArray("\x00\xD8", 2) + utf16(QStringLiteral("a")) + QByteArray("\x00\xDC", 2);
         // A NUL code unit sits inside the text, between two ordinary words.
         const QByteArray nul = utf16(QStringLiteral("before")) + QByteArray(2, '\0') + utf16(QStringLiteral("after"));
         // Each size word is the text's byte length plus 2.
         send(s, frame(cmd::TextMessage, kOther, rawTextRecord(std::uint16_t(lone.size() + 2), lone)) +
                     frame(cmd::TextMessage, kOther, rawTextRecord(std::uint16_t(nul.size() + 2), nul)));
     }},
    {"ChatLogNameSizesPastThePayload", Outcome::CarriesOn,
     [](HostileSession& s) {
         const QByteArray record = rawTextRecord(8, utf16(QStringLiteral("log")));
         // Each name size runs past the frame: the two largest int values, and 200 against only a
         // few bytes left behind the name.
         send(s, frame(cmd::TextChatLog, kOther, chatLogEntry(0x7FFFFFFFu, "name", record)) +
                     frame(cmd::TextChatLog, kOther, chatLogEntry(0xFFFFFFFFu, "name", record)) +
                     frame(cmd::TextChatLog, kOther, chatLogEntry(200, "name", record)));
     }},
    {"ChatLogWithMegabyteNames", Outcome::CarriesOn,
     [](HostileSession& s) {
         QByteArray entries;
         for (int i = 0; i < 8; ++i) {
             // Eight names, each 1 MiB of one letter from 'a' to 'h', with sizes that match. The
             // frame carries over 8 MiB of names.
             const QByteArray name(1 << 20, char('a' + i));
             entries += chatLogEntry(std::uint32_t(name.size()), name,
                                     rawTextRecord(12, utf16(QStringLiteral("big %1").arg(i))));
         }
         send(s, frame(cmd::TextChatLog, kOther, entries));
     }},
    {"LongestChatLine", Outcome::CarriesOn,
     [](HostileSession& s) {
         // The size word's largest value; the text is an odd number of bytes long.
         send(s, frame(cmd::TextMessage, kOther, rawTextRecord(0xFFFF, QByteArray(0xFFFF - 2, 'w'))));
     }},
    // ---- counts
    {"ParticipantCountThatWrapsWhenMultiplied", Outcome::CarriesOn,
     [](HostileSession& s) { send(s, userListWithCount(0x20000001u, 1)); }},
    {"ParticipantCountPastThePayload", Outcome::CarriesOn, [](HostileSession& s) { send(s, userListWithCount(1000, 2)); }},
    {"LibraryCountsThatWrapOrRunPastThePayload", Outcome::CarriesOn,
     [](HostileSession& s) {
         // LoadInternetLinks starts with its count. LoadPresentations has a zero int before its
         // count. Each count is either 0x20000001, 0xFFFFFFFF, or 5000 while only one or two
         // records follow.
         send(s, frame(cmd::LoadInternetLinks, kOther, le32(0x20000001u) + fileInfos(1)) +
                     frame(cmd::LoadInternetLinks, kOther, le32(0xFFFFFFFFu) + fileInfos(1)) +
                     frame(cmd::LoadPresentations, kOther, le32(0) + le32(0x20000001u) + fileInfos(2)) +
                     frame(cmd::LoadPresentations, kOther, le32(0) + le32(5000) + fileInfos(1)));
     }},
    {"StatusPacksNotAMultipleOfTheirSize", Outcome::CarriesOn,
     [](HostileSession& s) { send(s, frame(cmd::ClientStatusPack, kOther, QByteArray(16, '\x01') + QByteArray(29, '\xff'))); }},
    // ---- a flood
    {"ChatFlood", Outcome::CarriesOn,
     [](HostileSession& s) {
         QByteArray flood;
         // Each line is 2000 characters, so 4000 bytes of UTF-16. With 2000 lines that is about 8
         // MB of chat in one injection.
         const QString line = QString(2000, QLatin1Char('f'));
         for (int i = 0; i < 2000; ++i) flood += HostileSession::chatLine(line);
         send(s, flood);
     }},
};

// An empty parameterized fixture; each row of `kMainCases` becomes one test.
class MainChannel : public ::testing::TestWithParam<HostileCase> {};

// Runs the row against the main channel with a fresh session.
TEST_P(MainChannel, Case) { runHostileCase(GetParam(), Channel::Main); }

// `caseName` gives each instance its row's name.
INSTANTIATE_TEST_SUITE_P(Hostile, MainChannel, ::testing::ValuesIn(kMainCases), caseName);

}  // namespace
}  // namespace veltrin::testing

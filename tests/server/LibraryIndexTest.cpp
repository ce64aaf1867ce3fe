// The rooms' libraries kept in the library folder's index: what a restarted server lists and
// serves, and what it makes of an index that does not read back.

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "RawClient.h"
#include "ServerProcess.h"
#include "library/FileDownloader.h"
#include "library/FileUploader.h"
#include "server/features/LibraryIndex.h"
#include "tests/library/TempFolder.h"
#include "wire/CommandIds.h"
#include "wire/VCTools.h"

namespace veltrin::server {
namespace {

namespace fs = std::filesystem;
using veltrin::test::readAll;
using veltrin::test::TempFolder;

// Builds a document record with fixed fields; only the ID, the name and Comment1, which takes the
// folder argument, vary between calls.
TFileInfo1 entry(std::int32_t id, const std::string& name, const std::string& folder = "c") {
    TFileInfo1 f;
    f.ID = id;
    f.FileName = name;
    f.OriginalName = name;
    f.FileSize = 1234;
    f.FileType = ".pdf";
    f.Comment1 = folder;
    f.UploadUser = "Terry Teacher";
    f.UploadDateTime = 46000.25;
    f.CustomData = 3;
    f.RoomId = 1001;
    f.GroupName = "week 1";
    return f;
}

// Every ID used here (1, 2, 3, 4 and 8) is below nextId 9, which the decoder checks. Room 1001's
// files sit under root; room 7's file lies outside it and must come back with its absolute path.
LibraryIndex sampleIndex(const fs::path& root) {
    LibraryIndex index;
    index.nextId = 9;
    RoomLibrary& room = index.rooms[1001];
    room.contentBase = 0;
    room.documents.push_back({entry(1, "notes.pdf"), root / "room-1001" / "file-1.bin"});
    TFileInfo link;
    link.ID = 2;
    link.FileName = "http://a.example/";
    link.FileType = "WWW";
    room.links.push_back(link);
    room.presentations.push_back({entry(3, "lesson.pdf", "Pres_1"), root / "room-1001" / "file-2.bin"});
    // Slides are keyed by the pair of folder and file name.
    room.slides[{"Pres_1", "Slide_1.jpg"}] = {entry(4, "Slide_1.jpg", "Pres_1"), root / "room-1001" / "file-3.bin"};
    // A file the rooms file named, outside the folder.
    index.rooms[7].documents.push_back({entry(8, "given.txt"), "/srv/content/given.txt"});
    return index;
}

Bytes withCrc(Bytes body) {
    // zlib's CRC-32 of the body, appended low byte first: a CRC of 0x11223344 adds the bytes 44 33
    // 22 11.
    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), body.data(), static_cast<uInt>(body.size())));
    for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<std::uint8_t>(crc >> shift));
    return body;
}

// The body of an index (no checksum) with one room of the given counts and nothing after them.
Bytes roomHead(std::int32_t nextId, std::int32_t rooms, std::initializer_list<std::int32_t> counts) {
    const std::string magic = "VCLIDX1\n";
    Bytes b(magic.begin(), magic.end());
    VCTools::writeIntMD(b, nextId);
    // After the magic come nextId, the room count, the first room's id and one more integer; the
    // counts follow, with documents first and links second, as the cases below use them.
    VCTools::writeIntMD(b, rooms);
    VCTools::writeIntMD(b, 1001);
    VCTools::writeIntMD(b, -1);
    for (std::int32_t c : counts) VCTools::writeIntMD(b, c);
    return b;
}

TEST(LibraryIndex, ReadsBackWhatItWrote) {
    const fs::path root = "/var/lib/classroom";
    const LibraryIndex index = sampleIndex(root);
    const Bytes bytes = encodeLibraryIndex(index, root);
    // Files in the folder are kept by their place in it, so the folder may move.
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("room-1001/file-1.bin"), std::string::npos);
    EXPECT_EQ(text.find("/var/lib/classroom"), std::string::npos);

    // Decoding against another root joins the stored relative paths onto that root.
    const auto moved = decodeLibraryIndex(bytes, "/elsewhere");
    ASSERT_TRUE(std::holds_alternative<LibraryIndex>(moved)) << std::get<std::string>(moved);
    const LibraryIndex& back = std::get<LibraryIndex>(moved);
    EXPECT_EQ(back.nextId, 9);
    ASSERT_EQ(back.rooms.size(), 2u);
    const RoomLibrary& room = back.rooms.at(1001);
    EXPECT_EQ(room.contentBase, 0);
    ASSERT_EQ(room.documents.size(), 1u);
    EXPECT_EQ(room.documents[0].info, index.rooms.at(1001).documents[0].info);
    EXPECT_EQ(room.documents[0].path, fs::path("/elsewhere/room-1001/file-1.bin"));
    EXPECT_EQ(room.links, index.rooms.at(1001).links);
    ASSERT_EQ(room.presentations.size(), 1u);
    EXPECT_EQ(room.presentations[0].info, index.rooms.at(1001).presentations[0].info);
    ASSERT_NE(room.slide("Pres_1", "Slide_1.jpg"), nullptr);
    EXPECT_EQ(room.slide("Pres_1", "Slide_1.jpg")->path, fs::path("/elsewhere/room-1001/file-3.bin"));
    // sampleIndex sets no contentBase for room 7, and the room comes back with -1; its file
    // outside the root keeps its absolute path.
    EXPECT_EQ(back.rooms.at(7).contentBase, -1);
    EXPECT_EQ(back.rooms.at(7).documents[0].path, fs::path("/srv/content/given.txt"));

    // An index with no rooms round-trips to an empty map.
    const auto empty = decodeLibraryIndex(encodeLibraryIndex(LibraryIndex{}, root), root);
    ASSERT_TRUE(std::holds_alternative<LibraryIndex>(empty));
    EXPECT_TRUE(std::get<LibraryIndex>(empty).rooms.empty());
}

TEST(LibraryIndex, ADamagedIndexIsRefusedWithItsReason) {
    const fs::path root = "/lib";
    const Bytes good = encodeLibraryIndex(sampleIndex(root), root);
    Bytes flipped = good;
    // Flips one bit in the middle, so the stored checksum no longer matches.
    flipped[good.size() / 2] ^= 0x40;
    // One document record whose path climbs out of the folder through two .. steps.
    Bytes outside = roomHead(9, 1, {1, 0, 0, 0});
    entry(1, "x").writeToMD(outside);
    VCTools::writeStringIntSizeMD(outside, "room-1001/../../etc/shadow");
    Bytes trailing = good;
    // Drops the old checksum and adds one zero byte; withCrc below gives it a fresh checksum, so
    // only the extra byte is wrong.
    trailing.resize(good.size() - 4);
    trailing.push_back(0);
    // nextId 1, while the document's ID is 5.
    Bytes lowNextId = roomHead(1, 1, {1, 0, 0, 0});
    entry(5, "x").writeToMD(lowNextId);
    VCTools::writeStringIntSizeMD(lowNextId, "room-1001/file-1.bin");
    Bytes noPath = roomHead(9, 1, {1, 0, 0, 0});
    entry(1, "x").writeToMD(noPath);
    // A path string of length zero.
    VCTools::writeIntMD(noPath, 0);

    // Each case must be refused with an error text that contains the given reason. Apart from the
    // empty, cut-short and altered inputs, every case carries a correct checksum, so the parse
    // itself must catch it.
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    } const cases[] = {
        {"empty", {}, "not a library index"},
        {"another file", withCrc(Bytes(64, 'x')), "not a library index"},
        {"cut short", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 100)), "checksum"},
        {"an altered byte", flipped, "checksum"},
        {"counts past the end", withCrc(roomHead(9, 1, {1000000, 0, 0, 0})), "more than the file holds"},
        {"a room count past the end", withCrc(roomHead(9, 70000, {0, 0, 0, 0})), "more than the file holds"},
        {"a negative count", withCrc(roomHead(9, 1, {0, -1, 0, 0})), "negative number of links"},
        {"a path out of the folder", withCrc(outside), "outside the folder"},
        {"a document with no file", withCrc(noPath), "names no file"},
        {"bytes after the last room", withCrc(trailing), "bytes follow"},
        {"an ID not below the next ID", withCrc(lowNextId), "next ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeLibraryIndex(c.bytes, root);
        ASSERT_TRUE(std::holds_alternative<std::string>(decoded));
        EXPECT_NE(std::get<std::string>(decoded).find(c.reason), std::string::npos) << std::get<std::string>(decoded);
    }
}

// The server binary with a library folder of its own, restarted: what was uploaded, added and
// deleted before is listed the same way after, served byte for byte, and new entries get new IDs.
class LibraryRestart : public ::testing::Test {
protected:
    // Each start points the server binary at the fixture's folder, so a second start in the same
    // test reads what the first one left.
    std::unique_ptr<testkit::ServerProcess> startServer() {
        testkit::ServerProcess::Options options;
        options.extraArgs = {"--library", folder.str()};
        auto server = std::make_unique<testkit::ServerProcess>(options);
        EXPECT_TRUE(server->start()) << server->error();
        return server;
    }
    std::unique_ptr<testkit::RawClient> join(const testkit::ServerProcess& server, const std::string& user) {
        auto c = std::make_unique<testkit::RawClient>();
        EXPECT_EQ(c->open("127.0.0.1", server.port(), user, user), 0);
        auto answer = c->join(1001);
        EXPECT_TRUE(answer && answer->header.Result == 0);
        return c;
    }
    int upload(const testkit::ServerProcess& server, const fs::path& file) {
        FileUploader uploader("127.0.0.1", server.port());
        // Uploads into room 1001; the tests expect 0 on success.
        return uploader.UploadFile(file.string(), file.filename().string(), "", 1001, 0, 0, 101, "Terry Teacher", true);
    }
    // The answer opens with a record whose ID field holds the number of records that follow.
    std::vector<TFileInfo> documents(testkit::RawClient& c) {
        EXPECT_TRUE(c.sendFrame(cmd::LoadSharedDocs));
        auto f = c.waitFor(cmd::LoadSharedDocs);
        std::vector<TFileInfo> out;
        if (!f) return out;
        MemoryInputStream in{std::span<const std::uint8_t>(f->payload)};
        TFileInfo head;
        head.readFromStream(in);
        for (std::int32_t i = 0; i < head.ID; ++i) out.emplace_back().readFromStream(in);
        return out;
    }
    // Here the count is a plain integer ahead of the records.
    std::vector<TFileInfo> links(testkit::RawClient& c) {
        EXPECT_TRUE(c.sendFrame(cmd::LoadInternetLinks));
        auto f = c.waitFor(cmd::LoadInternetLinks);
        std::vector<TFileInfo> out;
        if (!f) return out;
        MemoryInputStream in{std::span<const std::uint8_t>(f->payload)};
        const std::int32_t n = VCTools::readInt(in);
        for (std::int32_t i = 0; i < n; ++i) out.emplace_back().readFromStream(in);
        return out;
    }

    // folder is the server's library; local holds the files handed to the uploader.
    TempFolder folder;
    TempFolder local;
};

TEST_F(LibraryRestart, UploadsLinksAndDeletionsOutliveTheServer) {
    std::string content(200000, '\0');
    // i*13+1 repeats only every 256 bytes rather than being constant, so a misplaced chunk shows
    // up in the comparison.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + 1);
    std::vector<TFileInfo> before;
    {
        // The first server lives only inside this block.
        auto server = startServer();
        ASSERT_TRUE(server->running());
        auto teacher = join(*server, "teacher");  // uploads come from users in the room
        ASSERT_EQ(upload(*server, local.write("notes.pdf", content)), 0);
        ASSERT_EQ(upload(*server, local.write("gone.txt", "to be deleted")), 0);
        TFileInfo link;
        link.FileName = "http://a.example/";
        link.FileType = "WWW";
        Bytes payload;
        link.writeToMD(payload);
        ASSERT_TRUE(teacher->sendFrame(cmd::UploadInternetLink, payload));
        ASSERT_EQ(links(*teacher).size(), 1u);
        before = documents(*teacher);
        ASSERT_EQ(before.size(), 2u);
        Bytes victim;
        // The second listed document, gone.txt, is deleted by sending its own record back.
        before[1].writeToMD(victim);
        ASSERT_TRUE(teacher->sendFrame(cmd::DeleteResourceType0, victim));
        auto deleted = teacher->waitFor(cmd::DeleteResourceType0);
        ASSERT_TRUE(deleted && deleted->header.Result == 0);
        before.pop_back();
        // A clean quit with exit code 0 before the restart.
        EXPECT_EQ(server->control("quit"), "ok quit");
        EXPECT_EQ(server->waitExit(std::chrono::seconds(10)), 0);
    }

    auto server = startServer();
    ASSERT_TRUE(server->running());
    auto teacher = join(*server, "teacher");
    auto student = join(*server, "student1");
    // The restarted server lists exactly the documents left before, and keeps the link.
    EXPECT_EQ(documents(*student), before);
    const auto kept = links(*student);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].FileName, "http://a.example/");

    TempFolder downloads;
    std::string saved;
    FileDownloader downloader("127.0.0.1", server->port());
    ASSERT_EQ(downloader.DownloadFile("notes.pdf", downloads.str(), 102, 1001, &saved), 0);
    EXPECT_EQ(readAll(saved), content);
    FileDownloader deleted("127.0.0.1", server->port());
    // The deleted file is no longer served; the downloader returns 1.
    EXPECT_EQ(deleted.DownloadFile("gone.txt", downloads.str(), 102, 1001), 1);

    // IDs given out before are not given again.
    ASSERT_EQ(upload(*server, local.write("more.txt", "more")), 0);
    const auto now = documents(*student);
    ASSERT_EQ(now.size(), 2u);
    // The new upload's ID is above both the link's and the earlier document's, so IDs are not
    // reused after the restart.
    EXPECT_GT(now[1].ID, kept[0].ID);
    EXPECT_GT(now[1].ID, before[0].ID);
}

TEST_F(LibraryRestart, ADamagedIndexStopsTheStartAndIsLeftAlone) {
    {
        auto server = startServer();
        auto teacher = join(*server, "teacher");
        ASSERT_EQ(upload(*server, local.write("notes.pdf", "notes")), 0);
    }
    // The index the first server wrote is cut by 50 bytes, which breaks its checksum.
    const fs::path index = folder.path() / kLibraryIndexName;
    std::string bytes = readAll(index);
    ASSERT_GT(bytes.size(), 100u);
    bytes.resize(bytes.size() - 50);
    std::ofstream(index, std::ios::binary | std::ios::trunc) << bytes;

    testkit::ServerProcess::Options options;
    options.extraArgs = {"--library", folder.str()};
    testkit::ServerProcess server(options);
    // The start fails with exit code 2 and names the damaged file, and the file is left exactly as
    // it was cut.
    EXPECT_FALSE(server.start());
    EXPECT_EQ(server.waitExit(std::chrono::seconds(10)), 2);
    EXPECT_TRUE(server.waitForStderr("library index " + index.string() + ": damaged"));
    EXPECT_EQ(readAll(index), bytes);
}

}  // namespace
}  // namespace veltrin::server

/*
 * Checks how names from the wire become local file names and how partial downloads are saved.
 * Names are reduced to one path component, with nothing usable becoming "download", and long names
 * are cut to at most 255 bytes on character boundaries. Saving never replaces an existing file or
 * writes through a link, and takes a numbered name instead. A download dropped before commit
 * leaves the folder empty.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "library/DownloadNames.h"
#include "tests/library/TempFolder.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Besides the exact result, each row must give at most 255 bytes and no '/'. For example, 300 'n'
// plus ".pdf" is 304 bytes, cut to 251 + 4 = 255.
TEST(DownloadNames, ReducesHostileNamesToOneSafeComponent) {
    // Built with an explicit length so the embedded NUL stays in the 7-byte name.
    const std::string nul("a\0b.txt", 7);
    const std::string longName = std::string(300, 'n') + ".pdf";
    struct Case {
        std::string wire;
        std::string expected;
    } cases[] = {
        {"../../.config/autostart/x.desktop", "x.desktop"},
        {"/abs/x", "x"},
        {"a\\b", "b"},
        {"folder\\..\\evil.sh", "evil.sh"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"dir/", "download"},
        {"dir/..", "download"},
        {nul, "ab.txt"},
        {"tab\there\nnew\x7f.doc", "tabherenew.doc"},
        {"\x01\x02", "download"},
        {"report.pdf", "report.pdf"},
        {".hidden", ".hidden"},
        {longName, std::string(251, 'n') + ".pdf"},
        // A long run of stray UTF-8 continuation bytes after a dot: the cut must not leave ".".
        {".," + std::string(300, '\x99'), "download"},
        {"." + std::string(300, '\x99'), "download"},
    };
    for (const auto& c : cases) {
        const std::string got = reduceDownloadName(c.wire);
        EXPECT_EQ(got, c.expected) << "for " << c.wire;
        EXPECT_LE(got.size(), 255u);
        EXPECT_EQ(got.find('/'), std::string::npos);
    }
}

TEST(DownloadNames, CutsLongNamesOnCharacterBoundaries) {
    std::string name;
    // 404 bytes in all. The stem can only be cut on a character boundary if its length stays even.
    for (int i = 0; i < 200; ++i) name += "\xC3\xA9";  // 400 bytes of "é"
    const std::string got = reduceDownloadName(name + ".txt");
    EXPECT_LE(got.size(), 255u);
    EXPECT_EQ(got.substr(got.size() - 4), ".txt");
    // The stem is whole two-byte characters.
    EXPECT_EQ((got.size() - 4) % 2, 0u);

    EXPECT_EQ(numberedName("a.pdf", 1), "a (1).pdf");
    EXPECT_EQ(numberedName("noext", 12), "noext (12)");
    // The " (3)" suffix must push stem bytes out, not push the name past 255 bytes.
    EXPECT_EQ(numberedName(std::string(255, 'x'), 3).size(), 255u);
}

TEST(DownloadNames, NeverReplacesOrFollowsWhatIsThere) {
    TempFolder folder;
    const auto existing = folder.write("lesson.pdf", "mine");
    TempFolder elsewhere;
    const auto target = elsewhere.write("secret.txt", "keep");
    // link.txt in the download folder points at a file in another folder.
    fs::create_symlink(target, folder.path() / "link.txt");

    // Commit yields the final path, or nothing on failure.
    auto save = [&](const std::string& name, const std::string& content) {
        PartialDownload d;
        EXPECT_TRUE(d.create(folder.str(), name));
        EXPECT_TRUE(d.write(content.data(), content.size()));
        return d.commit();
    };
    const auto first = save("lesson.pdf", "new");
    ASSERT_TRUE(first);
    EXPECT_EQ(fs::path(*first).filename(), "lesson (1).pdf");
    const auto second = save("lesson.pdf", "newer");
    ASSERT_TRUE(second);
    EXPECT_EQ(fs::path(*second).filename(), "lesson (2).pdf");
    EXPECT_EQ(test::readAll(existing), "mine");
    EXPECT_EQ(test::readAll(*second), "newer");

    const auto viaLink = save("link.txt", "planted");
    ASSERT_TRUE(viaLink);
    EXPECT_EQ(fs::path(*viaLink).filename(), "link (1).txt");
    // Saving under the link's name gets a numbered name, and the linked file keeps its content.
    EXPECT_EQ(test::readAll(target), "keep");

    struct stat st {};
    ASSERT_EQ(::stat(first->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(DownloadNames, AnAbandonedDownloadLeavesNothing) {
    TempFolder folder;
    {
        PartialDownload d;
        ASSERT_TRUE(d.create(folder.str(), "half.bin"));
        ASSERT_TRUE(d.write("abc", 3));
    }
    EXPECT_TRUE(fs::is_empty(folder.path()));
    PartialDownload missing;
    // Creating in a folder that does not exist fails and leaves error text.
    EXPECT_FALSE(missing.create(folder.str() + "/no/such/folder", "x"));
    EXPECT_FALSE(missing.errorText().empty());
}

}  // namespace
}  // namespace veltrin

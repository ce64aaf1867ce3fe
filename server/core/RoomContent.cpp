/*
 * Loads a room's starting content from two kinds of files. A board-set file is a sequence of
 * binary board streams read with BoardStream; each board is checked and the boards come out sorted
 * by index. A library list is text split by splitConfigLine; its document, link, presentation and
 * slide lines become RoomContent records. After the last line, the presentations and slides are
 * checked against each other. Every loader answers the first problem it meets as text, and an
 * empty string when the file is good.
 */
#include "server/core/RoomContent.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "server/core/Config.h"
#include "wire/VCTools.h"

namespace veltrin::server {

namespace fs = std::filesystem;

namespace {

// The same bound the board commands keep: no screen or slide comes near it.
constexpr std::int32_t kMaxBoardSide = 16384;
// Objects per board: far beyond any drawing, low enough that a damaged count is caught.
constexpr std::int32_t kMaxObjectsPerBoard = 100000;
// Slide pictures the server will put on a board (the board command has to carry them).
constexpr std::uintmax_t kMaxSlideBytes = 12u << 20;
// Upper bound for both a presentation's pages= and a slide's page=.
constexpr std::int32_t kMaxPages = 10000;

std::string readAll(const std::string& path, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = "cannot read " + path;
        return {};
    }
    // The size is checked before reading, so a file over kMaxContentFileBytes is refused without
    // being loaded.
    const auto size = fs::file_size(path, ec);
    if (ec || size > kMaxContentFileBytes) {
        error = path + " is too big";
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A read failure other than end-of-file sets the error but still returns the text read so far;
    // both callers test the error first.
    if (!in && !in.eof()) error = "cannot read " + path;
    return text.str();
}

std::string boardProblem(const ContentBoard& board) {
    const TBoardStreamHead& h = board.head;
    if (h.Index <= 0) return "has index " + std::to_string(h.Index);
    if (h.OriginalW <= 0 || h.OriginalH <= 0 || h.OriginalW > kMaxBoardSide || h.OriginalH > kMaxBoardSide)
        return "has an impossible size " + std::to_string(h.OriginalW) + "x" + std::to_string(h.OriginalH);
    if (!h.BoardLoaded) return "is marked as not loaded";
    if (h.HasBgImage && h.Image.empty()) return "announces a background image without its bytes";
    // An object is identified by its (UserId, LocalIndex) pair, so two objects 7/3 on one board
    // give "holds object 7/3 twice".
    std::set<std::pair<std::int32_t, std::int32_t>> ids;
    for (const auto& o : board.objects) {
        if (o.Header.BoardIndex != h.Index)
            return "holds an object of board " + std::to_string(o.Header.BoardIndex);
        if (o.Header.UpdateType != TPaintObjectHeader::kNewObject)
            return "holds an object update instead of an object";
        if (o.Body.empty()) return "holds an object without a body";
        if (!ids.insert({o.Header.UserId, o.Header.LocalIndex}).second)
            return "holds object " + std::to_string(o.Header.UserId) + "/" +
                   std::to_string(o.Header.LocalIndex) + " twice";
    }
    return {};
}

}  // namespace

std::string loadBoardSetFile(const std::string& path, std::vector<ContentBoard>& boards) {
    std::string error;
    const std::string text = readAll(path, error);
    if (!error.empty()) return error;
    // An empty file is refused rather than yielding a set with no boards.
    if (text.empty()) return path + ": no boards";
    const Bytes bytes(text.begin(), text.end());
    MemoryInputStream in{std::span<const std::uint8_t>(bytes)};
    // readHead and readObject advance this count, and the loop reads boards until every byte of
    // the file is used.
    std::size_t consumed = 0;
    // Keyed by board index, so duplicates are caught and the result comes out in ascending order:
    // a file holding boards 3 then 1 yields [1, 3].
    std::map<std::int32_t, ContentBoard> byIndex;
    for (int n = 1; consumed < bytes.size(); ++n) {
        const std::string which = path + ": board " + std::to_string(n);
        ContentBoard board;
        BoardStreamStatus status = BoardStream::readHead(in, board.head, consumed);
        // The announced count is checked before any object is read, so a damaged count cannot
        // drive a huge loop.
        if (status == BoardStreamStatus::Complete &&
            (board.head.ObjectCount < 0 || board.head.ObjectCount > kMaxObjectsPerBoard)) {
            return which + " announces " + std::to_string(board.head.ObjectCount) + " objects";
        }
        // Reading stops at the first object that is not Complete, and that status is reported just
        // below.
        for (std::int32_t i = 0; status == BoardStreamStatus::Complete && i < board.head.ObjectCount; ++i) {
            TBoardStreamObject object;
            status = BoardStream::readObject(in, object, consumed);
            if (status == BoardStreamStatus::Complete) board.objects.push_back(std::move(object));
        }
        if (status == BoardStreamStatus::Truncated) return which + " is cut short";
        if (status == BoardStreamStatus::Invalid)
            return which + " claims a block bigger than any board holds";
        if (auto problem = boardProblem(board); !problem.empty()) return which + " " + problem;
        const std::int32_t index = board.head.Index;
        if (!byIndex.emplace(index, std::move(board)).second)
            return which + " has index " + std::to_string(index) + " again";
    }
    // The caller's vector is replaced only after the whole file passed, so on any error it keeps
    // what it held.
    boards.clear();
    for (auto& [index, board] : byIndex) boards.push_back(std::move(board));
    return {};
}

namespace {

// One entry of a library list: positional words, then key=value options.
class LibraryLine {
public:
    // words[0] is the entry kind and is skipped. Bare words count as positional only until the
    // first key=value; a bare word after that is an error. A word starting with '=' counts as
    // positional, and a repeated key keeps its last value.
    LibraryLine(const std::vector<std::string>& words, const fs::path& folder) : folder_(folder) {
        for (std::size_t i = 1; i < words.size(); ++i) {
            const auto eq = words[i].find('=');
            if (eq != std::string::npos && eq > 0) {
                options_[words[i].substr(0, eq)] = words[i].substr(eq + 1);
            } else if (options_.empty()) {
                positional_.push_back(words[i]);
            } else {
                error_ = "expected key=value, got '" + words[i] + "'";
            }
        }
    }

    const std::string& error() const { return error_; }
    std::size_t count() const { return positional_.size(); }
    const std::string& word(std::size_t i) const { return positional_[i]; }

    // Options are removed as they are taken, so whatever remains afterwards is reported by
    // leftover().
    std::string take(const std::string& key, const std::string& fallback = {}) {
        auto it = options_.find(key);
        if (it == options_.end()) return fallback;
        std::string value = std::move(it->second);
        options_.erase(it);
        return value;
    }
    bool takeInt(const std::string& key, std::int32_t& out) {
        auto it = options_.find(key);
        // A missing key leaves out unchanged and succeeds, so the caller's default stands. A value
        // that is not wholly an int32 fails: "12x" stops after 2 characters and is refused.
        if (it == options_.end()) return true;
        const std::string value = take(key);
        try {
            std::size_t used = 0;
            const long v = std::stol(value, &used);
            if (used != value.size() || v < std::numeric_limits<std::int32_t>::min() ||
                v > std::numeric_limits<std::int32_t>::max())
                return false;
            out = static_cast<std::int32_t>(v);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    std::string leftover() const {
        // Reports only the alphabetically first unused key, as the map orders them.
        return options_.empty() ? std::string() : "unknown option '" + options_.begin()->first + "'";
    }

    // A regular file of the list's folder (or an absolute path), at most `limit` bytes.
    std::string file(const std::string& name, std::uintmax_t limit, std::string& path,
                     std::int32_t& size) const {
        // Relative names are resolved against the list's folder.
        const fs::path p = fs::path(name).is_absolute() ? fs::path(name) : folder_ / name;
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) return "no such file '" + name + "'";
        const auto bytes = fs::file_size(p, ec);
        if (ec || bytes > limit) return "file '" + name + "' is too big";
        path = p.string();
        size = static_cast<std::int32_t>(bytes);
        return {};
    }

private:
    fs::path folder_;
    std::vector<std::string> positional_;
    std::map<std::string, std::string> options_;
    std::string error_;
};

std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    // Keeps the dot and only the last suffix: "a.tar.gz" gives ".gz", and a name without a dot
    // gives an empty type.
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Texts of a record's fixed fields beyond their size would be cut on the wire: refused instead.
bool fits(const std::string& text, std::size_t fixed) {
    // Strictly shorter than the field: with 200, a 199-character text fits and a 200-character one
    // is refused.
    return text.size() < fixed;
}

class LibraryParser {
public:
    LibraryParser(RoomContent& content, fs::path folder, double now)
        : content_(content), folder_(std::move(folder)), now_(now) {}

    std::string parse(const std::vector<std::string>& words) {
        // Counted before parsing, so IDs follow the order of non-blank entries: the third entry
        // line gets ID 3.
        ++entry_;
        LibraryLine line(words, folder_);
        if (!line.error().empty()) return line.error();
        const std::string& kind = words[0];
        std::string e;
        if (kind == "document") {
            e = document(line);
        } else if (kind == "link") {
            e = link(line);
        } else if (kind == "presentation") {
            e = presentation(line);
        } else if (kind == "slide") {
            e = slide(line);
        } else {
            return "unknown entry '" + kind + "'";
        }
        // Unused options are only reported once the entry itself is valid. For document a.pdf
        // "Notes" color=red, the entry parses and then fails with "unknown option 'color'".
        if (e.empty()) e = line.leftover();
        return e;
    }

    // Every presentation's pages are there, and every slide belongs to a presentation.
    std::string finish() const {
        for (const auto& p : content_.presentations) {
            // For a presentation, CustomData holds its page count: pages=3 in folder "Intro" needs
            // Slide_1.jpg to Slide_3.jpg with Comment1 "Intro".
            for (std::int32_t page = 1; page <= p.info.CustomData; ++page) {
                const std::string name = "Slide_" + std::to_string(page) + ".jpg";
                const bool found =
                    std::any_of(content_.slides.begin(), content_.slides.end(), [&](const ContentFile& s) {
                        return s.info.Comment1 == p.info.Comment1 && s.info.FileName == name;
                    });
                if (!found) return "presentation '" + p.info.Comment1 + "' lacks its " + name;
            }
        }
        // This check runs after all lines are read, so slide lines may come before their
        // presentation line.
        for (const auto& s : content_.slides) {
            const bool owned =
                std::any_of(content_.presentations.begin(), content_.presentations.end(),
                            [&](const ContentFile& p) { return p.info.Comment1 == s.info.Comment1; });
            if (!owned)
                return "slide " + s.info.FileName + " of '" + s.info.Comment1 + "' has no presentation";
        }
        return {};
    }

private:
    ContentFile fileEntry(LibraryLine& line, const std::string& name) {
        ContentFile f;
        // name= overrides the shown name, which by default is the last path component of FILE. The
        // file type comes from the shown name, not from the file on disk.
        f.info.FileName = line.take("name", fs::path(name).filename().string());
        f.info.OriginalName = f.info.FileName;
        f.info.FileType = extensionOf(f.info.FileName);
        f.info.UploadUser = line.take("user", "Terry Teacher");
        f.info.GroupName = line.take("group");
        // Every entry of one load shares the single timestamp taken in loadLibraryFile.
        f.info.UploadDateTime = now_;
        f.info.ID = entry_;
        return f;
    }

    std::string checkTexts(const TFileInfo1& i) {
        if (i.FileName.empty()) return "an empty name";
        if (!fits(i.FileName, 200) || !fits(i.Comment1, 200) || !fits(i.UploadUser, 128) ||
            !fits(i.GroupName, 250) || !fits(i.FileType, 20))
            return "a text too long for its record";
        return {};
    }

    // document FILE ["Comment"] [name=SHOWN] [user=TEXT] [group=TEXT]
    std::string document(LibraryLine& line) {
        if (line.count() < 1 || line.count() > 2) return "document needs FILE [\"Comment\"]";
        ContentFile f = fileEntry(line, line.word(0));
        if (line.count() == 2) f.info.Comment1 = line.word(1);
        // The file is checked before the texts, so a missing file is reported even when a text is
        // also too long.
        if (auto e = line.file(line.word(0), kMaxContentFileBytes, f.path, f.info.FileSize); !e.empty())
            return e;
        if (auto e = checkTexts(f.info); !e.empty()) return "document with " + e;
        content_.documents.push_back(std::move(f));
        return {};
    }

    // link URL ["Title"] [user=TEXT]
    std::string link(LibraryLine& line) {
        if (line.count() < 1 || line.count() > 2) return "link needs URL [\"Title\"]";
        TFileInfo l;
        // A link has no file: the URL serves as both names, and the title falls back to the URL.
        l.FileName = l.OriginalName = line.word(0);
        l.FileType = "WWW";
        l.Comment1 = line.count() == 2 ? line.word(1) : line.word(0);
        // Only user= is taken here, so group= or name= on a link are reported as unknown options.
        l.UploadUser = line.take("user", "Terry Teacher");
        l.UploadDateTime = now_;
        l.ID = entry_;
        if (l.FileName.empty() || !fits(l.FileName, 200) || !fits(l.Comment1, 200) ||
            !fits(l.UploadUser, 128))
            return "link with an empty or too long text";
        content_.links.push_back(std::move(l));
        return {};
    }

    // presentation FILE "FOLDER" pages=N [name=SHOWN] [user=TEXT] [group=TAG]
    std::string presentation(LibraryLine& line) {
        if (line.count() != 2) return "presentation needs FILE \"FOLDER\" pages=N";
        ContentFile f = fileEntry(line, line.word(0));
        f.info.Comment1 = line.word(1);
        // CustomData of a presentation carries its page count, which finish() later checks against
        // the slides.
        if (!line.takeInt("pages", f.info.CustomData) || f.info.CustomData < 1 ||
            f.info.CustomData > kMaxPages)
            return "presentation needs pages=N (1 to " + std::to_string(kMaxPages) + ")";
        if (auto e = line.file(line.word(0), kMaxContentFileBytes, f.path, f.info.FileSize); !e.empty())
            return e;
        // The folder is a single name, with no slash or backslash, because slides are matched to
        // it by Comment1.
        if (f.info.Comment1.empty() || f.info.Comment1.find_first_of("\\/") != std::string::npos)
            return "presentation FOLDER must be a plain name";
        if (auto e = checkTexts(f.info); !e.empty()) return "presentation with " + e;
        for (const auto& other : content_.presentations)
            if (other.info.Comment1 == f.info.Comment1)
                return "presentation '" + f.info.Comment1 + "' given twice";
        content_.presentations.push_back(std::move(f));
        return {};
    }

    // slide FILE "FOLDER" page=N: the picture of page N (from 1), a JPEG.
    std::string slide(LibraryLine& line) {
        if (line.count() != 2) return "slide needs FILE \"FOLDER\" page=N";
        ContentFile f = fileEntry(line, line.word(0));
        f.info.Comment1 = line.word(1);
        std::int32_t page = 0;
        if (!line.takeInt("page", page) || page < 1 || page > kMaxPages)
            return "slide needs page=N (1 to " + std::to_string(kMaxPages) + ")";
        // The name the slide is launched by; its upload carried the page's index from 0.
        f.info.FileName = f.info.OriginalName = "Slide_" + std::to_string(page) + ".jpg";
        f.info.FileType = ".jpg";
        // page=1 is stored as 0.
        f.info.CustomData = page - 1;
        if (auto e = line.file(line.word(0), kMaxSlideBytes, f.path, f.info.FileSize); !e.empty()) return e;
        std::ifstream in(f.path, std::ios::binary);
        char magic[2] = {};
        // Only the two-byte JPEG start-of-image marker is checked, not the rest of the picture.
        if (!in.read(magic, 2) || static_cast<unsigned char>(magic[0]) != 0xFF ||
            static_cast<unsigned char>(magic[1]) != 0xD8)
            return "slide '" + line.word(0) + "' is no JPEG picture";
        // A folder can hold each page only once, and pages are compared by their generated names.
        for (const auto& other : content_.slides)
            if (other.info.Comment1 == f.info.Comment1 && other.info.FileName == f.info.FileName)
                return "page " + std::to_string(page) + " of '" + f.info.Comment1 + "' given twice";
        content_.slides.push_back(std::move(f));
        return {};
    }

    RoomContent& content_;
    fs::path folder_;
    double now_;
    std::int32_t entry_ = 0;  // entries are numbered from 1 in list order
};

}  // namespace

std::string loadLibraryFile(const std::string& path, RoomContent& content) {
    std::string error;
    const std::string text = readAll(path, error);
    if (!error.empty()) return "0: " + error;
    // The list's own folder is where relative FILE names are looked for.
    LibraryParser parser(content, fs::path(path).parent_path(),
                         VCTools::convertToDouble(std::chrono::system_clock::now()));
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const auto words = splitConfigLine(line);
        if (!words) return std::to_string(lineNo) + ": unterminated quote";
        // Blank and comment-only lines are skipped and take no entry ID.
        if (words->empty()) continue;
        // Entries are added to content as they parse, so after an error content still holds those
        // read before the failing line.
        if (auto e = parser.parse(*words); !e.empty()) return std::to_string(lineNo) + ": " + e;
    }
    // Cross-check errors are reported with the number of the last line read.
    if (auto e = parser.finish(); !e.empty()) return std::to_string(lineNo) + ": " + e;
    return {};
}

}  // namespace veltrin::server

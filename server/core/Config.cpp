/*
 * Turns the server's configuration text into a ServerConfig. Each line is cut into words by
 * splitConfigLine and handed to a fresh LineParser, which appends to the config being built. The
 * first entry that fails ends parsing with its line number and message. Entries with key=value
 * options share one pass that converts each known key into its field and rejects any key left
 * over. After the last line, every token must name a room defined somewhere in the file.
 */
#include "server/core/Config.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "server/core/RoomContent.h"

namespace veltrin::server {

// The comparison is exact, so user names are case-sensitive.
const Account* ServerConfig::findAccount(const std::string& userName) const {
    for (const auto& a : accounts)
        if (a.userName == userName) return &a;
    return nullptr;
}

// Answers 0 for a matching password, 1 for an unknown user name, and 2 for a known name with the
// wrong password.
std::uint16_t ServerConfig::logOnResult(const std::string& userName, const std::string& password) const {
    const Account* account = findAccount(userName);
    if (account == nullptr) return 1;
    return account->password == password ? 0 : 2;
}

const RoomConfig* ServerConfig::findRoom(std::int32_t id) const {
    for (const auto& r : rooms)
        if (r.id == id) return &r;
    return nullptr;
}

// A built-in set of five accounts and one room; the room's creator and supervisor is the first
// account's uid.
ServerConfig demoConfig() {
    ServerConfig c;
    c.accounts = {
        {"teacher", "teacher", 1000, "Terry Teacher", "Teacher", "teacher@demo.invalid", 101},
        {"student1", "student1", 0, "Sam Student", "Sam", "student1@demo.invalid", 102},
        {"student2", "student2", 0, "Alex Attendee", "Alex", "student2@demo.invalid", 103},
        {"student3", "student3", 0, "Robin Reader", "Robin", "student3@demo.invalid", 104},
        {"admin", "admin", 1, "Ada Administrator", "Admin", "admin@demo.invalid", 105},
    };
    RoomConfig room;
    room.id = 1001;
    room.name = "Demo Classroom";
    room.topic = "Welcome to the demo classroom";
    room.description = "A room of the reference server for trying the client";
    room.instructorName = "Terry Teacher";
    room.capacity = 50;
    room.mikesCount = 2;
    room.creatorId = 101;
    room.supervisorId = 101;
    room.allowRecordings = true;
    room.allowAppShare = true;
    room.allowVideo = true;
    c.rooms.push_back(room);
    return c;
}

std::optional<std::vector<std::string>> splitConfigLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (inQuotes) {
            if (ch == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else if (ch == '"') {
                inQuotes = false;
            } else {
                word += ch;
            }
        } else if (ch == '"') {
            inQuotes = true;
            inWord = true;
        } else if (ch == '#') {
            break;
        } else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    if (inQuotes) return std::nullopt;
    if (inWord) words.push_back(std::move(word));
    return words;
}

namespace {

class LineParser {
public:
    LineParser(ServerConfig& config, std::string baseDir) : c_(config), baseDir_(std::move(baseDir)) {}

    // Answers an empty text on success, else what is wrong with the line.
    std::string parse(const std::vector<std::string>& w) {
        const std::string& kind = w[0];
        if (kind == "version") return parseVersion(w);
        if (kind == "account") return parseAccount(w);
        if (kind == "room") return parseRoom(w);
        if (kind == "token") return parseToken(w);
        if (kind == "company") return parseCompany(w);
        return "unknown entry '" + kind + "'";
    }

private:
    using Options = std::map<std::string, std::string>;

    // Only whole text is accepted: "12" passes, while "12x", "" and a value beyond 32 bits fail. A
    // leading minus is accepted; a plus sign is not.
    static bool toInt(const std::string& s, std::int32_t& out) {
        const char* end = s.data() + s.size();
        auto [p, ec] = std::from_chars(s.data(), end, out);
        return ec == std::errc() && p == end && !s.empty();
    }
    // Six exact spellings each way; anything else, "Yes" included, fails.
    static bool toBool(const std::string& s, bool& out) {
        if (s == "yes" || s == "on" || s == "true" || s == "1") return out = true, true;
        if (s == "no" || s == "off" || s == "false" || s == "0") return out = false, true;
        return false;
    }

    // Words from `first` on are key=value options.
    static std::string splitOptions(const std::vector<std::string>& w, std::size_t first, Options& out) {
        for (std::size_t i = first; i < w.size(); ++i) {
            const auto eq = w[i].find('=');
            if (eq == std::string::npos || eq == 0) return "expected key=value, got '" + w[i] + "'";
            out[w[i].substr(0, eq)] = w[i].substr(eq + 1);
        }
        return {};
    }

    struct IntField {
        const char* key;
        std::int32_t* target;
    };
    struct BoolField {
        const char* key;
        bool* target;
    };
    struct TextField {
        const char* key;
        std::string* target;
    };
    // Each known key is converted into its target and erased, so whatever remains is an unknown
    // option; std::map order makes the reported one the alphabetically first. A failed conversion
    // stops at once, possibly after earlier fields were written, so callers fill a local value and
    // commit only on success.
    static std::string apply(Options& opts, std::initializer_list<IntField> ints,
                             std::initializer_list<BoolField> bools, std::initializer_list<TextField> texts) {
        for (const auto& f : ints) {
            auto it = opts.find(f.key);
            if (it == opts.end()) continue;
            if (!toInt(it->second, *f.target)) return std::string("'") + f.key + "' needs a number";
            opts.erase(it);
        }
        for (const auto& f : bools) {
            auto it = opts.find(f.key);
            if (it == opts.end()) continue;
            if (!toBool(it->second, *f.target)) return std::string("'") + f.key + "' needs yes or no";
            opts.erase(it);
        }
        for (const auto& f : texts) {
            auto it = opts.find(f.key);
            if (it == opts.end()) continue;
            *f.target = it->second;
            opts.erase(it);
        }
        if (!opts.empty()) return "unknown option '" + opts.begin()->first + "'";
        return {};
    }

    // A later version line replaces an earlier one. result must lie in 0 to 65535 to fit the
    // 16-bit result.
    std::string parseVersion(const std::vector<std::string>& w) {
        if (w.size() < 3) return "version needs VERSION DATE";
        VersionAnswer v;
        v.version = w[1];
        v.date = w[2];
        Options opts;
        std::int32_t result = 0;
        if (auto e = splitOptions(w, 3, opts); !e.empty()) return e;
        if (auto e = apply(opts, {{"result", &result}}, {{"payload", &v.withPayload}}, {}); !e.empty()) return e;
        if (result < 0 || result > 0xFFFF) return "result must fit in a word";
        v.result = static_cast<std::uint16_t>(result);
        c_.version = v;
        return {};
    }

    // Without uid=, the uid is 100 plus the number of accounts so far plus one, so the third
    // account line gets 103. User names and uids must both be unique; they are checked after the
    // options, so an explicit uid is checked too. The display name falls back to the user name.
    std::string parseAccount(const std::vector<std::string>& w) {
        if (w.size() < 5) return "account needs NAME PASSWORD USERTYPE \"Full Name\"";
        Account a;
        a.userName = w[1];
        a.password = w[2];
        if (!toInt(w[3], a.userTypeId)) return "USERTYPE must be a number";
        a.fullName = w[4];
        a.uid = 100 + static_cast<std::int32_t>(c_.accounts.size()) + 1;
        Options opts;
        if (auto e = splitOptions(w, 5, opts); !e.empty()) return e;
        if (auto e = apply(opts, {{"uid", &a.uid}}, {{"microphone", &a.microphoneAllowed}},
                           {{"display", &a.displayName}, {"email", &a.email}});
            !e.empty())
            return e;
        if (a.uid <= 0) return "uid must be positive";
        if (a.displayName.empty()) a.displayName = a.userName;
        if (c_.findAccount(a.userName)) return "account '" + a.userName + "' given twice";
        for (const auto& other : c_.accounts)
            if (other.uid == a.uid) return "uid " + std::to_string(a.uid) + " given twice";
        c_.accounts.push_back(std::move(a));
        return {};
    }

    // Boards and library are loaded before the tokens and duplicate-id checks, so a room entry
    // with a bad file fails on that file first.
    std::string parseRoom(const std::vector<std::string>& w) {
        if (w.size() < 3) return "room needs ID \"Name\"";
        RoomConfig r;
        if (!toInt(w[1], r.id) || r.id <= 0) return "room ID must be a positive number";
        r.name = w[2];
        Options opts;
        if (auto e = splitOptions(w, 3, opts); !e.empty()) return e;
        std::string tokens = "optional";
        std::string boardsFile;
        std::string libraryFile;
        std::int32_t activeBoard = 0;
        auto e = apply(opts,
                       {{"mikes", &r.mikesCount},
                        {"active-board", &activeBoard},
                        {"capacity", &r.capacity},
                        {"access", &r.accessTypeId},
                        {"creator", &r.creatorId},
                        {"supervisor", &r.supervisorId},
                        {"company", &r.companyId},
                        {"audio-codec", &r.defaultAudioCodecId},
                        {"video-codec", &r.defaultVideoCodecId}},
                       {{"active", &r.active},
                        {"recordings", &r.allowRecordings},
                        {"invitations", &r.allowInvitations},
                        {"appshare", &r.allowAppShare},
                        {"fullduplex", &r.allowFullDupAudio},
                        {"calculator", &r.allowGraphCalculator},
                        {"exams", &r.allowOnlineExams},
                        {"video", &r.allowVideo},
                        {"breakouts", &r.allowBreakouts}},
                       {{"topic", &r.topic},
                        {"description", &r.description},
                        {"instructor", &r.instructorName},
                        {"welcome", &r.welcomeUrl},
                        {"tokens", &tokens},
                        {"boards", &boardsFile},
                        {"library", &libraryFile}});
        if (!e.empty()) return e;
        if (auto content = loadContent(boardsFile, activeBoard, libraryFile); !content.empty())
            return content;
        if (content_) r.content = std::move(content_);
        if (tokens != "optional" && tokens != "required") return "tokens must be optional or required";
        r.tokensRequired = tokens == "required";
        if (c_.findRoom(r.id)) return "room " + std::to_string(r.id) + " given twice";
        c_.rooms.push_back(std::move(r));
        return {};
    }

    // Needs exactly three words. The room need not be defined yet, because parseConfig checks it
    // once the whole file is read. Token values must be unique across all rooms.
    std::string parseToken(const std::vector<std::string>& w) {
        if (w.size() != 3) return "token needs ROOM VALUE";
        EntryToken t;
        if (!toInt(w[1], t.roomId)) return "token ROOM must be a number";
        t.value = w[2];
        if (t.value.empty()) return "token VALUE must not be empty";
        for (const auto& other : c_.tokens)
            if (other.value == t.value) return "token '" + t.value + "' given twice";
        c_.tokens.push_back(std::move(t));
        return {};
    }

    // Starts from the company as it stands, so a second company line changes only the name and the
    // options it gives. The copy is committed only when every option converted.
    std::string parseCompany(const std::vector<std::string>& w) {
        if (w.size() < 2) return "company needs \"Name\"";
        Company co = c_.company;
        co.name = w[1];
        Options opts;
        if (auto e = splitOptions(w, 2, opts); !e.empty()) return e;
        auto e = apply(opts,
                       {{"id", &co.id},
                        {"moderators", &co.moderatorsCount},
                        {"host-type", &co.hostAccountType},
                        {"host-value", &co.hostAccountValue}},
                       {}, {{"lang", &co.langCode}});
        if (e.empty()) c_.company = co;
        return e;
    }

    // Absolute paths are used as given. Relative ones are joined to the config's folder, or left
    // relative to the working directory when that folder is empty, as for a config loaded by bare
    // file name.
    std::string pathOf(const std::string& file) const {
        const std::filesystem::path p(file);
        return p.is_absolute() || baseDir_.empty() ? file : (std::filesystem::path(baseDir_) / p).string();
    }

    // Loads a room's board set and library into content_ (left null when the room names none).
    std::string loadContent(const std::string& boardsFile, std::int32_t activeBoard,
                            const std::string& libraryFile) {
        content_.reset();
        // active-board given alone, with neither file, is an error rather than being ignored.
        if (boardsFile.empty() && libraryFile.empty()) {
            if (activeBoard != 0) return "active-board needs boards=FILE";
            return {};
        }
        auto content = std::make_shared<RoomContent>();
        if (!boardsFile.empty()) {
            if (auto e = loadBoardSetFile(pathOf(boardsFile), content->boards); !e.empty())
                return "boards: " + e;
        }
        // Board 1 counts as known even when the room has no board file or lists no board with
        // index 1. Any other active board must match a loaded board's index.
        if (activeBoard != 0) {
            const bool known = activeBoard == 1 || std::any_of(content->boards.begin(), content->boards.end(),
                                                               [&](const ContentBoard& b) {
                                                                   return b.head.Index == activeBoard;
                                                               });
            if (!known)
                return "active board " + std::to_string(activeBoard) + " is not among the room's boards";
            content->activeBoard = activeBoard;
        }
        if (!libraryFile.empty()) {
            if (auto e = loadLibraryFile(pathOf(libraryFile), *content); !e.empty())
                return "library: " + pathOf(libraryFile) + ":" + e;
        }
        content_ = std::move(content);
        return {};
    }

    ServerConfig& c_;
    std::string baseDir_;
    std::shared_ptr<RoomContent> content_;
};

}  // namespace

ConfigParseResult parseConfig(const std::string& text, const std::string& baseDir) {
    ConfigParseResult out;
    ServerConfig config;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        auto words = splitConfigLine(line);
        if (!words) {
            out.error = {lineNo, "unterminated quote"};
            return out;
        }
        if (words->empty()) continue;
        // A fresh parser per line, so loaded room content never carries over to the next entry.
        LineParser parser(config, baseDir);
        if (auto e = parser.parse(*words); !e.empty()) {
            out.error = {lineNo, e};
            return out;
        }
    }
    for (const auto& t : config.tokens) {
        if (!config.findRoom(t.roomId)) {
            out.error = {0, "token '" + t.value + "' names unknown room " + std::to_string(t.roomId)};
            return out;
        }
    }
    // The config is handed out only when every line and token passed.
    out.config = std::move(config);
    return out;
}

ConfigParseResult loadConfigFile(const std::string& path) {
    // Binary mode keeps the "\r" of CRLF files, which splitConfigLine treats as blank space.
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        ConfigParseResult out;
        out.error = {0, "cannot read " + path};
        return out;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    return parseConfig(ss.str(), std::filesystem::path(path).parent_path().string());
}

}  // namespace veltrin::server

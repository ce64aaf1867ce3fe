/*
 * Encodes and decodes the library index, a byte image of the next ID to hand out and every room's
 * documents, links, presentations and slides. encodeLibraryIndex writes a magic header, the next
 * ID and, for each room, its id, contentBase and four counts followed by the entries. Paths inside
 * the library root are stored relative to it, and a little-endian CRC-32 of everything before it
 * closes the image. decodeLibraryIndex checks the magic and the checksum, then reads the body
 * through IndexReader, which keeps only the first fault so the decoding loops stop and report it.
 * A fault, trailing bytes, or an entry ID at or beyond the next ID rejects the whole index with a
 * readable reason.
 */
#include "server/features/LibraryIndex.h"

#include <zlib.h>

#include <cstring>

#include "wire/VCTools.h"

namespace veltrin::server {

namespace fs = std::filesystem;

namespace {

// The magic is eight bytes including the newline; the literal's terminating NUL is never written.
constexpr char kMagic[] = "VCLIDX1\n";
constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kCrcSize = 4;
// Longest path string read back for one stored file.
constexpr std::size_t kMaxPathBytes = 4096;
// The least a stored file takes: its record and an empty path's length.
constexpr std::size_t kMinFileEntry = TFileInfo1::kSize + 4;
// A room's head is six ints (id, contentBase and four counts), so 24 bytes.
constexpr std::size_t kRoomHead = 6 * 4;

std::uint32_t crcOf(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt at a time.
    while (!bytes.empty()) {
        // Chunks of at most 1 GiB keep each length within zlib's uInt; for example, a 3 GiB buffer
        // is summed in three passes.
        const auto n = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
        crc = crc32(crc, bytes.data(), n);
        bytes = bytes.subspan(n);
    }
    return static_cast<std::uint32_t>(crc);
}

std::string storedPath(const fs::path& path, const fs::path& root) {
    const fs::path relative = path.lexically_relative(root);
    // A path inside the root is stored relative to it with forward slashes. When no relative form
    // exists, or the relative form climbs out through "..", the full path is stored instead.
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
    return path.string();
}

void writeFile(Bytes& out, const StoredFile& f, const fs::path& root) {
    f.info.writeToMD(out);
    VCTools::writeStringIntSizeMD(out, storedPath(f.path, root));
}

// Reads the index in order; the first fault ends it with its reason.
class IndexReader {
public:
    // The body size is kept so that left() and atEnd() can compare it against the stream position.
    IndexReader(std::span<const std::uint8_t> body, fs::path root) : in_(body), size_(body.size()), root_(std::move(root)) {}

    std::optional<std::string> fault() const { return fault_; }

    // A short read or a negative value sets the fault. Any fault, including an earlier one, makes
    // the count 0, so loops bounded by it do nothing.
    std::int32_t count(const char* what) {
        const std::int32_t n = VCTools::readInt(in_);
        if (!in_.readable() && !fault_) fault_ = std::string("cut short before the number of ") + what;
        if (n < 0 && !fault_) fault_ = std::string("a negative number of ") + what;
        return fault_ ? 0 : n;
    }

    // Whether `n` entries of at least `each` bytes can still follow.
    bool fits(std::int32_t n, std::size_t each, const char* what) {
        if (fault_) return false;
        // Widening to 64 bits keeps the product from overflowing; for example, 1,000,000 rooms at
        // 24 bytes claim 24,000,000 bytes and fail against a smaller body before any loop runs.
        if (static_cast<std::uint64_t>(n) * each > left()) {
            fault_ = std::to_string(n) + " " + what + " claimed, more than the file holds";
            return false;
        }
        return true;
    }

    std::optional<StoredFile> file(const char* what) {
        StoredFile f;
        f.info.readFromStream(in_);
        const std::string path = VCTools::readStringIntSize(in_, kMaxPathBytes);
        if (!in_.readable()) return failed(std::string("a ") + what + " is cut short");
        if (path.empty() || path.find('\0') != std::string::npos) return failed(std::string("a ") + what + " names no file");
        const fs::path p(path);
        // A relative path is resolved under the root and may not contain a ".." part; an absolute
        // path is taken as stored.
        if (p.is_relative()) {
            for (const auto& part : p)
                if (part == "..") return failed(std::string("a ") + what + " names a file outside the folder");
            f.path = root_ / p;
        } else {
            f.path = p;
        }
        return f;
    }

    std::optional<TFileInfo> link() {
        TFileInfo l;
        l.readFromStream(in_);
        if (!in_.readable()) return failed<TFileInfo>("a link is cut short");
        return l;
    }

    std::int32_t number() { return VCTools::readInt(in_); }
    // True only when the whole body has been consumed.
    bool atEnd() const { return in_.position() == size_; }
    void fail(std::string why) {
        if (!fault_) fault_ = std::move(why);
    }

private:
    std::size_t left() const { return size_ - in_.position(); }
    // The default type lets file() call failed without naming a type, while link() names
    // TFileInfo.
    template <typename T = StoredFile>
    std::optional<T> failed(std::string why) {
        fail(std::move(why));
        return std::nullopt;
    }

    MemoryInputStream in_;
    std::size_t size_;
    fs::path root_;
    std::optional<std::string> fault_;
};

}  // namespace

Bytes encodeLibraryIndex(const LibraryIndex& index, const fs::path& root) {
    // The image starts with the magic, without its NUL.
    Bytes out(kMagic, kMagic + kMagicSize);
    VCTools::writeIntMD(out, index.nextId);
    VCTools::writeIntMD(out, static_cast<std::int32_t>(index.rooms.size()));
    for (const auto& [id, room] : index.rooms) {
        VCTools::writeIntMD(out, id);
        VCTools::writeIntMD(out, room.contentBase);
        VCTools::writeIntMD(out, static_cast<std::int32_t>(room.documents.size()));
        VCTools::writeIntMD(out, static_cast<std::int32_t>(room.links.size()));
        VCTools::writeIntMD(out, static_cast<std::int32_t>(room.presentations.size()));
        VCTools::writeIntMD(out, static_cast<std::int32_t>(room.slides.size()));
        for (const auto& d : room.documents) writeFile(out, d, root);
        for (const auto& l : room.links) l.writeToMD(out);
        for (const auto& p : room.presentations) writeFile(out, p, root);
        for (const auto& [key, s] : room.slides) writeFile(out, s, root);
    }
    // The checksum covers the magic and the whole body and is appended low byte first.
    const std::uint32_t crc = crcOf(out);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(crc >> shift));
    return out;
}

std::variant<LibraryIndex, std::string> decodeLibraryIndex(std::span<const std::uint8_t> bytes, const fs::path& root) {
    // The smallest image accepted is the magic, two ints and the checksum, 20 bytes in all.
    if (bytes.size() < kMagicSize + 8 + kCrcSize || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0)
        return std::string("not a library index");
    const auto body = bytes.first(bytes.size() - kCrcSize);
    const auto* tail = bytes.data() + body.size();
    const std::uint32_t stored = static_cast<std::uint32_t>(tail[0]) | static_cast<std::uint32_t>(tail[1]) << 8 |
                                 static_cast<std::uint32_t>(tail[2]) << 16 | static_cast<std::uint32_t>(tail[3]) << 24;
    if (stored != crcOf(body)) return std::string("damaged (its checksum does not match)");

    IndexReader r(body.subspan(kMagicSize), root);
    LibraryIndex index;
    index.nextId = r.number();
    // The next ID must be positive.
    if (index.nextId < 1) return std::string("the next ID is not positive");
    const std::int32_t rooms = r.count("rooms");
    if (!r.fits(rooms, kRoomHead, "rooms")) return *r.fault();
    for (std::int32_t i = 0; i < rooms && !r.fault(); ++i) {
        const std::int32_t id = r.number();
        // A room id seen twice faults rather than merging or overwriting.
        if (index.rooms.count(id) != 0) {
            r.fail("room " + std::to_string(id) + " is listed twice");
            break;
        }
        RoomLibrary& room = index.rooms[id];
        room.contentBase = r.number();
        const std::int32_t documents = r.count("documents");
        const std::int32_t links = r.count("links");
        const std::int32_t presentations = r.count("presentations");
        const std::int32_t slides = r.count("slides");
        // Each count is checked on its own against the bytes left, as an early bound; the reads
        // below still catch a body that ends too soon.
        if (!r.fits(documents, kMinFileEntry, "documents") || !r.fits(links, TFileInfo::kSize, "links") ||
            !r.fits(presentations, kMinFileEntry, "presentations") || !r.fits(slides, kMinFileEntry, "slides"))
            break;
        for (std::int32_t k = 0; k < documents && !r.fault(); ++k)
            if (auto f = r.file("document")) room.documents.push_back(std::move(*f));
        for (std::int32_t k = 0; k < links && !r.fault(); ++k)
            if (auto l = r.link()) room.links.push_back(std::move(*l));
        for (std::int32_t k = 0; k < presentations && !r.fault(); ++k)
            if (auto f = r.file("presentation")) room.presentations.push_back(std::move(*f));
        for (std::int32_t k = 0; k < slides && !r.fault(); ++k) {
            auto f = r.file("slide");
            if (!f) break;
            auto key = std::make_pair(f->info.Comment1, f->info.FileName);
            // Two slides with the same folder and file name fault, since the map can hold only
            // one.
            if (!room.slides.emplace(std::move(key), std::move(*f)).second) r.fail("a slide is listed twice");
        }
    }
    if (r.fault()) return *r.fault();
    // Bytes left after the last room reject the index even though the checksum matched.
    if (!r.atEnd()) return std::string("bytes follow its last room");
    for (const auto& [id, room] : index.rooms) {
        // Every document, link and presentation ID must be below nextId; for example, nextId 50
        // rejects an entry with ID 50. Slide IDs are not checked.
        auto above = [&](std::int32_t entryId) { return entryId >= index.nextId; };
        bool bad = false;
        for (const auto& d : room.documents) bad |= above(d.info.ID);
        for (const auto& l : room.links) bad |= above(l.ID);
        for (const auto& p : room.presentations) bad |= above(p.info.ID);
        if (bad) return "room " + std::to_string(id) + " holds an ID the next ID has not passed";
    }
    return index;
}

}  // namespace veltrin::server

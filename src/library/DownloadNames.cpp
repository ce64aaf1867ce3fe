/*
 * reduceDownloadName turns a name received over the wire into a single file-name component of at
 * most 255 bytes, and numberedName derives the " (n)" alternatives from it. PartialDownload stores
 * a download in a hidden temporary file inside the target folder and reaches that folder through
 * one open directory descriptor. commit makes the temporary file readable, flushes it to disk, and
 * hard-links it under the wanted name or the first free numbered one. abort, which the destructor
 * also calls, deletes the temporary file. The expected order is create, then any number of writes,
 * then commit or abort.
 */
#include "library/DownloadNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace veltrin {

namespace {

// The limit is counted in bytes, not characters, which is why cuts have to respect UTF-8
// boundaries.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::string_view kFallbackName = "download";
// Extensions longer than this are part of the name for the purpose of keeping them on a cut.
constexpr std::size_t kMaxKeptExtension = 32;
// How many " (n)" alternatives are tried before giving up on a crowded folder.
constexpr int kMaxAlternatives = 9999;

// Bytes of 0x80 and above are not control bytes, so multibyte UTF-8 characters pass untouched.
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The largest length ≤ limit that does not end inside a UTF-8 sequence of `text`.
std::size_t utf8Cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

std::size_t extensionStart(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    // A leading dot, as in ".profile", or an extension longer than 32 bytes counts as no
    // extension. The whole name is then the stem.
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxKeptExtension) return name.size();
    return dot;
}

// Fits stem + suffix + extension into kMaxNameBytes by shortening the stem.
std::string fitName(std::string_view stem, std::string_view suffix, std::string_view extension) {
    // If the suffix and extension leave no room for a stem, the extension is dropped so that the
    // stem keeps at least one byte.
    if (suffix.size() + extension.size() >= kMaxNameBytes) extension = {};
    const std::size_t room = kMaxNameBytes - suffix.size() - extension.size();
    std::string out(stem.substr(0, utf8Cut(stem, room)));
    out += suffix;
    out += extension;
    // A cut can leave nothing, or only dots, of a long name.
    if (out.empty() || out == "." || out == "..") return std::string(kFallbackName);
    return out;
}

std::string randomSuffix() {
    // One engine per thread, seeded once.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s(10, 'x');
    // Each character is picked from the 36 letters and digits.
    for (char& c : s) c = kDigits[engine() % (sizeof kDigits - 1)];
    return s;
}

}  // namespace

std::string reduceDownloadName(std::string_view wireName) {
    const std::size_t slash = wireName.find_last_of("/\\");
    // Only the part after the last '/' or '\\' is kept, so a wire name cannot point into another
    // folder.
    if (slash != std::string_view::npos) wireName.remove_prefix(slash + 1);
    std::string clean;
    clean.reserve(wireName.size());
    for (const char c : wireName) {
        if (!isControl(static_cast<unsigned char>(c))) clean.push_back(c);
    }
    // A name with nothing left, or only "." or "..", becomes "download".
    if (clean.empty() || clean == "." || clean == "..") return std::string(kFallbackName);
    if (clean.size() <= kMaxNameBytes) return clean;
    const std::string_view view(clean);
    const std::size_t ext = extensionStart(view);
    // A name that is too long keeps its extension and loses bytes from the end of its stem.
    return fitName(view.substr(0, ext), {}, view.substr(ext));
}

std::string numberedName(std::string_view name, int n) {
    const std::size_t ext = extensionStart(name);
    // For example, ("report.pdf", 2) gives "report (2).pdf".
    return fitName(name.substr(0, ext), " (" + std::to_string(n) + ")", name.substr(ext));
}

PartialDownload::~PartialDownload() {
    // Removes any unfinished temporary file before the folder descriptor is closed.
    abort();
    if (dirFd_ >= 0) ::close(dirFd_);
}

bool PartialDownload::create(const std::string& folder, const std::string& name) {
    // A repeated create first discards the previous temporary file and folder.
    abort();
    if (dirFd_ >= 0) ::close(dirFd_);
    folder_ = folder;
    name_ = name;
    // Every later create, link and unlink works relative to this descriptor.
    dirFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) {
        error_ = "cannot open folder: " + std::string(std::strerror(errno));
        return false;
    }
    // Tries up to 16 random names. O_EXCL fails with EEXIST on a taken name, and any other error
    // stops the loop.
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string candidate = ".veltrin-" + randomSuffix() + ".part";
        // O_NOFOLLOW refuses a symbolic link at the candidate name. Mode 0600 keeps the partial
        // file private until commit.
        fd_ = ::openat(dirFd_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            partialName_ = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) break;
    }
    error_ = "cannot create file: " + std::string(std::strerror(errno));
    return false;
}

bool PartialDownload::write(const void* data, std::size_t size) {
    // Returns false without setting error_ when no file was created.
    if (fd_ < 0) return false;
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        // write may store only part of the buffer, so the loop continues from where it stopped.
        // EINTR is retried.
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = "write failed: " + std::string(std::strerror(errno));
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> PartialDownload::commit() {
    if (fd_ < 0) return std::nullopt;
    // The content is flushed to disk and made readable before the file gets its visible name.
    if (::fchmod(fd_, 0644) != 0 || ::fsync(fd_) != 0) {
        error_ = "cannot finish file: " + std::string(std::strerror(errno));
        abort();
        return std::nullopt;
    }
    ::close(fd_);
    // The descriptor is closed here, so abort below only has to delete the temporary name.
    fd_ = -1;
    // A hard link never replaces what is there, so the user's file of that name stays untouched
    // even if it appears between our look and our move.
    for (int n = 0; n <= kMaxAlternatives; ++n) {
        // Tries the exact name first, then " (1)" up to " (9999)".
        const std::string target = n == 0 ? name_ : numberedName(name_, n);
        if (::linkat(dirFd_, partialName_.c_str(), dirFd_, target.c_str(), 0) == 0) {
            ::unlinkat(dirFd_, partialName_.c_str(), 0);
            partialName_.clear();
            std::string path = folder_;
            // Adds a '/' only when the folder does not already end in one.
            if (path.empty() || path.back() != '/') path += '/';
            return path + target;
        }
        // Any error other than a taken name stops the search at once.
        if (errno != EEXIST) {
            error_ = "cannot name file: " + std::string(std::strerror(errno));
            break;
        }
    }
    // Set only when every alternative was taken.
    if (error_.empty()) error_ = "no free name";
    // Deletes the temporary file whether the naming failed or ran out of names.
    abort();
    return std::nullopt;
}

void PartialDownload::abort() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // The temporary file is removed only while both its name and the folder descriptor are known.
    // A repeated call finds nothing left to do.
    if (!partialName_.empty() && dirFd_ >= 0) ::unlinkat(dirFd_, partialName_.c_str(), 0);
    partialName_.clear();
}

}  // namespace veltrin

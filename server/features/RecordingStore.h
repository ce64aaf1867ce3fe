#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veltrin::server {

// A finished recording that may be downloaded.
struct PublishedRecording {
    std::string name;  // NAME.vc8, the only form a request can name it by
    std::int32_t roomId = 0;
    std::filesystem::path path;
    std::int32_t blocks = 0;
    std::uint64_t bytes = 0;
};

// The recordings folder: files being written are NAME.part, finished ones NAME.vc8. Only
// recordings published here are ever served, so a request can name nothing else on the disk.
class RecordingStore {
public:
    RecordingStore() = default;
    RecordingStore(const RecordingStore&) = delete;
    RecordingStore& operator=(const RecordingStore&) = delete;
    ~RecordingStore();

    // Uses `dir` (made if missing), or a private temporary folder when empty. False when the
    // folder cannot be made.
    bool open(const std::string& dir);
    bool isOpen() const { return !root_.empty(); }

    // A fresh NAME for a recording of `roomId`: neither NAME.part nor NAME.vc8 exists yet.
    std::string reserveName(std::int32_t roomId);
    std::filesystem::path partPath(const std::string& name) const { return root_ / (name + ".part"); }
    std::filesystem::path finalPath(const std::string& name) const { return root_ / (name + ".vc8"); }

    // Renames NAME.part to NAME.vc8 and lists it; nothing when the rename fails.
    std::optional<PublishedRecording> publish(const std::string& name, std::int32_t roomId, std::int32_t blocks,
                                              std::uint64_t bytes);
    const PublishedRecording* find(const std::string& fileName) const;
    const std::vector<PublishedRecording>& published() const { return published_; }

    // Where published recordings are downloaded ("http://HOST:PORT"); empty without the HTTP
    // service, and the file's own path is given instead.
    void setUrlBase(std::string base) { urlBase_ = std::move(base); }
    std::string urlOf(const PublishedRecording& r) const;

private:
    std::filesystem::path root_;
    bool ownsRoot_ = false;
    std::uint64_t serial_ = 0;
    std::vector<PublishedRecording> published_;
    std::string urlBase_;
};

}  // namespace veltrin::server

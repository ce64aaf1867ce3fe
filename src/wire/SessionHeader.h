#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "wire/Streams.h"

namespace veltrin {

// The head of a recording file (740 bytes): what the recording is, and how many command frames
// follow it (the scale of the player's position slider). Written by the recorder when it stops, so
// a recording cut short may hold zeros or a count that does not match its blocks.
struct TSessionHeader {
    static constexpr int kSize = 740;

    std::int32_t ID = 0;
    std::string Name;          // fixed 200
    double RecStartTime = 0;   // raw day count
    double RecEndTime = 0;     // raw day count
    std::int32_t SessionDuration = 0;  // seconds
    std::int32_t FileSize = 0;
    std::string Description;   // fixed 250
    std::int32_t BlocksCount = 0;
    std::string OriginalFileName;  // fixed 255

    static constexpr int getSize() { return kSize; }
    void readFromStream(InputStream& is);
    bool writeToStream(OutputStream& os) const;
    void writeToMD(Bytes& md) const;
    // For readers that already hold the bytes: reads exactly kSize bytes of `bytes` (fields past a
    // shorter span stay zero or empty).
    static TSessionHeader decode(std::span<const std::uint8_t> bytes);

    bool operator==(const TSessionHeader&) const = default;
};

}  // namespace veltrin

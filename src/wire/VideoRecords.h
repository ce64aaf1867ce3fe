#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "wire/Streams.h"

namespace veltrin {

// The picture format of a video stream (40 bytes), laid out as the classic bitmap information
// header. A publisher fills only the size, the image size (width × height × 3) and the
// compression tag "x264"; every other field travels as 0.
struct TBitmapInfoHeader {
    static constexpr int kSize = 40;
    // The bytes 'x', '2', '6', '4' in this order, read as a little-endian u32.
    static constexpr std::uint32_t kCompressionX264 = 0x34363278u;

    std::uint32_t biSize = 0;
    std::uint32_t biWidth = 0;
    std::uint32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::uint32_t biXPelsPerMeter = 0;
    std::uint32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;

    // What a publisher announces for a picture of width × height.
    static TBitmapInfoHeader forPicture(int width, int height);

    static constexpr int getSize() { return kSize; }
    void readFromStream(InputStream& is);
    bool writeToStream(OutputStream& os) const;
    void writeToMD(Bytes& md) const;

    bool operator==(const TBitmapInfoHeader&) const = default;
};

// The header of one encoded frame (13 bytes); DataSize bytes of H.264 data follow it.
struct TFramePacket {
    static constexpr int kSize = 13;

    bool isKeyFrame = false;
    std::uint32_t DataSize = 0;
    std::uint32_t Reserved = 0;
    std::uint32_t FrameNo = 0;

    static constexpr int getSize() { return kSize; }
    void readFromStream(InputStream& is);
    bool writeToStream(OutputStream& os) const;
    void writeToMD(Bytes& md) const;

    bool operator==(const TFramePacket&) const = default;
};

// A stream's format as a publisher announces it (109) and a viewer receives it (answer to 110):
// the picture header, the frame rate as a word and the key-frame interval as an int (46 bytes).
struct VideoFormat {
    static constexpr int kSize = TBitmapInfoHeader::kSize + 2 + 4;

    TBitmapInfoHeader bmih;
    std::uint16_t frameRate = 0;
    std::int32_t keyFrameRate = 0;

    void writeToMD(Bytes& md) const;
    // Nothing when fewer than kSize bytes are given.
    static std::optional<VideoFormat> read(std::span<const std::uint8_t> bytes);

    bool operator==(const VideoFormat&) const = default;
};

// One received frame's payload split into its header and its H.264 data. Nothing when the payload
// is shorter than the header or the header claims more data than the payload holds: a DataSize
// from the wire is never trusted past the bytes actually received.
struct FramePayload {
    TFramePacket header;
    std::span<const std::uint8_t> data;

    static std::optional<FramePayload> parse(std::span<const std::uint8_t> payload);
};

// The video channel's commands as complete frames (22-byte header and payload), ready to write.
namespace videocmd {
// 106: the credentials, the room id as a word and the mode (0 publish, 1 watch).
Bytes logOn(std::int32_t uid, std::int32_t roomId, const std::string& username, const std::string& password,
            std::int32_t mode);
// 109: the own stream's format.
Bytes publish(std::int32_t uid, std::int32_t roomId, const VideoFormat& format);
// 110: the publisher to watch.
Bytes subscribe(std::int32_t uid, std::int32_t roomId, std::int32_t targetUid);
// 111: one encoded frame.
Bytes frame(std::int32_t uid, std::int32_t roomId, const TFramePacket& packet, std::span<const std::uint8_t> data);
// 112: a request for the next frame (header only).
Bytes requestFrame(std::int32_t uid, std::int32_t roomId);
}  // namespace videocmd

}  // namespace veltrin

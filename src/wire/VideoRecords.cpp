/*
 * Encodes and decodes the video channel's records: a picture's bitmap description, the header of
 * one compressed frame, and the format a publisher announces. Each videocmd builder produces a
 * complete frame: a TCommand header whose payload size is computed up front, followed by the
 * payload written in order. The decoders check lengths before reading and answer nothing when the
 * bytes are too short.
 */
#include "VideoRecords.h"

#include "LogOnRecords.h"
#include "RecordCodec.h"
#include "wire/CommandIds.h"
#include "wire/TCommand.h"

namespace veltrin {

namespace {

// The field order is the wire order; reading and writing both use this list.
constexpr auto bitmapFields = [](auto& r, auto& v) {
    v.int32(r.biSize);
    v.int32(r.biWidth);
    v.int32(r.biHeight);
    v.word(r.biPlanes);
    v.word(r.biBitCount);
    v.int32(r.biCompression);
    v.int32(r.biSizeImage);
    v.int32(r.biXPelsPerMeter);
    v.int32(r.biYPelsPerMeter);
    v.int32(r.biClrUsed);
    v.int32(r.biClrImportant);
};

constexpr auto framePacketFields = [](auto& r, auto& v) {
    v.boolean(r.isKeyFrame);
    v.int32(r.DataSize);
    v.int32(r.Reserved);
    v.int32(r.FrameNo);
};

// Reserves room for the header and payload so the caller's appends fit without growing. The
// payload size given here must match what the caller appends.
Bytes withHeader(int commandId, std::int32_t uid, std::int32_t roomId, std::size_t payloadSize) {
    Bytes out;
    out.reserve(TCommand::kSize + payloadSize);
    const TCommand header(commandId, static_cast<std::uint32_t>(uid), roomId, static_cast<std::uint32_t>(payloadSize));
    VCTools::writeCommandMD(out, header);
    return out;
}

}  // namespace

TBitmapInfoHeader TBitmapInfoHeader::forPicture(int width, int height) {
    TBitmapInfoHeader h;
    h.biWidth = static_cast<std::uint32_t>(width);
    h.biHeight = static_cast<std::uint32_t>(height);
    // Three bytes per pixel, so 320 x 240 gives 230400.
    h.biSizeImage = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 3u;
    h.biCompression = kCompressionX264;
    return h;
}

void TBitmapInfoHeader::readFromStream(InputStream& is) { codec::readRecord(*this, is, bitmapFields); }
bool TBitmapInfoHeader::writeToStream(OutputStream& os) const {
    return codec::writeRecord(*this, os, bitmapFields, kSize);
}
void TBitmapInfoHeader::writeToMD(Bytes& md) const { codec::writeRecordMD(*this, md, bitmapFields, kSize); }

void TFramePacket::readFromStream(InputStream& is) { codec::readRecord(*this, is, framePacketFields); }
bool TFramePacket::writeToStream(OutputStream& os) const {
    return codec::writeRecord(*this, os, framePacketFields, kSize);
}
void TFramePacket::writeToMD(Bytes& md) const { codec::writeRecordMD(*this, md, framePacketFields, kSize); }

void VideoFormat::writeToMD(Bytes& md) const {
    bmih.writeToMD(md);
    VCTools::writeWordMD(md, frameRate);
    VCTools::writeIntMD(md, keyFrameRate);
}

std::optional<VideoFormat> VideoFormat::read(std::span<const std::uint8_t> bytes) {
    // Fewer than kSize bytes give nothing; extra bytes are ignored.
    if (bytes.size() < static_cast<std::size_t>(kSize)) return std::nullopt;
    MemoryInputStream in(bytes.first(kSize));
    VideoFormat f;
    f.bmih.readFromStream(in);
    f.frameRate = VCTools::readWord(in);
    f.keyFrameRate = VCTools::readInt(in);
    return f;
}

std::optional<FramePayload> FramePayload::parse(std::span<const std::uint8_t> payload) {
    if (payload.size() < static_cast<std::size_t>(TFramePacket::kSize)) return std::nullopt;
    MemoryInputStream in(payload.first(TFramePacket::kSize));
    FramePayload p;
    p.header.readFromStream(in);
    const std::size_t available = payload.size() - TFramePacket::kSize;
    // A DataSize larger than the bytes after the header rejects the whole payload.
    if (p.header.DataSize > available) return std::nullopt;
    // data points into payload rather than holding a copy, so it stays valid only while payload's
    // bytes do.
    p.data = payload.subspan(TFramePacket::kSize, p.header.DataSize);
    return p;
}

namespace videocmd {

Bytes logOn(std::int32_t uid, std::int32_t roomId, const std::string& username, const std::string& password,
            std::int32_t mode) {
    // The 6 extra bytes are the room id as a 16-bit word and the mode as a 32-bit int, written
    // after the log-on record.
    Bytes out = withHeader(cmd::VideoLogOn, uid, roomId, TSimpleLogin::kSize + 6);
    TSimpleLogin login;
    login.UID = uid;
    login.Username = username;
    login.Password = password;
    login.writeToMD(out);
    // Only the low 16 bits of roomId are written.
    VCTools::writeWordMD(out, static_cast<std::uint16_t>(roomId));
    VCTools::writeIntMD(out, mode);
    return out;
}

Bytes publish(std::int32_t uid, std::int32_t roomId, const VideoFormat& format) {
    Bytes out = withHeader(cmd::VideoPublish, uid, roomId, VideoFormat::kSize);
    format.writeToMD(out);
    return out;
}

Bytes subscribe(std::int32_t uid, std::int32_t roomId, std::int32_t targetUid) {
    Bytes out = withHeader(cmd::VideoSubscribe, uid, roomId, 4);
    VCTools::writeIntMD(out, targetUid);
    return out;
}

Bytes frame(std::int32_t uid, std::int32_t roomId, const TFramePacket& packet, std::span<const std::uint8_t> data) {
    Bytes out = withHeader(cmd::VideoFrame, uid, roomId, TFramePacket::kSize + data.size());
    TFramePacket p = packet;
    // DataSize is set from data, so the record always matches the bytes appended after it.
    p.DataSize = static_cast<std::uint32_t>(data.size());
    p.writeToMD(out);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// A bare header with an empty payload.
Bytes requestFrame(std::int32_t uid, std::int32_t roomId) { return withHeader(cmd::VideoRequestFrame, uid, roomId, 0); }

}  // namespace videocmd

}  // namespace veltrin

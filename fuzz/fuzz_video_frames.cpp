// Video frames as a server sends them to a viewer: command headers with payloads of a frame
// header and H.264 data, read as the viewer's reader does and handed to the H.264 decoder. The
// reader must never trust a size past the bytes it has, and the decoder must survive any data,
// always handing out pictures of exactly the announced size.
#include "FuzzSupport.h"
#include "video/H264Decoder.h"
#include "wire/VCTools.h"
#include "wire/VideoRecords.h"

using namespace veltrin;

namespace {

constexpr std::uint32_t kMaxFramePayload = 2u * 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    if (size < 2) return 0;
    // The announced size: small ones, so that a run spends its time in the decoder's parsing.
    const int width = 16 + (data[0] % 8) * 16;
    const int height = 16 + (data[1] % 8) * 12;
    auto decoder = video::H264Decoder::create(width, height);
    fuzz::check(decoder != nullptr);
    MemoryInputStream in(std::span<const std::uint8_t>(data + 2, size - 2));
    Bytes payload;
    for (int frame = 0; frame < 64; ++frame) {
        const auto header = VCTools::readCommand(in);
        if (!header || header->DataSize > kMaxFramePayload) break;
        payload.resize(header->DataSize);
        if (in.readFully(payload.data(), payload.size()) != payload.size()) break;
        if (header->Result != 0 || payload.empty()) continue;
        const auto parsed = FramePayload::parse(payload);
        if (!parsed) continue;
        fuzz::check(parsed->data.size() == parsed->header.DataSize);
        fuzz::check(parsed->data.data() + parsed->data.size() <= payload.data() + payload.size());
        const auto picture = decoder->decode(parsed->data);
        fuzz::check(picture.empty() || picture.size() == static_cast<std::size_t>(width * height * 3));
    }
    return 0;
}

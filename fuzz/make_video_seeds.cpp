// Seeds of the video frame harness: a few short streams of the test pattern, encoded as a
// publisher encodes it, framed as a server sends them to a viewer. The first two bytes choose the
// announced size (32 × 28); the third stream is of another size, as a new sequence header would be.
#include <cstdio>
#include <string>
#include <vector>

#include "video/H264Encoder.h"
#include "video/PictureConversion.h"
#include "video/TestPattern.h"
#include "wire/VideoRecords.h"

using namespace veltrin;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_make_video_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (int variant = 0; variant < 3; ++variant) {
        const int w = variant == 2 ? 64 : 32;
        const int h = variant == 2 ? 40 : 28;
        auto encoder = video::H264Encoder::create({w, h, 96, false, 15, variant == 0 ? 5 : 2});
        if (!encoder) return 1;
        Bytes out{1, 1};
        for (std::uint32_t n = 0; n < 6; ++n) {
            std::vector<std::uint8_t> argb;
            video::pattern::render32(n, w, h, argb);
            std::vector<std::uint8_t> bgr(static_cast<std::size_t>(w * h * 3));
            video::Convert32bitTo24bit(argb.data(), argb.size(), static_cast<std::size_t>(w) * 4, bgr.data(),
                                       bgr.size(), w, h, true);
            const auto packet = encoder->encode(bgr, w, h);
            TFramePacket fp;
            fp.isKeyFrame = packet.keyFrame;
            fp.FrameNo = n;
            const Bytes frame = videocmd::frame(7, 1001, fp, packet.data);
            out.insert(out.end(), frame.begin(), frame.end());
        }
        const std::string name = folder + "/stream-" + std::to_string(variant);
        std::FILE* f = std::fopen(name.c_str(), "wb");
        if (!f) return 1;
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
    }
    return 0;
}

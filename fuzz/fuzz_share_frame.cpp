// A screen share's description and frame bodies as a viewer meets them: the description picks a
// small picture, the rest is fed as an inflated body and as a compressed one, plain and XOR. The
// picture's buffers never change size and nothing is read or written past them (the sanitizers
// watch the second).
#include "FuzzSupport.h"
#include "screenshare/codec/SharePicture.h"
#include "wire/AppShareRecords.h"

using namespace veltrin;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < static_cast<std::size_t>(TAppShareStruct::kSize)) return 0;
    MemoryInputStream in(Bytes(data, data + TAppShareStruct::kSize));
    TAppShareStruct share;
    share.readFromStream(in);
    // Keep the fuzzer to pictures it can afford to allocate thousands of times a second.
    if (share.TargetWidth > 64 || share.TargetHeight > 64) return 0;
    auto picture = share::SharePicture::create(share);
    if (!picture) return 0;
    const std::size_t rgbaSize = picture->rgba().size();
    const std::size_t indexSize = picture->indexes().size();
    fuzz::check(rgbaSize == static_cast<std::size_t>(share.TargetWidth) * static_cast<std::size_t>(share.TargetHeight) * 4);

    const std::span<const std::uint8_t> rest(data + TAppShareStruct::kSize, size - TAppShareStruct::kSize);
    for (bool xorFrame : {false, true}) {
        picture->applyBody(xorFrame, rest);
        picture->applyFrame(xorFrame, rest);
    }
    fuzz::check(picture->rgba().size() == rgbaSize && picture->indexes().size() == indexSize);
    // Whatever was painted is opaque: every pasted pixel sets alpha, untouched ones stay zero.
    for (std::size_t i = 3; i < rgbaSize; i += 4) fuzz::check(picture->rgba()[i] == 0 || picture->rgba()[i] == 255);
    // The key body of any picture (what the server gives a late joiner) is read back whole by a
    // picture of the same share.
    const Bytes key = picture->keyBody();
    if (!key.empty()) {
        auto copy = share::SharePicture::create(share);
        fuzz::check(copy->applyBody(false, key) == share::SharePicture::Outcome::Painted);
        // Colours equal; the copy is opaque everywhere, the original only where something was pasted.
        for (std::size_t i = 0; i < rgbaSize; i += 4)
            fuzz::check(copy->rgba()[i] == picture->rgba()[i] && copy->rgba()[i + 1] == picture->rgba()[i + 1] &&
                        copy->rgba()[i + 2] == picture->rgba()[i + 2]);
    }
    return 0;
}

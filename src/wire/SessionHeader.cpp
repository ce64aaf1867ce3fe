/*
 * Reads and writes the recording-file header through one field list that fixes the order and width
 * of every field, so the reader and the writer cannot drift apart.
 */
#include "SessionHeader.h"

#include <algorithm>

#include "RecordCodec.h"

namespace veltrin {

namespace {

constexpr auto fields = [](auto& r, auto& v) {
    v.int32(r.ID);
    v.fixed(r.Name, 200);
    v.date(r.RecStartTime);
    v.date(r.RecEndTime);
    v.int32(r.SessionDuration);
    v.int32(r.FileSize);
    v.fixed(r.Description, 250);
    v.int32(r.BlocksCount);
    v.fixed(r.OriginalFileName, 255);
};

}  // namespace

void TSessionHeader::readFromStream(InputStream& is) {
    codec::readRecord(*this, is, fields);
}

bool TSessionHeader::writeToStream(OutputStream& os) const {
    return codec::writeRecord(*this, os, fields, kSize);
}

void TSessionHeader::writeToMD(Bytes& md) const {
    codec::writeRecordMD(*this, md, fields, kSize);
}

TSessionHeader TSessionHeader::decode(std::span<const std::uint8_t> bytes) {
    // A span shorter than kSize is read only as far as it goes, and bytes past kSize are ignored.
    MemoryInputStream is(bytes.first(std::min(bytes.size(), static_cast<std::size_t>(kSize))));
    TSessionHeader h;
    h.readFromStream(is);
    return h;
}

}  // namespace veltrin

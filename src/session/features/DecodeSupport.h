#pragma once

// Reading helpers the feature decoders share. Payloads come from the network: every count is a
// claim, and nothing is allocated ahead of the bytes that arrived.

#include <cstdint>
#include <functional>
#include <memory>
#include <limits>
#include <vector>

#include "wire/Streams.h"
#include "wire/TCommand.h"
#include "wire/VCTools.h"

namespace veltrin::decode {

inline constexpr double kShortToastSeconds = 1.5;
inline constexpr double kToastSeconds = 2.0;

inline std::int32_t senderOf(const TCommand& cmd) {
    return static_cast<std::int32_t>(cmd.UserID);
}

template <class Record>
bool wholeRecordLeft(const MemoryInputStream& is) {
    return VCTools::checkIS(is) && is.buffered() >= static_cast<std::size_t>(Record::kSize);
}

template <class Record, class Stream>
Record readRecord(Stream& is) {
    Record r;
    r.readFromStream(is);
    return r;
}

// `count` records as announced by the peer: nothing is reserved for it, and the list ends early,
// without a cut-off last record, when the payload does.
template <class Record>
std::vector<Record> readCountedList(MemoryInputStream& is, std::int32_t count) {
    std::vector<Record> list;
    for (std::int32_t i = 0; i < count && wholeRecordLeft<Record>(is); ++i) list.push_back(readRecord<Record>(is));
    return list;
}

// Records one after another until the payload ends; a cut-off last record is dropped.
template <class Record>
std::vector<Record> readListToEnd(MemoryInputStream& is) {
    std::vector<Record> list;
    while (wholeRecordLeft<Record>(is)) list.push_back(readRecord<Record>(is));
    return list;
}

// Up to `size` bytes: a size from the wire costs nothing beyond the bytes that are there.
inline Bytes readBytes(MemoryInputStream& is, std::uint64_t size) {
    Bytes bytes;
    VCTools::readPayload(is, size, bytes, std::numeric_limits<std::size_t>::max());
    return bytes;
}

}  // namespace veltrin::decode

namespace veltrin::decode {

// A decoder that calls a member of a feature's decoder object, which the registry keeps alive.
template <class Decoders>
std::function<void(const TCommand&, MemoryInputStream&)> bind(std::shared_ptr<Decoders> decoders,
                                                             void (Decoders::*member)(const TCommand&,
                                                                                      MemoryInputStream&)) {
    return [decoders = std::move(decoders), member](const TCommand& cmd, MemoryInputStream& is) {
        ((*decoders).*member)(cmd, is);
    };
}

}  // namespace veltrin::decode

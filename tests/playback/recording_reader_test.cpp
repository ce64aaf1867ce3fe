// The block reader on its own: over a source that answers in pieces, with a download limit it
// must never read past, and with large reads rather than one per field.
#include <gtest/gtest.h>

#include <algorithm>

#include "playback/RecordingBuilder.h"
#include "playback/RecordingReader.h"
#include "wire/CommandIds.h"

namespace veltrin::playback {
namespace {

// Bytes in memory, handed out at most `chunk` per read; every read is checked against the limit
// the download has reached.
class PieceBytes final : public RecordingBytes {
public:
    // limit is held by reference, so changes made through Fixture::setLimit reach the live source
    // without rebuilding it.
    PieceBytes(const Bytes& data, std::size_t chunk, const std::int64_t& limit) : data_(data), chunk_(chunk), limit_(limit) {}
    std::int64_t readAt(std::int64_t offset, std::uint8_t* dst, std::size_t n) override {
        ++reads;
        // A failing source answers -1 before any check, and the call still counts as a read.
        if (failing) return -1;
        // Checks the range asked for, not what is returned: the reader must not even ask for bytes
        // past the downloaded count.
        EXPECT_LE(offset + static_cast<std::int64_t>(n), limit_) << "read past what was downloaded";
        // At or past the data's end the source answers 0 bytes.
        if (offset >= static_cast<std::int64_t>(data_.size())) return 0;
        // The answer is the smallest of what was asked, the chunk and what remains, so chunk 7 on
        // a request for 100 gives 7.
        const std::size_t k = std::min({n, chunk_, data_.size() - static_cast<std::size_t>(offset)});
        std::copy_n(data_.begin() + offset, k, dst);
        bytesRead += static_cast<std::int64_t>(k);
        return static_cast<std::int64_t>(k);
    }
    // Counters the tests read to judge how often and how much the reader reads.
    int reads = 0;
    std::int64_t bytesRead = 0;
    bool failing = false;

private:
    // Refers to Fixture members, so the Fixture must outlive the reader that owns this source.
    const Bytes& data_;
    std::size_t chunk_;
    const std::int64_t& limit_;
};

struct Fixture {
    // Declared before limit and reader: limit's initialiser uses file.size(), and reader,
    // destroyed first, owns the source that refers to file and limit.
    Bytes file;
    std::int64_t limit = 0;
    // Not owning: the reader holds the source; this only lets tests reach the counters and the
    // failing flag.
    PieceBytes* source = nullptr;
    std::unique_ptr<RecordingReader> reader;

    Fixture(Bytes bytes, std::size_t chunk) : file(std::move(bytes)), limit(static_cast<std::int64_t>(file.size())) {
        auto s = std::make_unique<PieceBytes>(file, chunk, limit);
        source = s.get();
        reader = std::make_unique<RecordingReader>(std::move(s));
        // Starts with the whole file downloaded and its full size expected.
        reader->setLimits(limit, static_cast<std::int64_t>(file.size()));
    }
    // Moves the source's check and the reader's limits together, so the two never disagree.
    void setLimit(std::int64_t n, std::int64_t expected) {
        limit = n;
        reader->setLimits(n, expected);
    }
};

// Block i has user id i, every third is voice, and its payload is payloadBytes + i % 5 bytes all
// equal to i, so each block can be checked by content.
RecordingBuilder sampleRecording(int blocks, std::size_t payloadBytes) {
    RecordingBuilder b;
    b.room().Name = "Room of many blocks";
    for (int i = 0; i < blocks; ++i) {
        Bytes payload(payloadBytes + static_cast<std::size_t>(i % 5), static_cast<std::uint8_t>(i));
        b.add(i % 3 == 0 ? cmd::AudioBlockIn : cmd::TextMessage, static_cast<std::uint32_t>(i), 45000 + i, payload);
    }
    return b;
}

TEST(RecordingReader, ReadsEveryBlockWhateverPiecesTheSourceAnswersIn) {
    RecordingBuilder b = sampleRecording(40, 50);
    const Bytes bytes = b.finish();
    // From one byte per answer up to 1 MiB, larger than this file, which answers each request
    // whole.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{333}, std::size_t{1} << 20}) {
        SCOPED_TRACE(chunk);
        Fixture f(bytes, chunk);
        TSessionHeader session;
        TCommand join;
        TRoomHeader room;
        // A source that answers short makes a step "not yet", never a wrong answer.
        ReadResult r;
        // A short answer must only ever give NeedMore, so the loop retries until the step is done.
        while ((r = f.reader->readHeaders(session, join, room)) == ReadResult::NeedMore) {}
        ASSERT_EQ(r, ReadResult::Ok);
        // 41 is the 40 blocks plus the room block.
        EXPECT_EQ(session.BlocksCount, 41);
        EXPECT_EQ(room.Name, "Room of many blocks");
        // The room block here is exactly the least size the reader accepts.
        EXPECT_EQ(join.DataSize, RecordingReader::kRoomBlockMinBytes);
        for (int i = 0; i < 40; ++i) {
            TCommand h;
            Bytes payload;
            while ((r = f.reader->peekBlock(h)) == ReadResult::NeedMore) {}
            ASSERT_EQ(r, ReadResult::Ok);
            EXPECT_EQ(h.UserID, static_cast<std::uint32_t>(i));
            while ((r = f.reader->take(payload)) == ReadResult::NeedMore) {}
            ASSERT_EQ(r, ReadResult::Ok);
            EXPECT_EQ(payload, Bytes(50 + static_cast<std::size_t>(i % 5), static_cast<std::uint8_t>(i)));
        }
        // Consumed reaching the file's size means no block was skipped or read twice; atEnd(false)
        // holds because the expected size was reached without the download having ended.
        EXPECT_EQ(f.reader->consumed(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_TRUE(f.reader->atEnd(false));
    }
}

TEST(RecordingReader, ReadsInLargePiecesNotPerField) {
    const Bytes bytes = sampleRecording(5000, 30).finish();  // about 270 KB
    // A 1 GiB chunk means the source never answers short, so every read size is the reader's own
    // choice.
    Fixture f(bytes, std::size_t{1} << 30);
    TSessionHeader session;
    TCommand join, h;
    TRoomHeader room;
    Bytes payload;
    ASSERT_EQ(f.reader->readHeaders(session, join, room), ReadResult::Ok);
    int blocks = 0;
    while (f.reader->peekBlock(h) == ReadResult::Ok && f.reader->take(payload) == ReadResult::Ok) ++blocks;
    EXPECT_EQ(blocks, 5000);
    // For about 270 KB this allows only a few reads beyond one per buffer, far fewer than one read
    // per field or per block would make.
    EXPECT_LE(f.source->reads, static_cast<int>(bytes.size() / RecordingReader::kBufferBytes) + 3);
}

TEST(RecordingReader, DroppedPayloadsAreNotRead) {
    RecordingBuilder b;
    for (int i = 0; i < 8; ++i) b.add(cmd::AudioBlockIn, 1, 45000, Bytes(1u << 20, 0x33));  // larger than the buffer
    const Bytes bytes = b.finish();
    Fixture f(bytes, std::size_t{1} << 30);
    TSessionHeader session;
    TCommand join, h;
    TRoomHeader room;
    ASSERT_EQ(f.reader->readHeaders(session, join, room), ReadResult::Ok);
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(f.reader->peekBlock(h), ReadResult::Ok);
        // drop passes over the payload without take.
        f.reader->drop();
    }
    EXPECT_EQ(f.reader->consumed(), static_cast<std::int64_t>(bytes.size()));
    // Under half of the 8 MiB was read, so the payloads were passed over by offset rather than
    // read and discarded.
    EXPECT_LT(f.source->bytesRead, static_cast<std::int64_t>(bytes.size()) / 2);
}

TEST(RecordingReader, PayloadsLargerThanTheBufferArriveWhole) {
    RecordingBuilder b;
    Bytes big(3 * RecordingReader::kBufferBytes + 17);
    // A varying pattern rather than one value, so a misplaced or repeated piece shows in the
    // comparison.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31);
    b.add(cmd::PaintXObject, 1, 45000, big);
    b.add(cmd::TextMessage, 2, 45000, Bytes(10, 1));
    for (const std::size_t chunk : {std::size_t{4093}, std::size_t{1} << 30}) {
        Fixture f(b.finish(), chunk);
        TSessionHeader session;
        TCommand join, h;
        TRoomHeader room;
        Bytes payload;
        ReadResult r;
        while ((r = f.reader->readHeaders(session, join, room)) == ReadResult::NeedMore) {}
        ASSERT_EQ(r, ReadResult::Ok);
        ASSERT_EQ(f.reader->peekBlock(h), ReadResult::Ok);
        // Unlike readHeaders above, peekBlock and take are expected to succeed in one call even
        // with 4093-byte answers.
        ASSERT_EQ(f.reader->take(payload), ReadResult::Ok);
        EXPECT_EQ(payload, big);
        ASSERT_EQ(f.reader->peekBlock(h), ReadResult::Ok);
        // The next block's header is found right after the big payload.
        EXPECT_EQ(h.UserID, 2u);
    }
}

TEST(RecordingReader, ABlockNotYetDownloadedIsNotConsumed) {
    RecordingBuilder b;
    b.add(cmd::TextMessage, 1, 45000, Bytes(500, 1));
    const Bytes bytes = b.finish();
    Fixture f(bytes, std::size_t{1} << 30);
    const auto size = static_cast<std::int64_t>(bytes.size());
    TSessionHeader session;
    TCommand join, h;
    TRoomHeader room;
    Bytes payload;
    // Below 2000 bytes, as in the files test's under-2000 cases, readHeaders must wait.
    f.setLimit(1999, size);
    EXPECT_EQ(f.reader->readHeaders(session, join, room), ReadResult::NeedMore);
    f.setLimit(2245, size);  // one byte short of the room block
    EXPECT_EQ(f.reader->readHeaders(session, join, room), ReadResult::NeedMore);
    // Nothing is consumed while the room block is incomplete: the headers are taken whole or not
    // at all.
    EXPECT_EQ(f.reader->consumed(), 0);
    // The room block ends at 2246; 21 more bytes are one short of a block header, so a block
    // header here is 22 bytes.
    f.setLimit(2246 + 21, size);
    ASSERT_EQ(f.reader->readHeaders(session, join, room), ReadResult::Ok);
    EXPECT_EQ(f.reader->peekBlock(h), ReadResult::NeedMore);  // the header is one byte short
    f.setLimit(size - 1, size);
    // With all but the last byte, the payload is one byte short and the block is still not
    // consumed.
    EXPECT_EQ(f.reader->peekBlock(h), ReadResult::NeedMore);
    EXPECT_FALSE(f.reader->atEnd(false));
    EXPECT_TRUE(f.reader->atEnd(true));  // the download ended: that block never completes
    // Consumed stays at the room block's end, 2246, while the block is incomplete.
    EXPECT_EQ(f.reader->consumed(), 2246);
    f.setLimit(size, size);
    ASSERT_EQ(f.reader->peekBlock(h), ReadResult::Ok);
    ASSERT_EQ(f.reader->take(payload), ReadResult::Ok);
    EXPECT_EQ(payload.size(), 500u);
    EXPECT_TRUE(f.reader->atEnd(false));
}

TEST(RecordingReader, ImpossibleSizesAndFailures) {
    RecordingBuilder b;
    b.add(cmd::TextMessage, 1, 45000, Bytes(10, 1));
    b.add(cmd::TextMessage, 1, 45000, Bytes(10, 1), RecordingReader::kMaxBlockBytes + 1ll);
    const Bytes bytes = b.finish();
    TSessionHeader session;
    TCommand join, h;
    TRoomHeader room;
    Bytes payload;
    {
        Fixture f(bytes, 64);
        // With -1 only kMaxBlockBytes remains to reject the second block, whose header claims one
        // byte more.
        f.setLimit(static_cast<std::int64_t>(bytes.size()), -1);  // size unknown: only the bound
        ASSERT_EQ(f.reader->readHeaders(session, join, room), ReadResult::Ok);
        ASSERT_EQ(f.reader->peekBlock(h), ReadResult::Ok);
        ASSERT_EQ(f.reader->take(payload), ReadResult::Ok);
        EXPECT_EQ(f.reader->peekBlock(h), ReadResult::TooLarge);
    }
    {
        RecordingBuilder fits;
        fits.add(cmd::TextMessage, 1, 45000, Bytes(10, 1));
        fits.add(cmd::TextMessage, 1, 45000, Bytes(10, 1));
        const Bytes two = fits.finish();
        Fixture f(two, 64);
        // The file is to hold 12 bytes less than the second block needs.
        f.setLimit(static_cast<std::int64_t>(two.size()), static_cast<std::int64_t>(two.size()) - 12);
        ASSERT_EQ(f.reader->readHeaders(session, join, room), ReadResult::Ok);
        ASSERT_EQ(f.reader->peekBlock(h), ReadResult::Ok);
        ASSERT_EQ(f.reader->take(payload), ReadResult::Ok);
        // The second block would end past the expected size, so it is refused as too large rather
        // than waited for.
        EXPECT_EQ(f.reader->peekBlock(h), ReadResult::TooLarge);
        Fixture g(two, 64);
        // 2000 expected bytes is less than the 2246 the headers take, so the head is rejected as
        // bad rather than waited on.
        g.setLimit(static_cast<std::int64_t>(two.size()), 2000);  // not even the room block fits
        EXPECT_EQ(g.reader->readHeaders(session, join, room), ReadResult::BadHeader);
    }
    {
        Fixture f(bytes, 64);
        f.source->failing = true;
        // The source's -1 becomes Failed, and with the download ended the reader counts as at its
        // end.
        EXPECT_EQ(f.reader->readHeaders(session, join, room), ReadResult::Failed);
        EXPECT_TRUE(f.reader->atEnd(true));
    }
}

}  // namespace
}  // namespace veltrin::playback

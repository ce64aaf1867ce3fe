// Writes a small seed corpus of valid inputs for each harness: <dir>/<harness>/<name>.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string_view>

#include "playback/RecordingBuilder.h"
#include "wire/AppShareRecords.h"
#include "wire/BoardStream.h"
#include "wire/CommandIds.h"
#include "wire/Handshake.h"
#include "wire/PaintObjectHeader.h"
#include "wire/RecorderConfiguration.h"
#include "wire/Records.h"
#include "wire/ServerHandshake.h"
#include "wire/VCTools.h"
#ifdef VELTRIN_SEEDS_WITH_SPEEX
#include "audio/AudioFormat.h"
#include "audio/SpeexCodec.h"
#endif

using namespace veltrin;

namespace {

// Creates the whole directory chain first, so each seed family can write into a fresh tree. The
// file is opened in binary mode, so the bytes land unchanged, and a seed of the same name is
// truncated and rewritten on each run.
void save(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
    std::filesystem::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Starts the buffer with the one selector byte and lets writeToMD append the record after it. For
// example, withSelector(3, pack) gives the byte 3 followed by the bytes of the status pack.
template <class Record>
Bytes withSelector(std::uint8_t selector, const Record& r) {
    Bytes md{selector};
    r.writeToMD(md);
    return md;
}

// Every seed in this folder begins with its own leading byte. Bytes 0 to 10 and 16 to 20 come
// through withSelector, and 11, 12, 13 and 15 are written by hand below. Each record sets only a
// few fields and leaves the rest at the type's defaults.
void recordSeeds(const std::filesystem::path& dir) {
    TClientRecord client;
    client.UID = 42;
    client.DisplayName = "Ada";
    client.E_RoomID = 1001;
    client.UserName = "ada";
    client.CreateDateTime = VCTools::DoubleToNSDate(45000);
    save(dir, "client-record", withSelector(0, client));

    TRoomHeader room;
    room.ID = 1001;
    room.Name = "Room";
    room.AllowVideo = true;
    room.MikesCount = 4;
    save(dir, "room-header", withSelector(1, room));

    TUserItem user;
    user.UID = 7;
    user.UserTypeID = 1000;
    // The literal is split in two because a hex escape runs on as long as hex digits follow.
    // Written as one literal, "c" and "e" would join the last escape into one out-of-range value.
    user.DisplayName =
        "Gr\xC3\xA1"
        "ce";
    user.BirthDate = 12345.5;
    save(dir, "user-item", withSelector(2, user));

    TClientStatusPack pack;
    pack.UID = 7;
    pack.MotionStatus = 1001;
    pack.Board_BoardAllowed = true;
    save(dir, "status-pack", withSelector(3, pack));

    TTextMessage message;
    message.FromUID = 7;
    message.Text = "Hi \xF0\x9F\x98\x80";
    save(dir, "text-message", withSelector(4, message));

    TSimpleLogin login;
    login.Username = "u";
    login.Password = "p";
    save(dir, "simple-login", withSelector(5, login));

    TAccountDataEx account;
    account.CID = 3;
    account.CompanyName = "School";
    save(dir, "account-data", withSelector(6, account));

    TClientSystemRecord system;
    system.DeviceModel = "PC";
    system.OSVersion = "12";
    system.HRes = 1920;
    save(dir, "client-system", withSelector(7, system));

    TPingPacket ping;
    ping.ID = 1;
    ping.Text = "Yes or no?";
    save(dir, "ping-packet", withSelector(8, ping));

    TFileInfo file;
    file.FileName = "a.pdf";
    file.UploadDateTime = 45000.5;
    save(dir, "file-info", withSelector(9, file));

    TFileInfo1 file1;
    file1.FileName = "b.pdf";
    file1.GroupName = "Week 1";
    save(dir, "file-info1", withSelector(10, file1));

    // The selector 11 is followed by a byte equal to the fixed width passed just below. After it
    // come three VCTools string encodings, one after another in a single input.
    Bytes strings{11, 20};
    VCTools::writeFixedStringMD(strings, "fixed", 20);
    VCTools::writeStringIntSizeMD(strings, "sized \xC3\xA9");
    VCTools::writeUTF16LEIntStringMD(strings, "wide \xF0\x9F\x98\x80");
    save(dir, "strings", strings);

    // The handshake seed is the byte 12 (the "\x0C" written by hand), then the version answer
    // carrying the server identity, then the log-on answer carrying the client record built above.
    // The two answers appear in that order.
    MemoryOutputStream answer;
    answer.write("\x0C", 1);
    const VersionIdentity server{"8.1", "Apr-01-2015"};
    writeVersionAnswer(answer, 0, &server);
    writeLogOnAnswer(answer, 0, &client);
    save(dir, "client-handshake", answer.data());

    // The server-side opening is built field by field in this order: the client version and its
    // date, each padded to its fixed field width, then the Main selector as a big-endian int, then
    // the login record reused from above.
    Bytes opening{13};
    VCTools::writeFixedStringMD(opening, kClientVersion, kVersionFieldSize);
    VCTools::writeFixedStringMD(opening, kClientVersionDate, kVersionDateFieldSize);
    VCTools::writeBEIntMD(opening, selector::Main);
    login.writeToMD(opening);
    save(dir, "server-handshake", opening);

    // The bytes are listed by hand rather than produced by a writer, so the seed holds exactly
    // these six bytes after the selector 15.
    Bytes wide{15};
    wide.insert(wide.end(), {0x61, 0x00, 0x3D, 0xD8, 0x00, 0xDE});
    save(dir, "unicode", wide);

    // ObjectSize announces 40 bytes, but no body follows, so this seed is the header alone.
    TPaintObjectHeader paint;
    paint.UserId = 7;
    paint.ObjectSize = 40;
    save(dir, "paint-object-header", withSelector(16, paint));
    TAppShareStruct share;
    share.ShareUserName = "Ada";
    share.ScaleFactorX = share.ScaleFactorY = 0.5;
    save(dir, "app-share", withSelector(17, share));
    TAppShareFrame shareFrame;
    shareFrame.FrameNo = 3;
    shareFrame.KeyFrame = true;
    save(dir, "app-share-frame", withSelector(18, shareFrame));
    TAppShareControlPacket control;
    control.EventType = 1;
    save(dir, "app-share-control", withSelector(19, control));
    TRecorderConfiguration recorder;
    recorder.RecorderName = "Recorder";
    save(dir, "recorder-configuration", withSelector(20, recorder));
}

// The leading byte 5 is followed by four commands with ids 57 to 60. Command i announces i*3
// payload bytes and is followed by exactly that many copies of the byte i. So i = 0 has an empty
// payload and i = 3 has nine bytes of 3.
void frameSeeds(const std::filesystem::path& dir) {
    Bytes frames{5};
    for (int i = 0; i < 4; ++i) {
        // The fourth constructor argument is the payload size, as in frame() below. It must equal
        // the bytes inserted after the header, or the reader would take the next header as
        // payload.
        TCommand c(57 + i, 5, 300, static_cast<std::uint32_t>(i * 3));
        c.TimeStamp = 45000.25;
        VCTools::writeCommandMD(frames, c);
        frames.insert(frames.end(), static_cast<std::size_t>(i * 3), static_cast<std::uint8_t>(i));
    }
    save(dir, "frames", frames);
    // A single command with no payload, built with the three-argument constructor, behind a
    // leading 0.
    Bytes single{0};
    VCTools::writeCommandMD(single, TCommand(cmd::KeepAlive, 5, 300));
    save(dir, "keep-alive", single);
}

// Compresses the same kind of input at two levels, 9 and 1: a repetitive sentence, and 5000 zero
// bytes. The packed buffer is reused for the second seed.
void decompressSeeds(const std::filesystem::path& dir) {
    const std::string text = "the quick brown fox jumps over the lazy dog, again and again and again";
    Bytes packed;
    VCTools::compressData(text.data(), text.size(), 9, packed);
    save(dir, "text", packed);
    const Bytes zeros(5000, 0);
    VCTools::compressData(zeros.data(), zeros.size(), 1, packed);
    save(dir, "zeros", packed);
}

// A paint object body written field by field (the encoder itself needs Qt): kind `kind`, with a
// three-point stroke for kinds 7 and 8.
Bytes paintBody(std::int32_t id, std::int32_t kind) {
    Bytes md;
    // The order of these writes is the layout of the object body. Adding, removing or moving a
    // field shifts every field after it. The first seven ints are the id, a fixed 101, the kind
    // and four further ints.
    for (std::int32_t v : {id, 101, kind, 10, 20, 200, 180}) VCTools::writeIntMD(md, v);
    VCTools::writeBooleanMD(md, true);
    VCTools::writeIntMD(md, 2);
    VCTools::writeUTF8IntStringMD(md, "Text");
    VCTools::writeUTF8IntStringMD(md, "Helvetica");
    VCTools::writeIntMD(md, 12);
    VCTools::writeIntMD(md, 0);
    for (std::uint8_t c : {0, 0, 255, 0}) VCTools::writeByteMD(md, c);
    VCTools::writeIntMD(md, -16);
    VCTools::writeIntMD(md, 0);
    for (bool b : {true, false, false, false}) VCTools::writeBooleanMD(md, b);
    VCTools::writeIntMD(md, 15);
    VCTools::writeBooleanMD(md, false);
    for (std::uint8_t c : {255, 0, 0, 0, 255, 255, 255, 0}) VCTools::writeByteMD(md, c);
    VCTools::writeIntMD(md, 0);
    VCTools::writeBooleanMD(md, false);
    // Only kinds 7 and 8 get a count of 3 followed by six ints, two per point. That gives the
    // points (1, 2), (30, 40) and (500, 60).
    if (kind == 7 || kind == 8) {
        VCTools::writeIntMD(md, 3);
        for (std::int32_t v : {1, 2, 30, 40, 500, 60}) VCTools::writeIntMD(md, v);
    }
    // This boolean closes every body, whether or not a stroke was written.
    VCTools::writeBooleanMD(md, false);
    return md;
}

// Builds three board objects of kinds 1, 3 and 7 and writes them in four shapes. These are
// snapshots behind a leading 3 in board_stream, the same snapshots behind a leading 1 in
// board_snapshot, a head followed by bare bodies, and one header-plus-body update per object in
// paint_object.
void boardSeeds(const std::filesystem::path& root) {
    TBoardStreamHead head;
    head.Index = 2;
    head.BoardId = "wb-2";
    head.Title = "Größe";
    head.OriginalW = 1024;
    head.OriginalH = 768;
    std::vector<TBoardStreamObject> objects;
    for (std::int32_t kind : {1, 3, 7}) {
        TBoardStreamObject o;
        o.Header.UserId = 101;
        o.Header.BoardIndex = 2;
        // LocalIndex is computed before push_back, so the objects are numbered 1, 2 and 3. The
        // same number is passed to paintBody as the body's id.
        o.Header.LocalIndex = static_cast<std::int32_t>(objects.size()) + 1;
        o.Body = paintBody(o.Header.LocalIndex, kind);
        objects.push_back(o);
    }
    Bytes withHeaders;
    BoardStream::writeSnapshotMD(withHeaders, head, objects);
    // A second snapshot goes into the same buffer right after the first. It is a copy of the head
    // with Index 3, BoardLoaded false and no objects.
    TBoardStreamHead notLoaded = head;
    notLoaded.Index = 3;
    notLoaded.BoardLoaded = false;
    BoardStream::writeSnapshotMD(withHeaders, notLoaded, {});
    Bytes stream{3};
    stream.insert(stream.end(), withHeaders.begin(), withHeaders.end());
    save(root / "board_stream", "two-boards", stream);
    Bytes snapshot{1};
    snapshot.insert(snapshot.end(), withHeaders.begin(), withHeaders.end());
    save(root / "board_snapshot", "with-headers", snapshot);
    Bytes file{0};
    // ObjectCount is set only here, after the snapshots were written. The head in the board file
    // therefore counts the three bodies that follow it without any per-object headers.
    head.ObjectCount = static_cast<std::int32_t>(objects.size());
    BoardStream::writeHeadMD(file, head);
    for (const TBoardStreamObject& o : objects) file.insert(file.end(), o.Body.begin(), o.Body.end());
    save(root / "board_snapshot", "board-file", file);
    for (const TBoardStreamObject& o : objects) {
        Bytes update;
        TPaintObjectHeader h = o.Header;
        // ObjectSize is set to the body's real length, so each update's header announces exactly
        // the bytes appended after it.
        h.ObjectSize = static_cast<std::int32_t>(o.Body.size());
        h.writeToMD(update);
        update.insert(update.end(), o.Body.begin(), o.Body.end());
        // The update files are named object-1 to object-3, after LocalIndex.
        save(root / "paint_object", "object-" + std::to_string(h.LocalIndex), update);
    }
}

// A small share's description followed by one body: inflated and compressed, key and XOR.
void shareSeeds(const std::filesystem::path& dir) {
    TAppShareStruct share;
    share.PixFrmt = 6;
    share.TargetWidth = 13;
    share.TargetHeight = 5;
    share.PiecesPerLine = 5;
    // The body opens with a byte 6 and then three little-endian 32-bit values: 13, 5 and 5. These
    // match the format, width, height and pieces per line set above. The loop below changes only
    // PixFrmt, so every variant's body keeps the leading 6.
    Bytes body{6, 13, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0};
    for (std::uint32_t y = 0; y < 5; ++y)
        for (std::uint32_t j = 0; j < 5; ++j) {
            // Each of the five rows has five pieces: four of 2 and a last one of 5. Their sum, 4*2
            // + 5 = 13, equals TargetWidth.
            const std::uint32_t n = j == 4 ? 5 : 2;
            // Each piece starts with its row, piece number and count, each as four little-endian
            // bytes. Then come count*3 bytes.
            for (std::uint32_t v : {y, j, n})
                for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
            // The largest value here is 4*40 + 4*7 + 14 = 202, so the byte never wraps.
            for (std::uint32_t i = 0; i < n * 3; ++i) body.push_back(static_cast<std::uint8_t>(y * 40 + j * 7 + i));
        }
    for (std::uint8_t format : {std::uint8_t{6}, std::uint8_t{5}, std::uint8_t{3}}) {
        share.PixFrmt = format;
        Bytes plain;
        share.writeToMD(plain);
        // packed is copied before the body is appended, so the compressed variant carries the same
        // description followed by the compressed body.
        Bytes packed = plain;
        plain.insert(plain.end(), body.begin(), body.end());
        save(dir, "body-" + std::to_string(format), plain);
        Bytes z;
        VCTools::compressData(body.data(), body.size(), 9, z);
        packed.insert(packed.end(), z.begin(), z.end());
        save(dir, "zlib-" + std::to_string(format), packed);
    }
}

// Small recordings behind the recording harness's four knob bytes: one plain, one played as it
// downloads with jumps, one with a lying header, one damaged after a few blocks.
void recordingSeeds(const std::filesystem::path& dir) {
    // Blocks cycle through five commands. Each one is 0.3/86400 later than the one before. For
    // pointer blocks (i = 1, 6, 11), odd i use the running time and even i fall back to the start
    // time 45000.0, so timestamps go backwards within a recording.
    auto lesson = [](int blocks) {
        playback::RecordingBuilder b(45000.0);
        for (int i = 0; i < blocks; ++i) {
            const double t = 45000.0 + i * 0.3 / 86400.0;
            switch (i % 5) {
            case 0: b.add(cmd::AudioBlockIn, 5, t, Bytes(320, 0x55)); break;
            case 1: b.add(cmd::Pointer, 5, i % 2 ? t : 45000.0, Bytes(12, 1)); break;
            case 2: b.add(cmd::TextMessage, 5, t, Bytes(40, 2)); break;
            case 3: b.add(cmd::PaintXObject, 5, t, Bytes(120, 3)); break;
            default: b.add(cmd::ForceDocDownload, 5, t, Bytes(8, 4)); break;
            }
        }
        return b;
    };
    // Puts the harness's knob bytes, four in every call here, ahead of the finished recording
    // bytes.
    auto withKnobs = [](std::initializer_list<std::uint8_t> knobs, const Bytes& file) {
        Bytes out(knobs);
        out.insert(out.end(), file.begin(), file.end());
        return out;
    };
    save(dir, "plain", withKnobs({0, 0, 0, 0}, lesson(12).finish()));
    save(dir, "played-growing-with-jumps", withKnobs({4, 17, 3, 5}, lesson(14).finish()));
    save(dir, "size-unknown-played", withKnobs({5, 90, 40, 0}, lesson(10).finish()));
    auto lying = lesson(10);
    // The header claims 3 blocks although ten were added, and finish is called with false only for
    // this seed.
    lying.sessionHeader().BlocksCount = 3;
    save(dir, "lying-count", withKnobs({6, 3, 9, 7}, lying.finish(false)));
    auto damaged = lesson(6);
    // This is the only add call given a fifth argument: 0xFFFFFFFF, the largest 32-bit unsigned
    // value. The seed is saved as huge-block.
    damaged.add(cmd::TextMessage, 5, 45000.0, Bytes(16, 9), 0xFFFFFFFFll);
    save(dir, "huge-block", withKnobs({7, 1, 2, 3}, damaged.finish()));
    // A block larger than the harness's reading buffer, which is read straight into its payload.
    auto large = lesson(3);
    large.add(cmd::TextMessage, 5, 45000.0, Bytes(5000, 'x'));
    large.add(cmd::TextMessage, 5, 45000.0, Bytes(16, 'y'));
    save(dir, "block-past-the-buffer", withKnobs({0, 0, 0, 0}, large.finish()));
    // The same large recording is saved again with the knobs of the growing, jumping seed above.
    save(dir, "block-past-the-buffer-trickled", withKnobs({4, 17, 3, 5}, large.finish()));
}

// The proxy's side of SOCKS handshakes behind the harness's knob byte (bit 0 SOCKS 5, bits 1-2 the
// destination, bit 3 a user): granted, refused, and every form of bound address.
void socksSeeds(const std::filesystem::path& dir) {
    // Each seed is one knob byte followed by the reply bytes, written out literally.
    save(dir, "v4-granted", {0x00, 0, 90, 0x1f, 0x90, 127, 0, 0, 1});
    save(dir, "v4-refused", {0x00, 0, 91, 0, 0, 0, 0, 0, 0});
    save(dir, "v4-name-granted", {0x04, 0, 90, 0, 0, 0, 0, 0, 0});
    save(dir, "v5-ipv4", {0x01, 5, 0, 5, 0, 0, 1, 10, 0, 0, 1, 0x1f, 0x90});
    save(dir, "v5-password-ipv4", {0x09, 5, 2, 1, 0, 5, 0, 0, 1, 10, 0, 0, 1, 0x1f, 0x90});
    save(dir, "v5-password-refused", {0x09, 5, 2, 1, 1});
    save(dir, "v5-no-method", {0x01, 5, 0xff});
    // The IPv6 seed is assembled in three steps: its leading bytes, then sixteen zero bytes (the
    // length of an IPv6 address), then two trailing bytes.
    Bytes v6{0x03, 5, 0, 5, 0, 0, 4};
    v6.insert(v6.end(), 16, 0);
    v6.insert(v6.end(), {0x1f, 0x90});
    save(dir, "v5-ipv6", v6);
    // The byte 5 before the name matches the five letters that follow it.
    save(dir, "v5-name", {0x05, 5, 0, 5, 0, 0, 3, 5, 'p', 'r', 'o', 'x', 'y', 0x1f, 0x90});
    save(dir, "v5-refused", {0x01, 5, 0, 5, 5, 0, 1, 0, 0, 0, 0, 0, 0});
    save(dir, "v5-unknown-address", {0x01, 5, 0, 5, 0, 0, 9});
}

// Writes a command header announcing payload.size() and then the payload itself, so frames can be
// joined back to back. The result defaults to 0 and is set to 1 only for the failed-deletion seed.
Bytes frame(cmd::Id id, const Bytes& payload, std::uint16_t result = 0) {
    TCommand c(id, 5, 300, static_cast<std::uint32_t>(payload.size()));
    c.Result = result;
    Bytes md;
    VCTools::writeCommandMD(md, c);
    md.insert(md.end(), payload.begin(), payload.end());
    return md;
}

// Works for any record type with these eight fields. It is used here with both TFileInfo and
// TFileInfo1, and it fills every field with fixed text and numbers apart from id and name.
template <class Record>
Record libraryEntry(std::int32_t id, const std::string& name) {
    Record r;
    r.ID = id;
    r.FileName = name;
    r.OriginalName = "Original " + name;
    r.FileSize = 1234;
    r.FileType = "pdf";
    r.Comment1 = "for the next lesson";
    r.UploadUser = "Teacher";
    r.UploadDateTime = 45000.5;
    return r;
}

// The library's three lists, a forced download, failed deletions and the browser's two addresses,
// each as one frame, and all of them in one input.
void librarySeeds(const std::filesystem::path& dir) {
    Bytes docs;
    // The first shared document has an empty file name. No count is written before these three
    // entries, while the links list below starts with the int 2.
    libraryEntry<TFileInfo>(2, "").writeToMD(docs);
    libraryEntry<TFileInfo>(11, "lesson.pdf").writeToMD(docs);
    libraryEntry<TFileInfo>(12, "notes.txt").writeToMD(docs);
    Bytes links;
    VCTools::writeIntMD(links, 2);
    libraryEntry<TFileInfo>(21, "https://example.org/").writeToMD(links);
    libraryEntry<TFileInfo>(22, "http://example.net/a?b").writeToMD(links);
    Bytes presentations;
    // The presentations payload starts with two ints, 0 and then 1, before its single TFileInfo1
    // entry.
    VCTools::writeIntMD(presentations, 0);
    VCTools::writeIntMD(presentations, 1);
    auto slides = libraryEntry<TFileInfo1>(31, "slides.pdf");
    slides.RoomId = 300;
    slides.GroupName = "Group A";
    slides.writeToMD(presentations);
    Bytes forced;
    libraryEntry<TFileInfo>(41, "homework.pdf").writeToMD(forced);
    Bytes url;
    // The address is written into a fixed field of 250 bytes.
    VCTools::writeFixedStringMD(url, "https://example.org/lesson", 250);
    Bytes linkOpen;
    libraryEntry<TFileInfo>(51, "https://example.org/open").writeToMD(linkOpen);

    // all and names are parallel arrays. The loop indexes names with the size of all, so both must
    // keep the same length and order.
    const Bytes all[] = {frame(cmd::LoadSharedDocs, docs),         frame(cmd::LoadInternetLinks, links),
                         frame(cmd::LoadPresentations, presentations), frame(cmd::ForceDocDownload, forced),
                         frame(cmd::DeleteResourceType2, {}, 1),       frame(cmd::GetUrl, url),
                         frame(cmd::InetLinkOpen, linkOpen)};
    const char* names[] = {"shared-docs", "internet-links", "presentations", "forced-download",
                           "delete-failed", "get-url", "link-open"};
    Bytes together;
    for (std::size_t i = 0; i < std::size(all); ++i) {
        save(dir, names[i], all[i]);
        together.insert(together.end(), all[i].begin(), all[i].end());
    }
    // The "all" seed joins the seven frames. Each header announces its own payload size, so a
    // reader can walk from one frame to the next.
    save(dir, "all", together);
}

// Addresses behind the harness's form byte (0 UTF-8, 1 UTF-16, 2 Latin-1).
void urlSeeds(const std::filesystem::path& dir) {
    const std::string_view addresses[] = {"http://example.com/a", "https://user@example.org:8443/p?q=1#f",
                                          "about:blank", "about:blank#x", "javascript:alert(1)",
                                          "file:///etc/passwd", "HTTP://EXAMPLE.COM", "data:text/html,hi",
                                          "http://", "view-source:http://example.com", "example.com/page",
                                          "ftp://example.com/f"};
    int n = 0;
    // Each address becomes form byte 0 followed by its raw bytes. The files are numbered utf8-0 to
    // utf8-11 in list order.
    for (const auto address : addresses) {
        Bytes b{0};
        b.insert(b.end(), address.begin(), address.end());
        save(dir, "utf8-" + std::to_string(n++), b);
    }
    // The address, itself ending in a newline, sits between the bytes 0, newline, 0 in front and a
    // trailing 0.
    Bytes wrapped{0, '\n', 0};
    const std::string_view inner = "https://example.com/\n";
    wrapped.insert(wrapped.end(), inner.begin(), inner.end());
    wrapped.push_back(0);
    save(dir, "wrapped", wrapped);
    Bytes wide{1};
    // Each byte becomes a little-endian 16-bit unit with a zero high byte. The cast to uint8_t
    // keeps the escaped byte from sign-extending when char is signed.
    for (char c : std::string_view("https://\xe9xample.com/")) {
        wide.push_back(static_cast<std::uint8_t>(c));
        wide.push_back(0);
    }
    save(dir, "utf16", wide);
    Bytes latin{2};
    for (char c : std::string_view("http://caf\xe9.example/")) latin.push_back(static_cast<std::uint8_t>(c));
    save(dir, "latin1", latin);
}

#ifdef VELTRIN_SEEDS_WITH_SPEEX
// Voice behind the harness's two knob bytes: blocks the encoder made from a tone (decoded as they
// come), and the tone itself for the harness to encode.
void speexSeeds(const std::filesystem::path& dir) {
    // The tone is 8000 * sin(0.07 * i), well inside the 16-bit range. Each sample is also stored
    // in pcm, low byte first.
    std::array<std::int16_t, audio::kSamplesPerBlock> tone{};
    Bytes pcm;
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(i) * 0.07));
        pcm.push_back(static_cast<std::uint8_t>(tone[i] & 0xff));
        pcm.push_back(static_cast<std::uint8_t>((tone[i] >> 8) & 0xff));
    }
    audio::VoiceEncoder encoder;
    Bytes blocks{79, 0x00};
    // Three blocks are encoded from the same tone by one encoder and appended after the two knob
    // bytes.
    for (int b = 0; b < 3; ++b) {
        std::array<std::uint8_t, audio::kVoiceBlockBytes> block{};
        encoder.encode(tone, block);
        blocks.insert(blocks.end(), block.begin(), block.end());
    }
    save(dir, "blocks", blocks);
    // Only the two knob bytes are changed. The same encoded blocks are saved again under another
    // name.
    blocks[0] = 30;
    blocks[1] = 0x1f;
    save(dir, "blocks-quieter-odd-sizes", blocks);
    // Two knob bytes followed by the raw little-endian PCM tone, for the harness to encode itself.
    Bytes encode{90, 0xe0};
    encode.insert(encode.end(), pcm.begin(), pcm.end());
    save(dir, "encode-tone", encode);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is accepted; anything else prints the usage line and returns 2.
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <seed directory>\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    recordSeeds(root / "record_readers");
    frameSeeds(root / "frame_reader");
    decompressSeeds(root / "decompress");
    // boardSeeds gets the root itself because it writes into three folders of its own.
    boardSeeds(root);
    shareSeeds(root / "share_frame");
    recordingSeeds(root / "recording_reader");
    socksSeeds(root / "socks_replies");
    librarySeeds(root / "library_lists");
    urlSeeds(root / "url_policy");
#ifdef VELTRIN_SEEDS_WITH_SPEEX
    speexSeeds(root / "speex_packets");
#endif
    return 0;
}

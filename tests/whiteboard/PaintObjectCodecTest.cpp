/*
 * Tests the byte form of paint objects. A reference rectangle and its expected body, as hex, are
 * compared byte for byte against two writers: SaveToMD appends to a byte vector, and SaveToStream
 * writes to a stream. The two differ only in each colour's fourth byte. The same expected body
 * also locates the trailing stroke point count and image flag, which later tests edit to build
 * stroke, image and malformed bodies. These are read back with LoadFromStream, which must fail
 * cleanly on bad input and keep a received picture's bytes until its pixels change.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <string>

#include "whiteboard/ImageCodec.h"
#include "whiteboard/PaintCodec.h"
#include "whiteboard/TPaintObject.h"
#include "wire/Streams.h"
#include "wire/VCTools.h"

using namespace veltrin;
using namespace veltrin::wb;

namespace {

// Only hex digits count, so spaces and other separators in the literals are ignored. Digits are
// taken in pairs, "ff 7f" giving {0xff, 0x7f}; an odd last digit is dropped.
Bytes hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text) {
        // The cast to unsigned char keeps std::isxdigit defined for chars with the high bit set.
        if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// User 101, object 1, board 3. Its colour bytes are ff 00 00 for red and 00 ff 7f for the
// background.
TPaintObject rectangle() {
    TPaintObject o(101, 1, 3);
    o.FTyp = kRectangle;
    o.FX = 10;
    o.FY = 20;
    o.FX2 = 30;
    o.FY2 = 40;
    o.FPenWidth = 3;
    o.FText = "";
    o.FFont.fontSize = 12;
    o.FColor = PaintColor::redColor();
    o.FBackColor = PaintColor::rgb(0, 1, 0.5);
    return o;
}

// The body of rectangle() as both writers must produce it, with `fourth` the colours' last byte.
std::string rectangleBody(const std::string& fourth) {
    // The font height f0ffffff is -16, because fontHeight(12) = -(12 x 96 / 72). The fourth colour
    // byte is "00" from SaveToMD and "ff" from SaveToStream.
    return "01000000 65000000 01000000 0a000000 14000000 1e000000 28000000"  // id uid kind corners
           "01 03000000 00000000"                                             // transparent pen text
           "00000000 0c000000 00000000 000000" + fourth +                     // font name size 0 colour
           "f0ffffff 00000000 00 00 00 00"                                    // height -16, 0, flags
           "0f000000 00"                                                      // radius frame
           "ff0000" + fourth + "00ff7f" + fourth +                            // colour back colour
           "00000000 00"                                                      // quadrant multiline
           "00";                                                              // no image
}

// Loads into the given object, so fields the body leaves out, such as an image when the flag is 0,
// keep their earlier values. EXPECT rather than ASSERT lets the object be returned even when the
// load fails.
TPaintObject readBody(const Bytes& body, TPaintObject into = {}) {
    MemoryInputStream in(body);
    EXPECT_TRUE(into.LoadFromStream(in));
    return into;
}

}  // namespace

TEST(PaintCodec, ColourFourthByteDependsOnWriterAndReaderMakesItOpaque) {
    const PaintColor half{1.0, 0.5, 0.2, 0.5};
    Bytes md;
    // The vector writer puts 00 as the fourth byte. The stream writer puts the alpha, 0.5 giving
    // 7f. Components 0.5 and 0.2 become 127 (7f) and 51 (33).
    PaintCodec::writeColorMD(md, half);
    EXPECT_EQ(md, hex("ff 7f 33 00"));
    MemoryOutputStream os;
    ASSERT_TRUE(PaintCodec::writeColor(os, half));
    EXPECT_EQ(os.data(), hex("ff 7f 33 7f"));

    MemoryInputStream in(hex("ff 7f 33 7f"));
    // Reading ignores the fourth byte and always gives alpha 1.0.
    const PaintColor back = PaintCodec::readColor(in);
    EXPECT_EQ(back, (PaintColor{1.0, 127 / 255.0, 51 / 255.0, 1.0}));
    // Every byte survives a read and a write.
    for (int b = 0; b < 256; ++b) {
        // Each byte 0..255 read as red and turned back by colorComponent gives the same byte.
        MemoryInputStream one(Bytes{static_cast<std::uint8_t>(b), 0, 0, 0});
        EXPECT_EQ(PaintCodec::colorComponent(PaintCodec::readColor(one).red), b);
    }
}

// The height is size x 96 / 72, truncated and negated: 10 gives 13.33, so -13; 11 gives 14.67, so
// -14, not -15.
TEST(PaintCodec, FontHeightIsIntegerPixelsNegated) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{12, -16}, {10, -13}, {11, -14}, {0, 0}, {1, -1},
                                                           {2147483647, -2147483647}};
    for (auto [size, height] : cases) {
        // For the largest int the expected value is computed in 64-bit arithmetic, since size x 96
        // does not fit 32 bits.
        if (size == 2147483647) {
            // The product does not fit 32 bits; the result must still be the truncated quotient.
            EXPECT_EQ(PaintCodec::fontHeight(size), static_cast<std::int32_t>(-(2147483647LL * 96 / 72))) << size;
        } else {
            EXPECT_EQ(PaintCodec::fontHeight(size), height) << size;
        }
    }
}

TEST(PaintCodec, FontRecordAndStyleSuffixesOnReading) {
    VeltrinFont font{"Helvetica", 11, true, true, PaintColor::blueColor()};
    Bytes md;
    PaintCodec::writeFontMD(md, font);
    // The name is written after its length, 9. The height -14 (f2ffffff) comes from size 11, and
    // the bold and italic flags are 01 01.
    EXPECT_EQ(md, hex("09000000 48656c766574696361 0b000000 00000000 0000ff00 f2ffffff 00000000 01 01 00 00"));

    MemoryInputStream in(md);
    VeltrinFont read;
    PaintCodec::readVeltrinFont(in, read);
    // Reading appends "-Bold-Italic" to the name. buffered() of 0 shows the whole record was
    // consumed.
    EXPECT_EQ(read.fontName, "Helvetica-Bold-Italic");
    EXPECT_EQ(read.fontSize, 11);
    EXPECT_TRUE(read.isBold);
    EXPECT_TRUE(read.isItalic);
    EXPECT_EQ(read.fontColor, PaintColor::blueColor());
    EXPECT_EQ(in.buffered(), 0u);

    // The name goes out as held, suffixes included.
    Bytes again;
    // The suffixed name is 21 characters, so the length prefix becomes 0x15.
    PaintCodec::writeFontMD(again, read);
    EXPECT_EQ(Bytes(again.begin(), again.begin() + 4), hex("15000000"));
}

TEST(TPaintObject, DefaultsOfANewObject) {
    const TPaintObject o(7, 3, 2);
    EXPECT_EQ(o.FUserID, 7);
    EXPECT_EQ(o.FObjectID, 3);
    EXPECT_EQ(o.FBorardIndex, 2);
    EXPECT_EQ(o.FTyp, kNone);
    EXPECT_EQ(o.FColor, PaintColor::blackColor());
    EXPECT_EQ(o.FBackColor, PaintColor::whiteColor());
    EXPECT_EQ(o.FRndRectRadius, 15);
    EXPECT_TRUE(o.FTransparent);
    EXPECT_FALSE(o.FFrame);
    EXPECT_EQ(o.FPenWidth, 1);
    EXPECT_EQ(o.FText, "Text");
    EXPECT_EQ(o.FImageType, 2);
    EXPECT_FALSE(o.hasImage());
    EXPECT_EQ(o.FFont, VeltrinFont{});
}

// Both writers give the same bytes except for the fourth colour byte. The header for a new object
// records the body's length.
TEST(TPaintObject, RectangleBodyByteExactInBothWriters) {
    const TPaintObject o = rectangle();
    Bytes md;
    o.SaveToMD(md, true, 2);
    EXPECT_EQ(md, hex(rectangleBody("00")));

    MemoryOutputStream os;
    ASSERT_TRUE(o.SaveToStream(os, true, 2));
    EXPECT_EQ(os.data(), hex(rectangleBody("ff")));

    const TPaintObjectHeader h = o.header(TPaintObjectHeader::kNewObject, static_cast<std::int32_t>(md.size()));
    EXPECT_EQ(h, (TPaintObjectHeader{101, 0, 3, 1, false, static_cast<std::int32_t>(md.size())}));
}

// For stroke kinds the point count and points go just before the has-image byte. Each coordinate
// is written truncated toward zero: 1.9 gives 1, -2.7 gives -2 (feffffff), 300.2 gives 300
// (2c010000). Two points add 4 + 16 bytes.
TEST(TPaintObject, StrokePointsAreWrittenTruncatedOnlyForStrokeKinds) {
    TPaintObject stroke = rectangle();
    stroke.FTyp = kPencil;
    stroke.FHandPoints = {{1.9, -2.7}, {300.2, 4.0}};
    Bytes withPoints;
    stroke.SaveToMD(withPoints, true, 2);
    const Bytes base = hex(rectangleBody("00"));
    const std::size_t tail = base.size() - 1;  // everything before the has-image byte
    ASSERT_EQ(withPoints.size(), base.size() + 4 + 16);
    EXPECT_EQ(Bytes(withPoints.begin() + tail, withPoints.end()),
              hex("02000000 01000000 feffffff 2c010000 04000000 00"));

    stroke.FHandPoints.clear();
    Bytes noPoints;
    stroke.SaveToMD(noPoints, true, 2);
    // An empty stroke still writes a zero count.
    EXPECT_EQ(Bytes(noPoints.begin() + tail, noPoints.end()), hex("00000000 00"));

    const TPaintObject back = readBody(withPoints);
    EXPECT_EQ(back.FHandPoints, (std::vector<HandPoint>{{1, -2}, {300, 4}}));
    // A negative count reads as no points and the rest of the body still lines up.
    Bytes negative = noPoints;
    // A count of -1 reads as no points and consumes no point bytes, so the following has-image
    // byte is still read in place.
    negative[tail] = 0xff, negative[tail + 1] = 0xff, negative[tail + 2] = 0xff, negative[tail + 3] = 0xff;
    EXPECT_TRUE(readBody(negative).FHandPoints.empty());
}

// The has-image byte is 1, then data type 2 for PNG, then a length, then the PNG bytes. The first
// eight of those must be the PNG signature.
TEST(TPaintObject, ImageTravelsAsPngAndUpdatesWithoutImageKeepTheBitmap) {
    TPaintObject image = rectangle();
    image.FTyp = kImage;
    image.FObjectImage = QImage(4, 3, QImage::Format_ARGB32);
    image.FObjectImage.fill(QColor(10, 200, 30));

    Bytes full;
    image.SaveToMD(full, true, 2);
    const std::size_t flagAt = hex(rectangleBody("00")).size() - 1;
    ASSERT_GT(full.size(), flagAt + 9);
    EXPECT_EQ(full[flagAt], 1);
    EXPECT_EQ(Bytes(full.begin() + flagAt + 1, full.begin() + flagAt + 5), hex("02000000"));
    const Bytes png(full.begin() + flagAt + 9, full.end());
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), hex("89504e470d0a1a0a"));
    MemoryInputStream lengthIn(Bytes(full.begin() + flagAt + 5, full.begin() + flagAt + 9));
    EXPECT_EQ(static_cast<std::size_t>(VCTools::readInt(lengthIn)), png.size());

    TPaintObject received = readBody(full);
    ASSERT_TRUE(received.hasImage());
    EXPECT_EQ(received.FObjectImage.size(), QSize(4, 3));
    EXPECT_EQ(received.FObjectImage.pixelColor(2, 1), QColor(10, 200, 30));

    // Moved: the update carries no image, and the receiver keeps the one it has.
    image.FX = 50;
    Bytes moved;
    // Saving without the image writes only the flag 0. Reading that into the received object moves
    // it and keeps its picture.
    image.SaveToMD(moved, false, 2);
    EXPECT_EQ(moved.size(), flagAt + 1);
    EXPECT_EQ(moved.back(), 0);
    received = readBody(moved, received);
    EXPECT_EQ(received.FX, 50);
    EXPECT_TRUE(received.hasImage());

    // Data type -1 means the object's own preference; 1 is JPEG.
    image.FImageType = 1;
    Bytes jpeg;
    // Type -1 uses the object's own FImageType, here 1, so the data type is 1 and the bytes are
    // JPEG.
    image.SaveToMD(jpeg, true, -1);
    EXPECT_EQ(Bytes(jpeg.begin() + flagAt + 1, jpeg.begin() + flagAt + 5), hex("01000000"));
    EXPECT_EQ(Bytes(jpeg.begin() + flagAt + 9, jpeg.begin() + flagAt + 11), hex("ffd8"));
    EXPECT_TRUE(readBody(jpeg).hasImage());
}

// For text, the reader takes FColor from the font colour (blue) rather than the written colour
// (red). A rectangle keeps red.
TEST(TPaintObject, TextColourComesFromTheFont) {
    TPaintObject text = rectangle();
    text.FTyp = kText;
    text.FText = "Hallo";
    text.FColor = PaintColor::redColor();
    text.FFont = {"Helvetica", 12, false, false, PaintColor::blueColor()};
    const TPaintObject back = readBody(text.bodyBytes(false, 2));
    EXPECT_EQ(back.FColor, PaintColor::blueColor());
    EXPECT_EQ(back.FText, "Hallo");

    // Other kinds keep their own colour.
    text.FTyp = kRectangle;
    EXPECT_EQ(readBody(text.bodyBytes(false, 2)).FColor, PaintColor::redColor());
}

TEST(TPaintObject, HostileBodiesEndCleanly) {
    TPaintObject stroke = rectangle();
    stroke.FTyp = kHighlighter;
    stroke.FHandPoints = {{1, 2}};
    Bytes body = stroke.bodyBytes(false, 2);
    const std::size_t countAt = hex(rectangleBody("00")).size() - 1;

    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes hugeCount = body;
    // Setting the count's high byte to 7f makes it claim more than two billion points while one is
    // present.
    hugeCount[countAt + 3] = 0x7f;  // 2^31 - ... points claimed, 1 present
    Bytes cut(body.begin(), body.begin() + 30);
    TPaintObject image = rectangle();
    // The flag is 1, the type 2 and the length 16, but the 16 bytes are no image. This body is
    // used after the loop, not among the cases.
    Bytes badImage = image.bodyBytes(false, 2);
    badImage.back() = 1;
    const Bytes tail = hex("02000000 10000000 0102030405060708090a0b0c0d0e0f10");
    badImage.insert(badImage.end(), tail.begin(), tail.end());
    Bytes negativeImage = image.bodyBytes(false, 2);
    negativeImage.back() = 1;
    const Bytes negTail = hex("02000000 ffffffff");
    negativeImage.insert(negativeImage.end(), negTail.begin(), negTail.end());
    Bytes longImage = image.bodyBytes(false, 2);
    longImage.back() = 1;
    // Length 0x7fffffff, with only 4 bytes following.
    const Bytes longTail = hex("02000000 ffffff7f 89504e47");
    longImage.insert(longImage.end(), longTail.begin(), longTail.end());

    const Case cases[] = {{"huge point count", hugeCount},
                          {"cut short", cut},
                          {"negative image length", negativeImage},
                          {"image length past the end", longImage}};
    // Every case must fail to load and leave the fresh object without an image.
    for (const Case& c : cases) {
        TPaintObject o;
        MemoryInputStream in(c.bytes);
        EXPECT_FALSE(o.LoadFromStream(in)) << c.name;
        EXPECT_FALSE(o.hasImage()) << c.name;
    }
    // Bytes that are no image leave the object without one but the body itself is whole.
    TPaintObject withOld = rectangle();
    // An object that already has a picture loses it when the received bytes do not decode, though
    // the load itself succeeds.
    withOld.FObjectImage = QImage(2, 2, QImage::Format_RGB32);
    MemoryInputStream in(badImage);
    EXPECT_TRUE(withOld.LoadFromStream(in));
    EXPECT_FALSE(withOld.hasImage());
}

TEST(ImageCodec, RefusesImagesWhoseDeclaredSizeIsImplausible) {
    // A PNG header declaring 100000 x 100000 pixels, followed by nothing decodable.
    const Bytes header = hex("89504e470d0a1a0a 0000000d 49484452 000186a0 000186a0 08 06 000000 a8520bc8");
    EXPECT_FALSE(ImageCodec::decode(header).has_value());
    EXPECT_FALSE(ImageCodec::decode(Bytes{}).has_value());
}

TEST(TPaintObject, AReceivedPictureIsWrittenAgainInTheBytesItCameIn) {
    TPaintObject image = rectangle();
    image.FTyp = kImage;
    image.FObjectImage = QImage(40, 30, QImage::Format_ARGB32);
    image.FObjectImage.fill(QColor(10, 200, 30));
    const std::size_t flagAt = hex(rectangleBody("00")).size() - 1;
    Bytes full;
    image.SaveToMD(full, true, 2);
    // The sender compressed differently from this encoder, which must not matter to the receiver.
    const Bytes ownPng(full.begin() + flagAt + 9, full.end());
    Bytes sentPng = ownPng;
    // A PNG ends with a 12-byte IEND chunk. The extra chunk is inserted just before it, so the
    // bytes differ from what this encoder makes while the picture stays the same.
    const std::size_t iend = sentPng.size() - 12;
    const Bytes extraChunk = hex("00000000 74455874 00000000");  // an empty tEXt chunk; a bad CRC on it is only warned about
    sentPng.insert(sentPng.begin() + static_cast<std::ptrdiff_t>(iend), extraChunk.begin(), extraChunk.end());
    // This copies the body up to and including the data type, then writes the new length and the
    // altered PNG.
    Bytes sent(full.begin(), full.begin() + flagAt + 5);
    VCTools::writeIntMD(sent, static_cast<std::int32_t>(sentPng.size()));
    sent.insert(sent.end(), sentPng.begin(), sentPng.end());

    TPaintObject received = readBody(sent);
    ASSERT_TRUE(received.hasImage());
    Bytes again;
    received.SaveToMD(again, true, 2);
    // The object writes back exactly the bytes it received rather than encoding its picture again.
    EXPECT_EQ(again, sent);
    // Copies share the picture and its bytes.
    const TPaintObject copy = received;
    EXPECT_EQ(copy.bodyBytes(true, 2), sent);

    // Asked for JPEG, the picture is encoded afresh.
    Bytes jpeg;
    // Asking for type 1 (JPEG) encodes the picture afresh even though PNG bytes are kept.
    received.SaveToMD(jpeg, true, 1);
    EXPECT_EQ(Bytes(jpeg.begin() + flagAt + 9, jpeg.begin() + flagAt + 11), hex("ffd8"));

    // Once its pixels change, the bytes it came in no longer describe it.
    received.FObjectImage.setPixelColor(3, 4, QColor(250, 0, 0));
    Bytes changed;
    received.SaveToMD(changed, true, 2);
    EXPECT_NE(changed, sent);
    const TPaintObject back = readBody(changed);
    EXPECT_EQ(back.FObjectImage.pixelColor(3, 4), QColor(250, 0, 0));
    EXPECT_EQ(back.FObjectImage.pixelColor(5, 5), QColor(10, 200, 30));
}

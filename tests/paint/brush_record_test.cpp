/*
 * Tests the fixed-size binary records for brushes and paints, and the loading of 31 x 31 brush
 * heads from bitmaps and images. Each record is written with ByteWriter and read back through
 * ByteReader; the tests check the byte offset of single little-endian words as well as round-trip
 * equality. A record one byte short must fail without altering its target. The bitmap helper
 * builds Windows bitmaps in memory, so loadBitmapHead sees one valid uncompressed 32 x 32 x 8 file
 * and a list of damaged or unsupported variants, each of which must be refused.
 */
#include "paint/brush.h"
#include "paint/paint.h"

#include <gtest/gtest.h>

#include <vector>

namespace daub {
namespace {

// Decodes the signed 32-bit little-endian word at a byte offset on its own, so each field position
// is checked apart from the reader the record code uses.
std::int32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset)
{
    ByteReader r(bytes);
    r.seek(offset);
    return r.i32le();
}

TEST(BrushRecord, DefaultsAndTheDefaultBrush)
{
    const Brush unnamed;
    EXPECT_EQ(unnamed.name, "stababanda");
    EXPECT_EQ(unnamed.xSize, 10);
    EXPECT_EQ(unnamed.ySize, 10);
    EXPECT_EQ(unnamed.feathering, 4);
    EXPECT_EQ(unnamed.headType, static_cast<int>(HeadType::Bristle));
    EXPECT_EQ(unnamed.shape, static_cast<int>(HeadShape::Rectangle));
    EXPECT_EQ(unnamed.dabCount, 0);

    BrushTable table;
    table.resetToDefault();
    ASSERT_EQ(table.brushes.size(), 1u);
    EXPECT_EQ(table.current, 0);
    EXPECT_EQ(table.currentBrush().name, "<Default Brush>");
    // Its stored head is not blank, so the default brush paints.
    const BrushHead& h = table.currentBrush().head;
    // Index 15 * 31 + 15 = 480 is the centre texel of the 31-wide stored head, which is full;
    // index 0 is the top-left corner, which is empty.
    EXPECT_EQ(h[15 * kStoredHeadSide + 15], 255);
    EXPECT_EQ(h[0], 0);
}

// The record is one byte followed by 32-bit words, so word n (counting from 1) starts at byte 1 +
// 4 (n - 1): rotation, the 7th word, is at 1 + 24 = 25.
TEST(BrushRecord, FixedFieldsAreStoredInOrderLittleEndian)
{
    Brush b;
    b.bump = 2;
    b.dabCount = -7;
    b.spacingMode = 3;
    b.xSpacing = 0x01020304;
    b.rotation = 45;
    b.xSize = 31;
    b.feathering = 100000;
    b.shape = 0;
    ByteWriter w;
    writeBrushFixedFields(w, b);
    const auto& bytes = w.buffer();
    ASSERT_EQ(bytes.size(), kBrushFixedFieldsByteSize);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(wordAt(bytes, 1), -7);      // dab count
    EXPECT_EQ(wordAt(bytes, 5), 3);       // spacing mode
    // 0x01020304 stored little-endian puts 0x04 first.
    EXPECT_EQ(bytes[9], 0x04);            // x spacing, low byte first
    EXPECT_EQ(wordAt(bytes, 25), 45);     // rotation: 7th word
    EXPECT_EQ(wordAt(bytes, 29), 31);     // x size
    EXPECT_EQ(wordAt(bytes, 37), 100000); // feathering
    EXPECT_EQ(wordAt(bytes, 45), 0);      // shape, last

    Brush back;
    ByteReader r(bytes);
    ASSERT_TRUE(readBrushFixedFields(r, back));
    // The fixed fields carry no name, so the name is copied across before the whole brush is
    // compared.
    back.name = b.name;
    EXPECT_EQ(back, b);

    // A short record changes nothing.
    Brush untouched;
    // One byte short of a full record, so the read must fail partway through.
    ByteReader shortReader(std::span<const std::uint8_t>(bytes).first(kBrushFixedFieldsByteSize - 1));
    EXPECT_FALSE(readBrushFixedFields(shortReader, untouched));
    EXPECT_EQ(untouched, Brush{});
}

// After the leading byte and 14 words (bytes 1..56), each of the eight one-byte fields
// useImage[0..5], alphaFromCorner and imagesLoaded starts a four-byte group made of itself and the
// next three fields, with zeros past the end: group 5 is 6, 7, 8, 0.
TEST(PaintRecordLayout, OneByteFieldsAreStoredAsFourByteGroups)
{
    Paint p;
    p.areaMode = 1;
    p.level = 200;
    p.effectId = 14;
    p.unusedWord = 0;
    p.tileOrder = 1;
    p.useImage = {1, 2, 3, 4, 5, 6};
    p.alphaFromCorner = 7;
    p.imagesLoaded = 8;
    ByteWriter w;
    writePaintFixedFields(w, p);
    const auto& bytes = w.buffer();
    ASSERT_EQ(bytes.size(), kPaintFixedFieldsByteSize);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(wordAt(bytes, 1), 200);  // level
    EXPECT_EQ(wordAt(bytes, 25), 14);  // effect id: 7th word
    EXPECT_EQ(wordAt(bytes, 53), 1);   // tile order: 14th word
    // Group k holds field k and the three after it; zero past the last field.
    const std::vector<std::uint8_t> groups(bytes.begin() + 57, bytes.end());
    EXPECT_EQ(groups, (std::vector<std::uint8_t>{1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6, 4, 5, 6, 7,
                                                 5, 6, 7, 8, 6, 7, 8, 0, 7, 8, 0, 0, 8, 0, 0, 0}));

    Paint back;
    ByteReader r(bytes);
    ASSERT_TRUE(readPaintFixedFields(r, back));
    EXPECT_EQ(back.areaMode, 1);
    EXPECT_EQ(back.level, 200);
    EXPECT_EQ(back.effectId, 14);
    EXPECT_EQ(back.tileOrder, 1);
    EXPECT_EQ(back.useImage, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(back.alphaFromCorner, 7);
    // imagesLoaded is written into the groups as 8, yet the reader leaves it at 0.
    EXPECT_EQ(back.imagesLoaded, 0) << "images are never stored";
    EXPECT_TRUE(r.atEnd());
}

// Twelve words take bytes 0..47, then the swatches follow at 4 bytes each, so swatch 17 starts at
// 48 + 68 = 116.
TEST(PaintValuesLayout, TwelveWordsThenEighteenSwatches)
{
    PaintValues v;
    v.leadingWord = 0xAABBCCDD;
    v.trailingWords[4] = 9;
    v.opacityValue = 17;
    v.swatches[17] = 0x123456;
    ByteWriter w;
    writePaintValueWords(w, v);
    writeColourSwatches(w, v);
    const auto& bytes = w.buffer();
    ASSERT_EQ(bytes.size(), kPaintValuesByteSize + kColourSwatchesByteSize);
    EXPECT_EQ(static_cast<std::uint32_t>(wordAt(bytes, 0)), 0xAABBCCDDu);
    // The foreground, background and bump checked here are PaintValues defaults; the test never
    // sets them.
    EXPECT_EQ(static_cast<std::uint32_t>(wordAt(bytes, 4)), 0xFFFFFFFFu); // foreground
    EXPECT_EQ(static_cast<std::uint32_t>(wordAt(bytes, 8)), 0xFF808080u); // background
    EXPECT_EQ(wordAt(bytes, 12), 255);                                    // bump
    EXPECT_EQ(wordAt(bytes, 20), 17);                                     // opacity
    EXPECT_EQ(wordAt(bytes, 44), 9);                                      // last trailing word
    EXPECT_EQ(wordAt(bytes, 48 + 17 * 4), 0x123456);

    PaintValues back;
    // The foreground is cleared first, so the later equality proves that the read restored it.
    back.foreground = 0;
    ByteReader r(bytes);
    ASSERT_TRUE(readPaintValueWords(r, back));
    ASSERT_TRUE(readColourSwatches(r, back));
    EXPECT_EQ(back.leadingWord, v.leadingWord);
    EXPECT_EQ(back.foreground, v.foreground);
    EXPECT_EQ(back.opacityValue, 17);
    EXPECT_EQ(back.trailingWords, v.trailingWords);
    EXPECT_EQ(back.swatches, v.swatches);
    // A reader with no bytes cannot supply the swatches, so the read reports failure.
    ByteReader empty{};
    EXPECT_FALSE(readColourSwatches(empty, back));
}

// A Windows bitmap in memory: file header, a 40- or 12-byte information header,
// a grey palette and bottom-up rows whose pixel (x, row) is row * 8 + x % 8.
std::vector<std::uint8_t> bitmap(int width, int height, int bits, int infoSize = 40, std::uint32_t compression = 0)
{
    ByteWriter w;
    // An 8-bit bitmap has 256 palette entries: 3 bytes each after the 12-byte header, 4 after the
    // 40-byte one.
    const int paletteBytes = bits == 8 ? 256 * (infoSize == 12 ? 3 : 4) : 0;
    // Rows are padded to a multiple of 4 bytes: a width of 31 at 8 bits gives (31 + 3) & ~3 = 32.
    const int stride = ((std::abs(width) * bits / 8) + 3) & ~3;
    // With the 40-byte header and an 8-bit palette, the pixels start at 14 + 40 + 1024 = 1078.
    const std::uint32_t offset = 14 + infoSize + paletteBytes;
    w.u8('B');
    w.u8('M');
    w.u32le(offset + stride * std::abs(height));
    w.u32le(0);
    w.u32le(offset);
    w.u32le(infoSize);
    if (infoSize == 12) {
        w.u16le(static_cast<std::uint16_t>(width));
        w.u16le(static_cast<std::uint16_t>(height));
        w.u16le(1);
        w.u16le(static_cast<std::uint16_t>(bits));
    } else {
        w.i32le(width);
        w.i32le(height);
        w.u16le(1);
        w.u16le(static_cast<std::uint16_t>(bits));
        w.u32le(compression);
        w.zeros(20);
    }
    for (int i = 0; i < paletteBytes; ++i)
        w.u8(static_cast<std::uint8_t>(i / 4));
    for (int row = 0; row < std::abs(height); ++row)
        for (int x = 0; x < stride; ++x)
            w.u8(static_cast<std::uint8_t>(row * 8 + x % 8));
    return w.buffer();
}

TEST(BitmapHead, TakesTheFirst31StoredRowsAndColumnsAsIntensities)
{
    for (int infoSize : {40, 12}) {
        // Entry (j, i) must equal j * 8 + i % 8, so head row j is file row j, the bottom row
        // first; the 32nd row and column are dropped.
        const auto head = loadBitmapHead(bitmap(32, 32, 8, infoSize));
        ASSERT_TRUE(head.has_value()) << infoSize;
        for (int j = 0; j < 31; ++j)
            for (int i = 0; i < 31; ++i)
                ASSERT_EQ((*head)[static_cast<std::size_t>(j) * 31 + i], j * 8 + i % 8) << j << "," << i;
    }
}

TEST(BitmapHead, RefusesEverythingButUncompressed32x32x8)
{
    struct Row {
        const char* fault;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Row> rows = {
        {"24 bits per pixel", bitmap(32, 32, 24)},
        {"31 wide", bitmap(31, 32, 8)},
        {"64 high", bitmap(32, 64, 8)},
        {"top-down (height -32)", bitmap(32, -32, 8)},
        {"run-length compressed", bitmap(32, 32, 8, 40, 1)},
        {"empty file", {}},
    };
    auto headerOnly = bitmap(32, 32, 8);
    // 30 bytes stop inside the information header, which runs from byte 14 to byte 54.
    headerOnly.resize(30);
    rows.push_back({"header only", headerOnly});
    auto wrongMagic = bitmap(32, 32, 8);
    wrongMagic[1] = 'A';
    rows.push_back({"wrong signature", wrongMagic});
    auto v5 = bitmap(32, 32, 8);
    // Byte 14 is the low byte of the information header size field.
    v5[14] = 124;
    rows.push_back({"other information header size", v5});
    auto truncated = bitmap(32, 32, 8);
    truncated.resize(truncated.size() - 1);
    rows.push_back({"last pixel row cut short", truncated});
    auto offsetPastEnd = bitmap(32, 32, 8);
    // Bytes 10 and 11 are the low half of the pixel-offset field; 0xFFFF lies far past the
    // 2102-byte file.
    offsetPastEnd[10] = 0xFF;
    offsetPastEnd[11] = 0xFF;
    rows.push_back({"pixel offset past the end", offsetPastEnd});
    auto offsetInHeader = bitmap(32, 32, 8);
    // An offset of 4 points inside the 14-byte file header.
    offsetInHeader[10] = 4;
    offsetInHeader[11] = 0;
    rows.push_back({"pixel offset inside the headers", offsetInHeader});
    for (const Row& r : rows)
        EXPECT_FALSE(loadBitmapHead(r.bytes).has_value()) << r.fault;
    EXPECT_EQ(kBitmapHeadRefusalText, "Sorry,  can only load 32 x 32 x 8bit brushes.");
}

TEST(BitmapHead, FromAnImageTheBottomRowComesFirst)
{
    CDIB grey;
    ASSERT_TRUE(grey.createGrey(32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            grey.row(y)[x] = static_cast<std::uint8_t>(y * 7 + x);
    const auto head = bitmapHeadFromImage(grey);
    ASSERT_TRUE(head.has_value());
    // Image row 31 is read first: 31 * 7 = 217.
    EXPECT_EQ((*head)[0], 31 * 7);                // stored row 0 is the bottom image row
    // The last head entry is image row 1, column 30: 7 + 30 = 37.
    EXPECT_EQ((*head)[30 * 31 + 30], 1 * 7 + 30); // image row 0 is left out

    CDIB colour;
    ASSERT_TRUE(colour.createColour(32, 32));
    // A colour image is refused even at 32 x 32, as are an image too small and one left empty.
    EXPECT_FALSE(bitmapHeadFromImage(colour).has_value());
    CDIB small;
    ASSERT_TRUE(small.createGrey(31, 31));
    EXPECT_FALSE(bitmapHeadFromImage(small).has_value());
    EXPECT_FALSE(bitmapHeadFromImage(CDIB{}).has_value());
}

} // namespace
} // namespace daub

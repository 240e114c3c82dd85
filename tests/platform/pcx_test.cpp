#include "platform/byte_io.h"
#include "platform/pcx.h"
#include "tests/platform/image_fixtures.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <vector>

namespace daub {
namespace {

using test::Bgr;

// Decodes PCX bytes with FreeImage's own reader, independent of ours, into a CDIB
// of the same kind (8-bit as palette grey levels, 24-bit as blue, green, red).
CDIB decodeWithFreeImage(std::vector<std::uint8_t> bytes)
{
    CDIB out;
    FIMEMORY* memory = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    FIBITMAP* dib = FreeImage_LoadFromMemory(FIF_PCX, memory, 0);
    FreeImage_CloseMemory(memory);
    if (!dib)
        return out;
    const int width = static_cast<int>(FreeImage_GetWidth(dib));
    const int height = static_cast<int>(FreeImage_GetHeight(dib));
    const unsigned bpp = FreeImage_GetBPP(dib);
    if (bpp == 8) {
        out.createGrey(width, height);
        const RGBQUAD* palette = FreeImage_GetPalette(dib);
        for (int y = 0; y < height; ++y) {
            const BYTE* src = FreeImage_GetScanLine(dib, height - 1 - y);
            for (int x = 0; x < width; ++x)
                out.row(y)[x] = palette[src[x]].rgbRed;
        }
    } else if (bpp == 24) {
        out.createColour(width, height);
        for (int y = 0; y < height; ++y) {
            const BYTE* src = FreeImage_GetScanLine(dib, height - 1 - y);
            for (int x = 0; x < width; ++x) {
                out.row(y)[x * 3] = src[x * 3 + FI_RGBA_BLUE];
                out.row(y)[x * 3 + 1] = src[x * 3 + FI_RGBA_GREEN];
                out.row(y)[x * 3 + 2] = src[x * 3 + FI_RGBA_RED];
            }
        }
    }
    FreeImage_Unload(dib);
    return out;
}

struct RoundTripCase {
    const char* name;
    bool colour;
    int width, height;
};

class PcxRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Odd widths carry a pad byte per plane line that a reader must skip; width 130
// needs runs split at 63; the busy fixtures escape every literal of 0xC0 and up.
TEST_P(PcxRoundTrip, OurReaderAndFreeImageReadBackEveryPixel)
{
    const RoundTripCase c = GetParam();
    const CDIB original = c.colour ? test::busyColour(c.width, c.height) : test::busyGrey(c.width, c.height);
    auto encoded = encodePcx(original);
    ASSERT_TRUE(encoded) << encoded.failure().text();

    auto ours = decodePcx(encoded.value());
    ASSERT_TRUE(ours) << ours.failure().text();
    EXPECT_EQ(test::firstDifference(ours.value(), original), "");

    // FreeImage refuses any PCX whose window is one pixel wide or high (valid files,
    // which our reader handles); it reads every other shape.
    if (c.width == 1 || c.height == 1)
        return;
    const CDIB theirs = decodeWithFreeImage(encoded.value());
    ASSERT_TRUE(theirs.created()) << "FreeImage could not read our file";
    EXPECT_EQ(test::firstDifference(theirs, original), "");
}

INSTANTIATE_TEST_SUITE_P(Shapes, PcxRoundTrip,
                         ::testing::Values(RoundTripCase{"GreyEven", false, 6, 4}, RoundTripCase{"GreyOdd", false, 5, 3},
                                           RoundTripCase{"GreyOnePixel", false, 1, 1},
                                           RoundTripCase{"GreyWide", false, 130, 3},
                                           RoundTripCase{"ColourEven", true, 6, 4},
                                           RoundTripCase{"ColourOdd", true, 7, 3},
                                           RoundTripCase{"ColourOnePixel", true, 1, 1},
                                           RoundTripCase{"ColourWide", true, 131, 2}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PcxWriter, WritesTheExactBytesOfASmallGreyAndColourImage)
{
    // Grey 3x1 [0x10 0x10 0xC5]: plane line padded to 4 bytes; the two 0x10 become a
    // run of two, 0xC5 must be escaped as a run of one, the pad byte 0 is a literal.
    const CDIB grey = test::makeGrey(3, 1, [](int x, int) { return std::uint8_t(x < 2 ? 0x10 : 0xC5); });
    auto g = encodePcx(grey);
    ASSERT_TRUE(g);
    const std::vector<std::uint8_t>& gb = g.value();
    ASSERT_EQ(gb.size(), 128u + 5u + 769u);
    EXPECT_EQ(gb[0], 0x0A);
    EXPECT_EQ(gb[1], 5);   // version with a 256-entry palette
    EXPECT_EQ(gb[2], 1);   // run-length encoded
    EXPECT_EQ(gb[3], 8);   // bits per plane
    EXPECT_EQ(gb[8], 2);   // last column
    EXPECT_EQ(gb[10], 0);  // last row
    EXPECT_EQ(gb[65], 1);  // planes
    EXPECT_EQ(gb[66], 4);  // bytes per plane line: even
    EXPECT_EQ(std::vector<std::uint8_t>(gb.begin() + 128, gb.begin() + 133),
              (std::vector<std::uint8_t>{0xC2, 0x10, 0xC1, 0xC5, 0x00}));
    EXPECT_EQ(gb[133], 0x0C); // palette marker, then entry i = (i, i, i)
    EXPECT_EQ(gb[134 + 3 * 200], 200);
    EXPECT_EQ(gb[134 + 3 * 200 + 2], 200);

    // Colour 1x1 with red 3, green 2, blue 1: three plane lines of 2 bytes, red first.
    const CDIB colour = test::makeColour(1, 1, [](int, int) { return Bgr{1, 2, 3}; });
    auto c = encodePcx(colour);
    ASSERT_TRUE(c);
    const std::vector<std::uint8_t>& cb = c.value();
    EXPECT_EQ(cb[65], 3);
    EXPECT_EQ(cb[66], 2);
    EXPECT_EQ(std::vector<std::uint8_t>(cb.begin() + 128, cb.end()),
              (std::vector<std::uint8_t>{3, 0, 2, 0, 1, 0})); // no palette after colour data
}

TEST(PcxWriter, RefusesWhatAPcxHeaderCannotHold)
{
    EXPECT_EQ(encodePcx(CDIB{}).error(), ImageError::WrongDepth);
    CDIB tooWide;
    ASSERT_TRUE(tooWide.createGrey(65537, 1));
    EXPECT_EQ(encodePcx(tooWide).error(), ImageError::TooLarge);
}

// A PCX file as another program might write it.
struct ForeignPcx {
    std::uint8_t encoding = 1;
    std::uint8_t bitsPerPlane = 8;
    std::uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::uint8_t planes = 1;
    std::uint16_t bytesPerLine = 2;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> palette; // 768 bytes, or empty for none

    std::vector<std::uint8_t> bytes() const
    {
        ByteWriter w;
        w.u8(0x0A);
        w.u8(5);
        w.u8(encoding);
        w.u8(bitsPerPlane);
        w.u16le(xMin);
        w.u16le(yMin);
        w.u16le(xMax);
        w.u16le(yMax);
        w.zeros(4 + 48 + 1);
        w.u8(planes);
        w.u16le(bytesPerLine);
        w.zeros(128 - 68);
        w.bytes(data);
        if (!palette.empty()) {
            w.u8(0x0C);
            w.bytes(palette);
        }
        return w.buffer();
    }
};

TEST(PcxReader, ReadsColourPalettesRawDataAndClipsRunsAtTheLineEnd)
{
    // 2x2, one plane, colour palette: 0 = black, 1 = pure red, 2 = pure blue.
    ForeignPcx file;
    file.xMax = 1;
    file.yMax = 1;
    file.palette.assign(768, 0);
    file.palette[3] = 255;     // entry 1: red
    file.palette[2 * 3 + 2] = 255; // entry 2: blue
    // Line 0: a run of five 1s, clipped to the two-byte line (the three extra bytes
    // must not spill into line 1). Line 1: literals 2 and 0.
    file.data = {0xC5, 0x01, 0x02, 0x00};
    auto natural = decodePcx(file.bytes());
    ASSERT_TRUE(natural) << natural.failure().text();
    ASSERT_EQ(natural.value().bitsPerPixel(), 24); // a colour palette gives colour
    EXPECT_EQ(test::pixelAt(natural.value(), 0, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(test::pixelAt(natural.value(), 1, 0), (Bgr{0, 0, 255}));
    EXPECT_EQ(test::pixelAt(natural.value(), 0, 1), (Bgr{255, 0, 0}));
    EXPECT_EQ(test::pixelAt(natural.value(), 1, 1), (Bgr{0, 0, 0}));

    // Into a grey plane the palette's luminance is used: red 54, blue 18.
    auto grey = decodePcx(file.bytes(), PcxTarget::Grey);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey.value().row(0)[0], 54);
    EXPECT_EQ(grey.value().row(1)[0], 18);

    // The same pixels stored without run-length encoding, one byte per pixel.
    file.encoding = 0;
    file.data = {1, 1, 2, 0};
    auto raw = decodePcx(file.bytes());
    ASSERT_TRUE(raw);
    EXPECT_EQ(test::firstDifference(raw.value(), natural.value()), "");

    // A grey file into a colour layer: each level on all three channels.
    const CDIB level = test::makeGrey(1, 1, [](int, int) { return std::uint8_t(77); });
    auto asColour = decodePcx(encodePcx(level).value(), PcxTarget::Colour);
    ASSERT_TRUE(asColour);
    EXPECT_EQ(test::pixelAt(asColour.value(), 0, 0), (Bgr{77, 77, 77}));
}

struct HostileCase {
    const char* name;
    ForeignPcx file;
    std::size_t keepBytes; // 0: the whole file
    ImageError expected;
};

ForeignPcx withPixels(std::uint16_t xMax, std::uint16_t yMax, std::uint16_t bytesPerLine,
                      std::vector<std::uint8_t> data)
{
    ForeignPcx f;
    f.xMax = xMax;
    f.yMax = yMax;
    f.bytesPerLine = bytesPerLine;
    f.data = std::move(data);
    return f;
}

class PcxHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(PcxHostile, FailsCleanlyWithTheRightError)
{
    const HostileCase& c = GetParam();
    std::vector<std::uint8_t> bytes = c.file.bytes();
    if (c.keepBytes)
        bytes.resize(c.keepBytes);
    auto result = decodePcx(bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.expected) << result.failure().text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PcxHostile,
    ::testing::Values(
        HostileCase{"HeaderCut", withPixels(1, 0, 2, {0xC2, 0}), 100, ImageError::Truncated},
        // 65534 x 65536 claimed with four data bytes: refused before any allocation.
        HostileCase{"HugeClaimTinyData", withPixels(65533, 65535, 65534, {0xFF, 0, 0, 0}), 0, ImageError::Truncated},
        HostileCase{"DataEndsInLine", withPixels(1, 3, 2, {0xC2, 9, 0xC2, 9, 0xC2, 9, 1}), 0, ImageError::Truncated},
        HostileCase{"DataEndsInsideRun", withPixels(1, 1, 2, {0xC2, 9, 0xC2}), 0, ImageError::Truncated},
        HostileCase{"LineShorterThanWidth", withPixels(3, 0, 2, {0xC4, 0}), 0, ImageError::Malformed},
        HostileCase{"WindowReversed", [] { auto f = withPixels(0, 0, 2, {0xC2, 0}); f.xMin = 5; return f; }(), 0,
                    ImageError::Malformed},
        HostileCase{"UnknownEncoding", [] { auto f = withPixels(1, 0, 2, {0xC2, 0}); f.encoding = 7; return f; }(), 0,
                    ImageError::Malformed},
        HostileCase{"FourBitFile", [] { auto f = withPixels(1, 0, 2, {0xC2, 0}); f.bitsPerPlane = 4; return f; }(), 0,
                    ImageError::Unsupported},
        HostileCase{"TwoPlanes", [] { auto f = withPixels(1, 0, 2, {0xC4, 0}); f.planes = 2; return f; }(), 0,
                    ImageError::Unsupported}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace daub

#include "platform/byte_io.h"
#include "platform/image_library.h"
#include "tests/platform/image_fixtures.h"
#include "tests/support/temp_dir.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace daub {
namespace {

using test::Bgr;

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path)
{
    const std::string text = test::readFile(path);
    return {text.begin(), text.end()};
}

bool onlyFile(const std::filesystem::path& dir, const std::string& name)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        count += entry.path().filename() == name ? 1 : 100;
    return count == 1;
}

// ---------------------------------------------------------------------------
// Saving and loading

struct SaveCase {
    const char* extension;
    ImageFormat format;
    int tolerance; // 0: lossless
};

class SaveRoundTrip : public ::testing::TestWithParam<SaveCase> {};

// Every format the program saves, for a colour layer and a grey plane of odd width
// (rows padded differently in the file and in memory), read back by content.
TEST_P(SaveRoundTrip, ColourAndGreyPlanesComeBackAsTheyWere)
{
    const SaveCase c = GetParam();
    ImageLibrary library;
    test::TempDir dir;
    // Smooth enough that a lossy coder stays within a few levels.
    const CDIB colour = test::makeColour(7, 5, [](int x, int y) {
        return Bgr{static_cast<std::uint8_t>(40 + x * 20), static_cast<std::uint8_t>(200 - y * 10), 128};
    });
    const CDIB grey = test::makeGrey(7, 5, [](int x, int y) { return static_cast<std::uint8_t>(60 + x * 10 + y * 5); });

    for (const CDIB* original : {&colour, &grey}) {
        const PlaneKind kind = original->bitsPerPixel() == 24 ? PlaneKind::Colour : PlaneKind::Grey;
        const auto path = dir / (std::string("map") + c.extension);
        auto saved = library.saveBitmap(*original, path);
        ASSERT_TRUE(saved) << saved.failure().text();
        EXPECT_TRUE(onlyFile(dir.path(), path.filename().string())) << "temporary file left behind";
        EXPECT_EQ(ImageLibrary::detectFormat(fileBytes(path)), c.format);

        auto loaded = library.loadPlaneFile(path, kind);
        ASSERT_TRUE(loaded) << loaded.failure().text();
        const CDIB& back = loaded.value();
        ASSERT_EQ(back.width(), original->width());
        ASSERT_EQ(back.height(), original->height());
        ASSERT_EQ(back.bitsPerPixel(), original->bitsPerPixel());
        const int rowBytes = back.width() * back.bitsPerPixel() / 8;
        for (int y = 0; y < back.height(); ++y)
            for (int i = 0; i < rowBytes; ++i)
                ASSERT_LE(std::abs(back.row(y)[i] - original->row(y)[i]), c.tolerance)
                    << "row " << y << " byte " << i << " of the " << original->bitsPerPixel() << "-bit image";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SaveRoundTrip,
                         ::testing::Values(SaveCase{".bmp", ImageFormat::Bmp, 0}, SaveCase{".tga", ImageFormat::Targa, 0},
                                           SaveCase{".tif", ImageFormat::Tiff, 0}, SaveCase{".png", ImageFormat::Png, 0},
                                           SaveCase{".pcx", ImageFormat::Pcx, 0}, SaveCase{".jpg", ImageFormat::Jpeg, 8},
                                           SaveCase{".JPEG", ImageFormat::Jpeg, 8}),
                         [](const auto& row) { return std::string(row.param.extension + 1); });

TEST(ImageFiles, LoadingFollowsTheContentAndSavingTheExtension)
{
    ImageLibrary library;
    test::TempDir dir;
    const CDIB image = test::makeGrey(4, 2, [](int x, int y) { return static_cast<std::uint8_t>(x * 60 + y); });

    // A PNG named like a BMP is still read as the PNG it is.
    ASSERT_TRUE(library.saveBitmap(image, dir / "real.png"));
    std::filesystem::rename(dir / "real.png", dir / "named.bmp");
    auto loaded = library.loadFile(dir / "named.bmp");
    ASSERT_TRUE(loaded) << loaded.failure().text();
    EXPECT_EQ(loaded.value().format(), ImageFormat::Png);

    // Layer files are PCX whatever the name says.
    ASSERT_TRUE(library.saveBitmap(image, dir / "layer.tif", SaveFormat::Pcx));
    EXPECT_EQ(ImageLibrary::detectFormat(fileBytes(dir / "layer.tif")), ImageFormat::Pcx);

    // An extension the program cannot write is refused and writes nothing.
    auto refused = library.saveBitmap(image, dir / "map.xyz");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ImageError::Unsupported);
    EXPECT_FALSE(std::filesystem::exists(dir / "map.xyz"));

    // Missing and empty files.
    EXPECT_EQ(library.loadFile(dir / "absent.png").error(), ImageError::CannotOpen);
    test::writeFile(dir / "empty.png", "");
    EXPECT_EQ(library.loadFile(dir / "empty.png").error(), ImageError::UnknownFormat);
}

TEST(ImageFiles, AFailedSaveLeavesThePreviousFileAlone)
{
    ImageLibrary library;
    test::TempDir dir;
    const CDIB image = test::makeGrey(2, 2, [](int, int) { return std::uint8_t(9); });
    EXPECT_EQ(library.saveBitmap(image, dir / "missing" / "map.png").error(), ImageError::CannotWrite);

    // A directory standing where the file should go cannot be replaced: the save
    // fails and what was there stays, with no temporary file beside it.
    std::filesystem::create_directory(dir / "map.png");
    test::writeFile(dir / "map.png" / "keep", "x");
    EXPECT_EQ(library.saveBitmap(image, dir / "map.png").error(), ImageError::CannotWrite);
    EXPECT_EQ(test::readFile(dir / "map.png" / "keep"), "x");
    EXPECT_TRUE(onlyFile(dir.path(), "map.png"));
}

std::vector<std::uint8_t> encodeWithFreeImage(FIBITMAP* dib, FREE_IMAGE_FORMAT fif, int flags = 0)
{
    FIMEMORY* memory = FreeImage_OpenMemory(nullptr, 0);
    std::vector<std::uint8_t> out;
    if (FreeImage_SaveToMemory(fif, dib, memory, flags)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        out.assign(data, data + size);
    }
    FreeImage_CloseMemory(memory);
    return out;
}

TEST(ImageFiles, GifContentIsRecognisedAndRefusedForLayers)
{
    ImageLibrary library;
    FIBITMAP* dib = FreeImage_Allocate(2, 2, 8);
    const std::vector<std::uint8_t> gif = encodeWithFreeImage(dib, FIF_GIF);
    FreeImage_Unload(dib);
    ASSERT_FALSE(gif.empty());

    EXPECT_EQ(ImageLibrary::detectFormat(gif), ImageFormat::Gif);
    auto loaded = library.loadMemory(gif);
    ASSERT_TRUE(loaded) << loaded.failure().text();
    EXPECT_TRUE(loaded.value().isGif()); // the caller's check, with its own message
    EXPECT_EQ(library.loadPlane(gif, PlaneKind::Colour).error(), ImageError::GifRefused);
}

// A BMP with a v4 (108-byte) or v5 (124-byte) info header, as image editors write
// them. Pixels are given top row first; negative height stores them that way.
std::vector<std::uint8_t> modernBmp(std::uint32_t headerSize, int bitCount, bool topDown,
                                    const std::vector<std::vector<Bgr>>& rows)
{
    const int width = static_cast<int>(rows[0].size());
    const int height = static_cast<int>(rows.size());
    const int stride = (width * bitCount / 8 + 3) & ~3;
    const std::uint32_t offset = 14 + headerSize;
    ByteWriter w;
    w.u8('B');
    w.u8('M');
    w.u32le(offset + static_cast<std::uint32_t>(stride * height));
    w.u32le(0);
    w.u32le(offset);
    w.u32le(headerSize);
    w.i32le(width);
    w.i32le(topDown ? -height : height);
    w.u16le(1);
    w.u16le(static_cast<std::uint16_t>(bitCount));
    w.u32le(bitCount == 32 ? 3 : 0); // 32-bit: bit fields, with the masks in the header
    w.u32le(static_cast<std::uint32_t>(stride * height));
    w.i32le(2835);
    w.i32le(2835);
    w.u32le(0);
    w.u32le(0);
    w.u32le(0x00FF0000); // red mask
    w.u32le(0x0000FF00);
    w.u32le(0x000000FF);
    w.u32le(0xFF000000); // alpha mask
    w.zeros(headerSize - 56);
    for (int i = 0; i < height; ++i) {
        const auto& row = rows[static_cast<std::size_t>(topDown ? i : height - 1 - i)];
        for (const Bgr& p : row) {
            w.u8(p.b);
            w.u8(p.g);
            w.u8(p.r);
            if (bitCount == 32)
                w.u8(0x80); // half-transparent: alpha is dropped by the layer
        }
        w.zeros(static_cast<std::size_t>(stride - width * bitCount / 8));
    }
    return w.buffer();
}

TEST(ImageFiles, ReadsBmpWithV4AndV5Headers)
{
    ImageLibrary library;
    const Bgr red{0, 0, 255}, green{0, 255, 0}, blue{255, 0, 0}, white{255, 255, 255};
    const std::vector<std::vector<Bgr>> rows{{red, green, blue}, {white, red, green}};
    struct Case {
        std::uint32_t headerSize;
        int bitCount;
        bool topDown;
    };
    for (const Case c : {Case{124, 24, false}, Case{124, 32, true}, Case{108, 24, true}, Case{108, 32, false}}) {
        SCOPED_TRACE("header " + std::to_string(c.headerSize) + ", " + std::to_string(c.bitCount) + " bits"
                     + (c.topDown ? ", top-down" : ""));
        auto plane = library.loadPlane(modernBmp(c.headerSize, c.bitCount, c.topDown, rows), PlaneKind::Colour);
        ASSERT_TRUE(plane) << plane.failure().text();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(test::pixelAt(plane.value(), x, y), rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
                    << x << "," << y;
    }
}

// A version 2 PICT holding one direct-colour pixel map of the given pixel size.
std::vector<std::uint8_t> directPict(std::uint16_t pixelSize)
{
    ByteWriter w;
    w.zeros(512); // preamble
    w.u16be(0);   // picture size (unused in version 2)
    for (std::uint16_t v : {0, 0, 2, 2})
        w.u16be(v); // frame
    w.u16be(0x0011);
    w.u16be(0x02FF); // version 2
    w.u16be(0x0C00); // header opcode and its 24 bytes
    w.u32be(0xFFFE0000);
    w.u32be(0x00480000);
    w.u32be(0x00480000);
    for (std::uint16_t v : {0, 0, 2, 2})
        w.u16be(v);
    w.u32be(0);
    const std::uint16_t bytesPerPixel = pixelSize / 8;
    w.u16be(0x009A); // direct bits
    w.u32be(0x000000FF);
    w.u16be(static_cast<std::uint16_t>(0x8000 | (2 * bytesPerPixel)));
    for (std::uint16_t v : {0, 0, 2, 2})
        w.u16be(v); // bounds
    w.u16be(0);                             // version
    w.u16be(pixelSize == 32 ? 4 : 3);       // pack type: none
    w.u32be(0);
    w.u32be(0x00480000);
    w.u32be(0x00480000);
    w.u16be(16); // direct pixels
    w.u16be(pixelSize);
    w.u16be(3);
    w.u16be(pixelSize == 32 ? 8 : 5);
    w.zeros(12);
    for (int rect = 0; rect < 2; ++rect)
        for (std::uint16_t v : {0, 0, 2, 2})
            w.u16be(v); // source and destination
    w.u16be(0);         // copy mode
    w.zeros(4u * bytesPerPixel);
    w.u16be(0x00FF); // end of picture
    return w.buffer();
}

TEST(ImageFiles, Refuses32BitDirectColourPictBeforeDecodingIt)
{
    ImageLibrary library;
    const auto pict32 = directPict(32);
    ASSERT_EQ(ImageLibrary::detectFormat(pict32), ImageFormat::Pict);
    auto refused = library.loadMemory(pict32);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ImageError::Unsupported);
    // The same picture at 16 bits per pixel is left to FreeImage, which reads it.
    EXPECT_TRUE(library.loadMemory(directPict(16)));
}

struct TruncationCase {
    const char* name;
    std::vector<std::uint8_t> (*make)();
    double keep; // fraction of the bytes kept
};

std::vector<std::uint8_t> savedAs(ImageFormat format)
{
    ImageLibrary library;
    const CDIB image = test::busyColour(16, 16);
    return library.encode(library.importBitmap(image).value(), format).take();
}

std::vector<std::uint8_t> runLengthTarga()
{
    // 4x1, 24-bit, run-length: one run packet covering all four pixels.
    return {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 1, 0, 24, 0, 0x83, 1, 2, 3};
}

class TruncatedFile : public ::testing::TestWithParam<TruncationCase> {};

TEST_P(TruncatedFile, FailsInsteadOfLoadingAPartialImage)
{
    ImageLibrary library;
    const auto whole = GetParam().make();
    ASSERT_TRUE(library.loadMemory(whole)) << "the whole file must load";
    std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() * GetParam().keep));
    // The decoders' own complaints (libtiff's above all) must not reach the terminal:
    // the failure comes back as a value.
    ::testing::internal::CaptureStderr();
    auto result = library.loadMemory(cut);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error() == ImageError::Truncated || result.error() == ImageError::Malformed)
        << result.failure().text();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TruncatedFile,
    ::testing::Values(TruncationCase{"Jpeg", [] { return savedAs(ImageFormat::Jpeg); }, 0.6},
                      TruncationCase{"Bmp", [] { return savedAs(ImageFormat::Bmp); }, 0.6},
                      TruncationCase{"Targa", [] { return savedAs(ImageFormat::Targa); }, 0.6},
                      TruncationCase{"TargaRunLength", &runLengthTarga, 0.9},
                      TruncationCase{"Tiff", [] { return savedAs(ImageFormat::Tiff); }, 0.6},
                      TruncationCase{"Png", [] { return savedAs(ImageFormat::Png); }, 0.6},
                      TruncationCase{"Pcx", [] { return savedAs(ImageFormat::Pcx); }, 0.6},
                      TruncationCase{"PcxHeader", [] { return savedAs(ImageFormat::Pcx); }, 0.01},
                      TruncationCase{"BmpV5", [] { return modernBmp(124, 24, false, {{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}, {1, 1, 1}}}); },
                                     0.9}),
    [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// Depth conversions

TEST(ImageDepth, ConversionsGiveTheLevelsTheyPromise)
{
    ImageLibrary library;
    const Bgr red{0, 0, 255}, green{0, 255, 0}, blue{255, 0, 0}, white{255, 255, 255};
    const std::vector<Bgr> colours{red, green, blue, white};
    const CDIB colour = test::makeColour(4, 1, [&](int x, int) { return colours[static_cast<std::size_t>(x)]; });
    // Luminance with weights 0.2126, 0.7152, 0.0722: red 54, green 182, blue 18.
    const std::vector<int> luminance{54, 182, 18, 255};

    auto image = library.importBitmap(colour);
    ASSERT_TRUE(image);
    auto grey = library.reduceToGrey8(image.value());
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey.value().bitsPerPixel(), 8);
    EXPECT_TRUE(grey.value().hasGreyPalette());
    auto greyPlane = library.exportBitmap(grey.value());
    ASSERT_TRUE(greyPlane);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(greyPlane.value().row(0)[x], luminance[static_cast<std::size_t>(x)]) << x;

    // 8-bit grey to 24 bits: each level on all three channels.
    auto wide = library.expandTo24(grey.value());
    ASSERT_TRUE(wide);
    EXPECT_EQ(test::pixelAt(library.exportBitmap(wide.value()).value(), 1, 0), (Bgr{182, 182, 182}));

    // A colour-palette 8-bit image (four entries) exports its palette's luminance, not
    // its indices; exported as colour it keeps its exact colours.
    auto quantised = library.importBitmap(colour).take();
    ASSERT_TRUE(library.apply(quantised, ImageCommand::Colours256));
    ASSERT_EQ(quantised.bitsPerPixel(), 8);
    EXPECT_FALSE(quantised.hasGreyPalette());
    auto indices = library.exportBitmap(quantised);
    ASSERT_TRUE(indices);
    auto asColour = library.exportAs(quantised, PlaneKind::Colour);
    ASSERT_TRUE(asColour);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(indices.value().row(0)[x], luminance[static_cast<std::size_t>(x)]) << x;
        EXPECT_EQ(test::pixelAt(asColour.value(), x, 0), colours[static_cast<std::size_t>(x)]) << x;
    }

    // 1-bit to 8 bits keeps black and white through the palette.
    const CDIB blackWhite = test::makeGrey(2, 1, [](int x, int) { return std::uint8_t(x ? 255 : 0); });
    auto mono = library.importBitmap(blackWhite).take();
    ASSERT_TRUE(library.apply(mono, ImageCommand::Monochrome));
    ASSERT_EQ(mono.bitsPerPixel(), 1);
    auto eight = library.expandTo8(mono);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight.value().bitsPerPixel(), 8);
    EXPECT_EQ(test::firstDifference(library.exportBitmap(eight.value()).value(), blackWhite), "");

    // Set palette: an 8-bit image's indices become grey levels.
    ASSERT_TRUE(library.setGreyPalette(quantised));
    EXPECT_TRUE(quantised.hasGreyPalette());

    // Each conversion refuses the depths it is not for.
    EXPECT_EQ(library.expandTo8(image.value()).error(), ImageError::WrongDepth);
    EXPECT_EQ(library.exportBitmap(mono).error(), ImageError::WrongDepth);
    EXPECT_EQ(library.setGreyPalette(image.value()).error(), ImageError::WrongDepth);
    EXPECT_EQ(library.importBitmap(CDIB{}).error(), ImageError::WrongDepth);
}

// ---------------------------------------------------------------------------
// Image commands

// The 3x2 fixture's pixels are labelled 0..5, top row first:
//   0 1 2
//   3 4 5
struct GeometryCase {
    const char* name;
    ImageCommand command;
    int width, height;
    std::vector<int> labels; // the result's pixels, top row first
};

class GeometryCommand : public ::testing::TestWithParam<GeometryCase> {};

Bgr labelColour(int label) { return {static_cast<std::uint8_t>(label * 40), static_cast<std::uint8_t>(200 - label * 30), 7}; }

TEST_P(GeometryCommand, MovesEveryPixelWhereExpected)
{
    const GeometryCase& c = GetParam();
    ImageLibrary library;
    auto image = library.importBitmap(test::makeColour(3, 2, [](int x, int y) { return labelColour(y * 3 + x); })).take();
    ASSERT_TRUE(library.apply(image, c.command));
    auto result = library.exportBitmap(image);
    ASSERT_TRUE(result);
    ASSERT_EQ(result.value().width(), c.width);
    ASSERT_EQ(result.value().height(), c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(test::pixelAt(result.value(), x, y), labelColour(c.labels[static_cast<std::size_t>(y * c.width + x)]))
                << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, GeometryCommand,
    ::testing::Values(GeometryCase{"FlipHorizontal", ImageCommand::FlipHorizontal, 3, 2, {2, 1, 0, 5, 4, 3}},
                      GeometryCase{"FlipVertical", ImageCommand::FlipVertical, 3, 2, {3, 4, 5, 0, 1, 2}},
                      // Clockwise: the left column, read bottom-up, becomes the top row.
                      GeometryCase{"Rotate90Clockwise", ImageCommand::Rotate90Clockwise, 2, 3, {3, 0, 4, 1, 5, 2}},
                      GeometryCase{"Rotate180", ImageCommand::Rotate180, 3, 2, {5, 4, 3, 2, 1, 0}},
                      GeometryCase{"Rotate90Anticlockwise", ImageCommand::Rotate90Anticlockwise, 2, 3, {2, 5, 1, 4, 0, 3}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ImageCommands, TonalCommandsChangeLevelsAsDocumented)
{
    ImageLibrary library;
    const CDIB levels = test::makeGrey(5, 1, [](int x, int) { return std::array<std::uint8_t, 5>{0, 50, 100, 200, 255}[x]; });
    const auto run = [&](auto&& change) {
        auto image = library.importBitmap(levels).take();
        change(image);
        std::vector<int> out;
        const CDIB plane = library.exportAs(image, PlaneKind::Grey).take();
        for (int x = 0; x < plane.width(); ++x)
            out.push_back(plane.row(0)[x]);
        return out;
    };
    EXPECT_EQ(run([&](Image& i) { ASSERT_TRUE(library.apply(i, ImageCommand::Invert)); }),
              (std::vector<int>{255, 205, 155, 55, 0}));
    // Brightness scales each level by (100 + percent) / 100, clamped.
    EXPECT_EQ(run([&](Image& i) { ASSERT_TRUE(library.adjustBrightnessContrast(i, 50, 0)); }),
              (std::vector<int>{0, 75, 150, 255, 255}));
    // Contrast scales the distance from mid-grey 128 the same way.
    EXPECT_EQ(run([&](Image& i) { ASSERT_TRUE(library.adjustBrightnessContrast(i, 0, 50)); }),
              (std::vector<int>{0, 11, 86, 236, 255}));
    EXPECT_EQ(run([&](Image& i) { ASSERT_TRUE(library.adjustBrightnessContrast(i, 0, 0)); }),
              (std::vector<int>{0, 50, 100, 200, 255}));
    EXPECT_EQ(run([&](Image& i) { ASSERT_TRUE(library.apply(i, ImageCommand::Grey256)); }),
              (std::vector<int>{0, 50, 100, 200, 255}));
}

TEST(ImageCommands, DithersGiveBlackAndWhiteAndQuantisersLimitTheColours)
{
    ImageLibrary library;
    // A horizontal grey ramp: a dither must use both black and white on it and
    // nothing else, and keep a pure black or white area pure.
    const CDIB ramp = test::makeColour(32, 8, [](int x, int) {
        const auto g = static_cast<std::uint8_t>(x * 8);
        return Bgr{g, g, g};
    });
    for (const ImageCommand command : {ImageCommand::Halftone, ImageCommand::Monochrome}) {
        auto image = library.importBitmap(ramp).take();
        ASSERT_TRUE(library.apply(image, command));
        EXPECT_EQ(image.bitsPerPixel(), 1);
        const CDIB plane = library.exportAs(image, PlaneKind::Grey).take();
        std::set<int> seen;
        for (int y = 0; y < plane.height(); ++y)
            for (int x = 0; x < plane.width(); ++x)
                seen.insert(plane.row(y)[x]);
        EXPECT_EQ(seen, (std::set<int>{0, 255}));
        EXPECT_EQ(plane.row(3)[0], 0);    // black column stays black
        EXPECT_EQ(plane.row(3)[31], 255); // 248 is near enough white
    }

    // 32 distinct colours reduced to at most 16.
    const CDIB many = test::makeColour(32, 1, [](int x, int) {
        return Bgr{static_cast<std::uint8_t>(x * 8), static_cast<std::uint8_t>(255 - x * 8), static_cast<std::uint8_t>(x * 5)};
    });
    auto image = library.importBitmap(many).take();
    ASSERT_TRUE(library.apply(image, ImageCommand::Colours16));
    const CDIB reduced = library.exportAs(image, PlaneKind::Colour).take();
    std::set<std::tuple<int, int, int>> distinct;
    for (int x = 0; x < reduced.width(); ++x) {
        const Bgr p = test::pixelAt(reduced, x, 0);
        distinct.insert({p.b, p.g, p.r});
    }
    EXPECT_LE(distinct.size(), 16u);
    EXPECT_GE(distinct.size(), 8u);
}

} // namespace
} // namespace daub

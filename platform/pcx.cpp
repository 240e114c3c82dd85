#include "platform/pcx.h"

#include "platform/byte_io.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

namespace daub {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::uint8_t kManufacturer = 0x0A;
constexpr std::uint8_t kVersion = 5;          // the version that carries a 256-entry palette
constexpr std::uint8_t kEncodingRaw = 0;
constexpr std::uint8_t kEncodingRle = 1;
constexpr std::uint8_t kBitsPerPlane = 8;
constexpr std::uint16_t kPaletteInfoColour = 1;
constexpr std::uint16_t kDotsPerInch = 72;
constexpr std::size_t kHeaderPaletteSize = 48;  // the 16-entry palette inside the header
constexpr std::size_t kHeaderFillerSize = 54;   // bytes 74..127
constexpr std::uint8_t kPaletteMarker = 0x0C;
constexpr std::size_t kPaletteEntries = 256;
constexpr std::size_t kTrailingPaletteSize = 1 + kPaletteEntries * 3;
// A byte with both top bits set is a run count in its low six bits; a literal byte
// with those bits set must therefore be written as a run of one.
constexpr std::uint8_t kRunFlag = 0xC0;
constexpr std::uint8_t kRunCountMask = 0x3F;
constexpr std::size_t kMaxRun = 63;
// The header stores the last column and row in 16 bits.
constexpr int kMaxSide = 65536;

struct Header {
    std::uint8_t manufacturer = 0;
    std::uint8_t version = 0;
    std::uint8_t encoding = 0;
    std::uint8_t bitsPerPlane = 0;
    std::uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::uint8_t planes = 0;
    std::uint16_t bytesPerPlaneLine = 0;
};

Header readHeader(ByteReader& in)
{
    Header h;
    h.manufacturer = in.u8();
    h.version = in.u8();
    h.encoding = in.u8();
    h.bitsPerPlane = in.u8();
    h.xMin = in.u16le();
    h.yMin = in.u16le();
    h.xMax = in.u16le();
    h.yMax = in.u16le();
    in.skip(4 + kHeaderPaletteSize + 1); // resolution, 16-entry palette, reserved byte
    h.planes = in.u8();
    h.bytesPerPlaneLine = in.u16le();
    return h;
}

// Run-length encodes one plane line. out must have room for 2 * count bytes.
// Layer content is mostly short runs in noise, so the output step is written without
// a branch: both bytes of a run are stored and the cursor advances by one for a
// plain literal.
std::uint8_t* encodeLine(const std::uint8_t* line, std::size_t count, std::uint8_t* out)
{
    const std::uint8_t* p = line;
    const std::uint8_t* const end = line + count;
    while (p < end) {
        const std::uint8_t value = *p;
        const std::uint8_t* const limit = end - p > static_cast<std::ptrdiff_t>(kMaxRun) ? p + kMaxRun : end;
        const std::uint8_t* q = p + 1;
        while (q < limit && *q == value)
            ++q;
        const auto run = static_cast<std::uint8_t>(q - p);
        const bool literal = run == 1 && (value & kRunFlag) != kRunFlag;
        out[0] = literal ? value : static_cast<std::uint8_t>(kRunFlag | run);
        out[1] = value;
        out += literal ? 1 : 2;
        p = q;
    }
    return out;
}

} // namespace

std::optional<std::pair<int, int>> pcxDeclaredSize(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t kWindowEnd = 12;
    if (bytes.size() < kWindowEnd || !looksLikePcx(bytes))
        return std::nullopt;
    ByteReader in(bytes.first(kWindowEnd));
    in.skip(4);
    const int xMin = in.u16le(), yMin = in.u16le(), xMax = in.u16le(), yMax = in.u16le();
    if (xMax < xMin || yMax < yMin)
        return std::nullopt;
    return std::pair{xMax - xMin + 1, yMax - yMin + 1};
}

bool looksLikePcx(std::span<const std::uint8_t> bytes)
{
    // Only the first four bytes, so that a file cut inside its header is still known
    // as PCX and reported as truncated rather than as of unknown format.
    if (bytes.size() < 4)
        return false;
    const std::uint8_t version = bytes[1];
    const std::uint8_t encoding = bytes[2];
    const std::uint8_t depth = bytes[3];
    return bytes[0] == kManufacturer && (version == 0 || (version >= 2 && version <= 5))
        && (encoding == kEncodingRaw || encoding == kEncodingRle)
        && (depth == 1 || depth == 2 || depth == 4 || depth == 8);
}

ImageResult<std::vector<std::uint8_t>> encodePcx(const CDIB& image)
{
    if (!image.created() || (image.bitsPerPixel() != 8 && image.bitsPerPixel() != 24))
        return imageFailure(ImageError::WrongDepth, "PCX writer takes an 8-bit grey or 24-bit bitmap");
    const int width = image.width();
    const int height = image.height();
    if (width > kMaxSide || height > kMaxSide)
        return imageFailure(ImageError::TooLarge, "PCX holds at most 65536 pixels on a side");

    const bool colour = image.bitsPerPixel() == 24;
    const std::uint8_t planes = colour ? 3 : 1;
    // Plane lines have an even byte count; the pad byte of an odd width is zero.
    const std::size_t planeLine = static_cast<std::size_t>(width) + (width & 1);

    ByteWriter header;
    header.u8(kManufacturer);
    header.u8(kVersion);
    header.u8(kEncodingRle);
    header.u8(kBitsPerPlane);
    header.u16le(0);
    header.u16le(0);
    header.u16le(static_cast<std::uint16_t>(width - 1));
    header.u16le(static_cast<std::uint16_t>(height - 1));
    header.u16le(kDotsPerInch);
    header.u16le(kDotsPerInch);
    header.zeros(kHeaderPaletteSize);
    header.u8(0);
    header.u8(planes);
    header.u16le(static_cast<std::uint16_t>(planeLine));
    header.u16le(kPaletteInfoColour);
    header.u16le(0); // screen size: unknown
    header.u16le(0);
    header.zeros(kHeaderFillerSize);
    static_assert(kHeaderSize == 74 + kHeaderFillerSize);

    // Scan lines are encoded into a buffer of the worst case (every byte a run of
    // one) and appended; the file itself starts at the raw size, which is what
    // typical layers come to, rather than at twice that.
    const std::size_t scanLine = planeLine * planes;
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> encoded;
    std::vector<std::uint8_t> line(planeLine, 0);
    try {
        out.reserve(kHeaderSize + scanLine * static_cast<std::size_t>(height) + kTrailingPaletteSize);
        encoded.resize(2 * scanLine);
    } catch (const std::bad_alloc&) {
        return imageFailure(ImageError::OutOfMemory);
    }
    out.insert(out.end(), header.buffer().begin(), header.buffer().end());

    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = image.row(y);
        std::uint8_t* cursor = encoded.data();
        if (!colour) {
            // Copied so the pad byte is zero whatever the bitmap's row padding holds.
            std::memcpy(line.data(), row, static_cast<std::size_t>(width));
            cursor = encodeLine(line.data(), planeLine, cursor);
        } else {
            // CDIB keeps blue, green, red per pixel; the planes go red, green, blue.
            for (int plane = 0; plane < 3; ++plane) {
                const int channel = 2 - plane;
                for (int x = 0; x < width; ++x)
                    line[static_cast<std::size_t>(x)] = row[static_cast<std::size_t>(x) * 3 + channel];
                cursor = encodeLine(line.data(), planeLine, cursor);
            }
        }
        try {
            out.insert(out.end(), encoded.data(), cursor);
        } catch (const std::bad_alloc&) {
            return imageFailure(ImageError::OutOfMemory);
        }
    }
    if (!colour) {
        out.push_back(kPaletteMarker);
        for (std::size_t i = 0; i < kPaletteEntries; ++i)
            out.insert(out.end(), 3, static_cast<std::uint8_t>(i));
    }
    return out;
}

ImageResult<CDIB> decodePcx(std::span<const std::uint8_t> bytes, PcxTarget target)
{
    if (bytes.size() < kHeaderSize)
        return imageFailure(ImageError::Truncated, "PCX header incomplete");
    ByteReader in(bytes);
    const Header h = readHeader(in);
    if (h.manufacturer != kManufacturer)
        return imageFailure(ImageError::Malformed, "not a PCX file");
    if (h.encoding != kEncodingRle && h.encoding != kEncodingRaw)
        return imageFailure(ImageError::Malformed, "unknown PCX encoding");
    if (h.bitsPerPlane != kBitsPerPlane || (h.planes != 1 && h.planes != 3))
        return imageFailure(ImageError::Unsupported,
                            "PCX with " + std::to_string(h.bitsPerPlane) + " bits in " + std::to_string(h.planes)
                                + " planes");
    if (h.xMax < h.xMin || h.yMax < h.yMin)
        return imageFailure(ImageError::Malformed, "PCX window is empty");
    const int width = h.xMax - h.xMin + 1;
    const int height = h.yMax - h.yMin + 1;
    const std::size_t planeLine = h.bytesPerPlaneLine;
    if (planeLine < static_cast<std::size_t>(width))
        return imageFailure(ImageError::Malformed, "PCX plane line shorter than the image width");

    // A one-plane file keeps its palette in the last 769 bytes.
    std::span<const std::uint8_t> data = bytes.subspan(kHeaderSize);
    std::array<std::uint8_t, kPaletteEntries * 3> palette{};
    bool hasPalette = false;
    if (h.planes == 1 && data.size() >= kTrailingPaletteSize
        && bytes[bytes.size() - kTrailingPaletteSize] == kPaletteMarker) {
        hasPalette = true;
        std::memcpy(palette.data(), bytes.data() + bytes.size() - kTrailingPaletteSize + 1, palette.size());
        data = data.first(data.size() - kTrailingPaletteSize);
    }
    if (!hasPalette) {
        for (std::size_t i = 0; i < kPaletteEntries; ++i)
            palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = static_cast<std::uint8_t>(i);
    }
    bool greyPalette = true;
    for (std::size_t i = 0; i < kPaletteEntries && greyPalette; ++i)
        greyPalette = palette[i * 3] == palette[i * 3 + 1] && palette[i * 3 + 1] == palette[i * 3 + 2];

    // Before allocating: every scan line needs at least one encoded byte per 63
    // decoded bytes (raw files one per byte), so a header that claims more than the
    // data can hold is refused here instead of after a huge allocation.
    const std::size_t scanLine = planeLine * h.planes;
    const std::size_t minPerLine = h.encoding == kEncodingRle ? (scanLine + kMaxRun - 1) / kMaxRun : scanLine;
    if (minPerLine > 0 && static_cast<std::size_t>(height) > data.size() / minPerLine)
        return imageFailure(ImageError::Truncated, "PCX data shorter than its header claims");

    const bool colourOut =
        target == PcxTarget::Colour || (target == PcxTarget::Natural && (h.planes == 3 || !greyPalette));
    CDIB image;
    const bool created = colourOut ? image.createColour(width, height) : image.createGrey(width, height);
    if (!created)
        return imageFailure(ImageError::TooLarge, std::to_string(width) + " x " + std::to_string(height));

    std::vector<std::uint8_t> line;
    try {
        line.resize(scanLine);
    } catch (const std::bad_alloc&) {
        return imageFailure(ImageError::OutOfMemory);
    }
    std::array<std::uint8_t, kPaletteEntries> paletteGrey{};
    for (std::size_t i = 0; i < kPaletteEntries; ++i)
        paletteGrey[i] = greyLevel(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);

    const std::uint8_t* src = data.data();
    const std::uint8_t* const end = src + data.size();
    for (int y = 0; y < height; ++y) {
        // Decode one scan line; a run that would cross its end is clipped there.
        std::size_t filled = 0;
        if (h.encoding == kEncodingRaw) {
            // The size check above guarantees height whole scan lines are present.
            std::memcpy(line.data(), src, scanLine);
            src += scanLine;
            filled = scanLine;
        }
        while (filled < scanLine) {
            if (src == end)
                return imageFailure(ImageError::Truncated,
                                    "PCX data ends in scan line " + std::to_string(y) + " of " + std::to_string(height));
            std::uint8_t value = *src++;
            std::size_t run = 1;
            if ((value & kRunFlag) == kRunFlag) {
                run = value & kRunCountMask;
                if (src == end)
                    return imageFailure(ImageError::Truncated, "PCX data ends inside a run");
                value = *src++;
            }
            run = std::min(run, scanLine - filled);
            if (run == 1) {
                // Most codes of a noisy layer are single literals: no call for them.
                line[filled++] = value;
                continue;
            }
            std::memset(line.data() + filled, value, run);
            filled += run;
        }

        std::uint8_t* row = image.row(y);
        const std::uint8_t* red = line.data();
        const std::uint8_t* green = line.data() + planeLine;
        const std::uint8_t* blue = line.data() + 2 * planeLine;
        if (h.planes == 3 && colourOut) {
            for (int x = 0; x < width; ++x) {
                row[x * 3] = blue[x];
                row[x * 3 + 1] = green[x];
                row[x * 3 + 2] = red[x];
            }
        } else if (h.planes == 3) {
            for (int x = 0; x < width; ++x)
                row[x] = greyLevel(red[x], green[x], blue[x]);
        } else if (colourOut) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* entry = palette.data() + static_cast<std::size_t>(line[x]) * 3;
                row[x * 3] = entry[2];
                row[x * 3 + 1] = entry[1];
                row[x * 3 + 2] = entry[0];
            }
        } else {
            for (int x = 0; x < width; ++x)
                row[x] = paletteGrey[line[x]];
        }
    }
    return image;
}

} // namespace daub

#include "platform/image_guards.h"

#include "platform/byte_io.h"

#include <limits>
#include <string>

namespace daub {

namespace {

constexpr std::size_t kBmpFileHeaderSize = 14;
constexpr std::uint32_t kBmpInfoHeaderSize = 40;
constexpr std::uint32_t kBmpV4HeaderSize = 108;
constexpr std::uint32_t kBmpV5HeaderSize = 124;
constexpr std::uint32_t kBmpRgb = 0, kBmpRle8 = 1, kBmpRle4 = 2, kBmpBitFields = 3, kBmpAlphaBitFields = 6;
constexpr std::size_t kBmpMaskBytes = 12; // red, green and blue masks after a plain header

} // namespace

// Direct-colour PICT pixel maps (opcodes DirectBitsRect and DirectBitsRgn) hold the
// pixel size 34 bytes after the opcode: base address, row bytes, bounds, version,
// pack type, pack size, resolutions and pixel type come first. FreeImage corrupts
// memory on 32-bit ones. Opcodes of version 2 pictures are word-aligned, and the
// 512-byte preamble keeps them at even file offsets; a stray match in other data
// only refuses a file, never lets a bad one through.
bool pictHasDirect32(std::span<const std::uint8_t> bytes)
{
    constexpr std::uint8_t kDirectBitsRect = 0x9A;
    constexpr std::uint8_t kDirectBitsRgn = 0x9B;
    constexpr std::size_t kPixelSizeOffset = 34;
    constexpr std::uint16_t kRefusedPixelSize = 32;
    for (std::size_t i = 0; i + kPixelSizeOffset + 2 <= bytes.size(); i += 2) {
        if (bytes[i] != 0 || (bytes[i + 1] != kDirectBitsRect && bytes[i + 1] != kDirectBitsRgn))
            continue;
        const auto pixelSize = static_cast<std::uint16_t>((bytes[i + kPixelSizeOffset] << 8) | bytes[i + kPixelSizeOffset + 1]);
        if (pixelSize == kRefusedPixelSize)
            return true;
    }
    return false;
}

// FreeImage refuses BMP files with v4 and v5 info headers, the default of several
// image editors. The first 40 bytes of those headers are the plain info header and
// the colour masks follow it at the same place a plain BITFIELDS file keeps them, so
// the file is rewritten with a plain header (colour space, gamma and profile data
// dropped, which no layer uses) and handed to FreeImage.
ImageResult<BmpRewrite> rewriteBmpHeader(std::span<const std::uint8_t> bytes)
{
    ByteReader in(bytes);
    in.skip(2); // "BM"
    in.u32le();  // file size: not trusted, the span's size is
    in.u32le();  // reserved
    const std::uint32_t pixelOffset = in.u32le();
    const std::uint32_t headerSize = in.u32le();
    if (in.failed())
        return imageFailure(ImageError::Truncated, "BMP header incomplete");
    if (headerSize != kBmpV4HeaderSize && headerSize != kBmpV5HeaderSize)
        return BmpRewrite{};

    ByteReader header = in.sub(headerSize - 4);
    const std::int32_t width = header.i32le();
    const std::int32_t height = header.i32le();
    const std::uint16_t planes = header.u16le();
    const std::uint16_t bitCount = header.u16le();
    std::uint32_t compression = header.u32le();
    const std::uint32_t imageSize = header.u32le();
    const std::int32_t xPixelsPerMetre = header.i32le();
    const std::int32_t yPixelsPerMetre = header.i32le();
    const std::uint32_t coloursUsed = header.u32le();
    const std::uint32_t coloursImportant = header.u32le();
    const std::uint32_t redMask = header.u32le();
    const std::uint32_t greenMask = header.u32le();
    const std::uint32_t blueMask = header.u32le();
    if (in.failed() || header.failed())
        return imageFailure(ImageError::Truncated, "BMP header incomplete");

    if (compression == kBmpAlphaBitFields)
        compression = kBmpBitFields;
    if (compression != kBmpRgb && compression != kBmpRle8 && compression != kBmpRle4 && compression != kBmpBitFields)
        return imageFailure(ImageError::Unsupported, "BMP with embedded JPEG or PNG data");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return imageFailure(ImageError::Malformed, "BMP bit count " + std::to_string(bitCount));

    std::size_t paletteEntries = 0;
    if (bitCount <= 8) {
        const std::size_t maxEntries = std::size_t{1} << bitCount;
        if (coloursUsed > maxEntries)
            return imageFailure(ImageError::Malformed, "BMP palette larger than its depth allows");
        paletteEntries = coloursUsed != 0 ? coloursUsed : maxEntries;
    }
    const std::size_t paletteBytes = paletteEntries * 4;
    const std::size_t paletteStart = kBmpFileHeaderSize + headerSize;
    if (paletteStart + paletteBytes > bytes.size() || pixelOffset > bytes.size() || pixelOffset < paletteStart + paletteBytes)
        return imageFailure(ImageError::Truncated, "BMP palette or pixel data missing");

    const bool masks = compression == kBmpBitFields;
    const std::size_t newPixelOffset = kBmpFileHeaderSize + kBmpInfoHeaderSize + (masks ? kBmpMaskBytes : 0) + paletteBytes;
    const std::size_t pixelBytes = bytes.size() - pixelOffset;
    if (newPixelOffset + pixelBytes > std::numeric_limits<std::uint32_t>::max())
        return imageFailure(ImageError::TooLarge, "BMP larger than 4 GB");

    ByteWriter out;
    out.buffer().reserve(newPixelOffset + pixelBytes);
    out.u8('B');
    out.u8('M');
    out.u32le(static_cast<std::uint32_t>(newPixelOffset + pixelBytes));
    out.u32le(0);
    out.u32le(static_cast<std::uint32_t>(newPixelOffset));
    out.u32le(kBmpInfoHeaderSize);
    out.i32le(width);
    out.i32le(height);
    out.u16le(planes);
    out.u16le(bitCount);
    out.u32le(compression);
    out.u32le(imageSize);
    out.i32le(xPixelsPerMetre);
    out.i32le(yPixelsPerMetre);
    out.u32le(static_cast<std::uint32_t>(paletteEntries));
    out.u32le(coloursImportant);
    if (masks) {
        out.u32le(redMask);
        out.u32le(greenMask);
        out.u32le(blueMask);
    }
    out.bytes(bytes.subspan(paletteStart, paletteBytes));
    out.bytes(bytes.subspan(pixelOffset));
    return BmpRewrite{true, std::move(out.buffer())};
}

ImageStatus checkBmpComplete(std::span<const std::uint8_t> bytes)
{
    constexpr std::uint32_t kCoreHeaderSize = 12;
    ByteReader in(bytes);
    in.skip(10);
    const std::uint32_t pixelOffset = in.u32le();
    const std::uint32_t headerSize = in.u32le();
    std::int64_t width = 0, height = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = kBmpRgb;
    if (headerSize == kCoreHeaderSize) {
        width = in.u16le();
        height = in.u16le();
        in.u16le();
        bitCount = in.u16le();
    } else {
        width = in.i32le();
        height = in.i32le();
        in.u16le();
        bitCount = in.u16le();
        compression = in.u32le();
    }
    if (in.failed())
        return imageFailure(ImageError::Truncated, "BMP header incomplete");
    if (compression != kBmpRgb && compression != kBmpBitFields && compression != kBmpAlphaBitFields)
        return imageOk(); // run-length data has no size to check before decoding
    if (width <= 0 || height == 0)
        return imageFailure(ImageError::Malformed, "BMP without pixels");
    // Rows times row bytes can pass 64 bits for a crafted header: compare by division.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bitCount + 31) / 32 * 4;
    const auto rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    if (rowBytes == 0)
        return imageFailure(ImageError::Malformed, "BMP with 0 bits per pixel");
    if (pixelOffset > bytes.size() || rows > (bytes.size() - pixelOffset) / rowBytes)
        return imageFailure(ImageError::Truncated, "BMP pixel data shorter than its header claims");
    return imageOk();
}

ImageStatus checkTargaComplete(std::span<const std::uint8_t> bytes)
{
    constexpr std::size_t kTargaHeaderSize = 18;
    constexpr std::uint8_t kRunLengthBit = 0x08; // types 9, 10, 11 are 1, 2, 3 run-length encoded
    constexpr std::uint8_t kPacketIsRun = 0x80;
    constexpr std::uint8_t kPacketCountMask = 0x7F;
    ByteReader in(bytes);
    const std::uint8_t idLength = in.u8();
    const std::uint8_t colourMapType = in.u8();
    const std::uint8_t imageType = in.u8();
    in.u16le(); // first colour map entry
    const std::uint16_t colourMapLength = in.u16le();
    const std::uint8_t colourMapEntryBits = in.u8();
    in.skip(4); // origin
    const std::uint16_t width = in.u16le();
    const std::uint16_t height = in.u16le();
    const std::uint8_t pixelBits = in.u8();
    in.u8(); // descriptor: alpha bits and row order
    if (in.failed() || bytes.size() < kTargaHeaderSize)
        return imageFailure(ImageError::Truncated, "Targa header incomplete");
    if (width == 0 || height == 0 || pixelBits == 0)
        return imageFailure(ImageError::Malformed, "Targa without pixels");
    const std::size_t pixelBytes = (pixelBits + 7u) / 8u;
    const std::size_t mapBytes = colourMapType == 1 ? colourMapLength * ((colourMapEntryBits + 7u) / 8u) : 0;
    if (!in.skip(idLength + mapBytes))
        return imageFailure(ImageError::Truncated, "Targa colour map incomplete");
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if ((imageType & kRunLengthBit) == 0) {
        if (in.remaining() / pixelBytes < pixels)
            return imageFailure(ImageError::Truncated, "Targa pixel data shorter than its header claims");
        return imageOk();
    }
    // Run-length data: walk the packets without decoding them.
    std::uint64_t seen = 0;
    while (seen < pixels) {
        const std::uint8_t packet = in.u8();
        const std::size_t count = (packet & kPacketCountMask) + 1u;
        if (!in.skip(packet & kPacketIsRun ? pixelBytes : count * pixelBytes) || in.failed())
            return imageFailure(ImageError::Truncated, "Targa run-length data ends early");
        seen += count;
    }
    return imageOk();
}

ImageStatus checkJpegComplete(std::span<const std::uint8_t> bytes)
{
    // Every complete JPEG stream ends with an end-of-image marker; bytes after it
    // (which some writers append) are allowed.
    for (std::size_t i = bytes.size(); i >= 2; --i)
        if (bytes[i - 2] == 0xFF && bytes[i - 1] == 0xD9)
            return imageOk();
    return imageFailure(ImageError::Truncated, "JPEG data ends before its end-of-image marker");
}

} // namespace daub

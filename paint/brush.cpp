#include "paint/brush.h"

#include "paint/head_mask.h"

#include <algorithm>

namespace daub {

Brush makeDefaultBrush()
{
    Brush brush;
    brush.name = kDefaultBrushName;
    // The record leaves the default head open; a blank head would make the default
    // brush paint nothing, so it carries its own shape drawn once at scale 1.
    Brush shapeOnly = brush;
    shapeOnly.headType = static_cast<std::int32_t>(HeadType::Generated);
    const HeadMask mask(shapeOnly, kMinBrushScale);
    for (int y = 0; y < kStoredHeadSide; ++y)
        std::copy_n(mask.row(y), kStoredHeadSide, brush.head.begin() + static_cast<std::ptrdiff_t>(y) * kStoredHeadSide);
    return brush;
}

namespace {

// The twelve 32-bit fields in stored order.
constexpr std::int32_t Brush::*kBrushWordFields[kBrushWordFieldCount] = {
    &Brush::dabCount, &Brush::spacingMode, &Brush::xSpacing, &Brush::ySpacing,
    &Brush::autoRepeat, &Brush::fadeTime, &Brush::rotation, &Brush::xSize,
    &Brush::ySize, &Brush::feathering, &Brush::headType, &Brush::shape,
};

} // namespace

void writeBrushFixedFields(ByteWriter& out, const Brush& brush)
{
    out.u8(brush.bump);
    for (auto field : kBrushWordFields)
        out.i32le(brush.*field);
}

bool readBrushFixedFields(ByteReader& in, Brush& brush)
{
    if (in.remaining() < kBrushFixedFieldsByteSize)
        return false;
    brush.bump = in.u8();
    for (auto field : kBrushWordFields)
        brush.*field = in.i32le();
    return true;
}

namespace {

constexpr std::uint16_t kBitmapSignature = 0x4D42; // "BM" read little-endian
constexpr std::uint32_t kInfoHeaderByteSize = 40;
constexpr std::uint32_t kCoreHeaderByteSize = 12;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::size_t kFileHeaderByteSize = 14;
// Rows of a 32-pixel 8-bit bitmap are 32 bytes: already a multiple of 4.
constexpr std::size_t kBitmapHeadRowBytes = kBitmapHeadSide;

} // namespace

std::optional<BrushHead> loadBitmapHead(std::span<const std::uint8_t> fileBytes)
{
    ByteReader in(fileBytes);
    if (in.u16le() != kBitmapSignature)
        return std::nullopt;
    in.skip(8); // file size and two reserved words: not needed to find the pixels
    const std::uint32_t pixelOffset = in.u32le();
    const std::uint32_t infoSize = in.u32le();
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = kUncompressed;
    if (infoSize == kInfoHeaderByteSize) {
        width = in.i32le();
        height = in.i32le();
        in.u16le(); // planes
        bitsPerPixel = in.u16le();
        compression = in.u32le();
    } else if (infoSize == kCoreHeaderByteSize) {
        width = in.u16le();
        height = in.u16le();
        in.u16le();
        bitsPerPixel = in.u16le();
    } else {
        return std::nullopt;
    }
    // A top-down bitmap states its height as -32 and is refused like any other size.
    if (in.failed() || width != kBitmapHeadSide || height != kBitmapHeadSide ||
        bitsPerPixel != kBitmapHeadBitsPerPixel || compression != kUncompressed)
        return std::nullopt;
    if (pixelOffset < kFileHeaderByteSize + infoSize || !in.seek(pixelOffset))
        return std::nullopt;
    if (in.remaining() < kBitmapHeadRowBytes * kBitmapHeadSide)
        return std::nullopt;

    BrushHead head{};
    for (int j = 0; j < kStoredHeadSide; ++j) {
        const auto row = in.bytes(kBitmapHeadRowBytes);
        std::copy_n(row.begin(), kStoredHeadSide, head.begin() + static_cast<std::ptrdiff_t>(j) * kStoredHeadSide);
    }
    return head;
}

std::optional<BrushHead> bitmapHeadFromImage(const CDIB& image)
{
    if (!image.created() || image.width() != kBitmapHeadSide || image.height() != kBitmapHeadSide ||
        image.bitsPerPixel() != kBitmapHeadBitsPerPixel)
        return std::nullopt;
    BrushHead head{};
    for (int j = 0; j < kStoredHeadSide; ++j) {
        const std::uint8_t* row = image.row(kBitmapHeadSide - 1 - j);
        std::copy_n(row, kStoredHeadSide, head.begin() + static_cast<std::ptrdiff_t>(j) * kStoredHeadSide);
    }
    return head;
}

void BrushTable::resetToDefault()
{
    brushes.clear();
    brushes.push_back(std::make_unique<Brush>(makeDefaultBrush()));
    current = 0;
}

} // namespace daub

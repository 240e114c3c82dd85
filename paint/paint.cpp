/*
 * Serialises the shared paint values, the colour swatches and each paint record's fixed fields,
 * using tables of member pointers whose order is the stored order. It also defines how paints copy
 * without their images, which map types a paint touches, and the brush spacing a bitmap paint
 * derives from its first loaded image. From the material's current layers it builds the
 * missing-layer warning. It also resets the paint table to the single default paint.
 */
#include "paint/paint.h"

#include "model/scene.h"

#include <cmath>
#include <limits>

namespace daub {

std::int32_t PaintValues::mapValue(MapType type) const
{
    switch (type) {
    case MapType::Bump:
        return bumpValue;
    case MapType::SelfIllum:
        return selfIllumValue;
    case MapType::Opacity:
        return opacityValue;
    case MapType::Shininess:
        return shininessValue;
    case MapType::Colour:
        break;
    }
    // Colour is reached here too, and it yields 0.
    return 0;
}

namespace {

// This table's order, then the next one's, then the trailing words, is the byte order on disk. The
// static_assert below checks 3 + 4 + 5 = 12 words.
constexpr std::uint32_t PaintValues::*kPaintLeadingWords[] = {
    &PaintValues::leadingWord, &PaintValues::foreground, &PaintValues::background};
constexpr std::int32_t PaintValues::*kPaintMapValues[] = {
    &PaintValues::bumpValue, &PaintValues::selfIllumValue, &PaintValues::opacityValue, &PaintValues::shininessValue};
static_assert(std::size(kPaintLeadingWords) + std::size(kPaintMapValues) + std::tuple_size_v<decltype(PaintValues::trailingWords)> ==
              kPaintValueWordCount);

} // namespace

void writePaintValueWords(ByteWriter& out, const PaintValues& values)
{
    for (auto field : kPaintLeadingWords)
        out.u32le(values.*field);
    for (auto field : kPaintMapValues)
        out.i32le(values.*field);
    for (std::uint32_t word : values.trailingWords)
        out.u32le(word);
}

bool readPaintValueWords(ByteReader& in, PaintValues& values)
{
    // The whole 48-byte block is checked up front, so the unchecked reads below cannot run short.
    // A false return leaves values untouched.
    if (in.remaining() < kPaintValuesByteSize)
        return false;
    for (auto field : kPaintLeadingWords)
        values.*field = in.u32le();
    for (auto field : kPaintMapValues)
        values.*field = in.i32le();
    for (std::uint32_t& word : values.trailingWords)
        word = in.u32le();
    return true;
}

void writeColourSwatches(ByteWriter& out, const PaintValues& values)
{
    for (std::uint32_t swatch : values.swatches)
        out.u32le(swatch);
}

bool readColourSwatches(ByteReader& in, PaintValues& values)
{
    // The check needs all 18 words (72 bytes) before any swatch is overwritten.
    if (in.remaining() < kColourSwatchesByteSize)
        return false;
    for (std::uint32_t& swatch : values.swatches)
        swatch = in.u32le();
    return true;
}

Paint::Paint(const Paint& other) { *this = other; }

Paint& Paint::operator=(const Paint& other)
{
    // Without this check, self-assignment would still copy harmlessly, but unloadImages would then
    // free the paint's own images.
    if (this == &other)
        return *this;
    name = other.name;
    notes = other.notes;
    colourPath = other.colourPath;
    bumpPath = other.bumpPath;
    selfIllumPath = other.selfIllumPath;
    shininessPath = other.shininessPath;
    opacityPath = other.opacityPath;
    alphaPath = other.alphaPath;
    areaMode = other.areaMode;
    level = other.level;
    colourOn = other.colourOn;
    selfIllumOn = other.selfIllumOn;
    bumpOn = other.bumpOn;
    shininessOn = other.shininessOn;
    opacityOn = other.opacityOn;
    effectId = other.effectId;
    bitmapPaint = other.bitmapPaint;
    // imagesLoaded and images are deliberately skipped; unloadImages below frees this object's
    // previous images and sets the flag to 0, so it matches the empty image slots.
    unusedWord = other.unusedWord;
    wetness = other.wetness;
    dirtiness = other.dirtiness;
    xTiling = other.xTiling;
    yTiling = other.yTiling;
    tileOrder = other.tileOrder;
    useImage = other.useImage;
    alphaFromCorner = other.alphaFromCorner;
    specialA = other.specialA;
    specialB = other.specialB;
    unloadImages();
    return *this;
}

bool Paint::touches(MapType type) const
{
    // A bitmap paint ignores its on-switches and goes by its use flags; the Alpha image has no map
    // type, so it never counts here.
    if (isBitmapPaint()) {
        switch (type) {
        case MapType::Colour:
            return uses(PaintImage::Colour);
        case MapType::Bump:
            return uses(PaintImage::Bump);
        case MapType::SelfIllum:
            return uses(PaintImage::SelfIllum);
        case MapType::Opacity:
            return uses(PaintImage::Opacity);
        case MapType::Shininess:
            return uses(PaintImage::Shininess);
        }
        return false;
    }
    switch (type) {
    case MapType::Colour:
        return colourOn != 0;
    case MapType::Bump:
        return bumpOn != 0;
    case MapType::SelfIllum:
        return selfIllumOn != 0;
    case MapType::Opacity:
        return opacityOn != 0;
    case MapType::Shininess:
        return shininessOn != 0;
    }
    return false;
}

void Paint::unloadImages()
{
    for (auto& image : images)
        image.reset();
    imagesLoaded = 0;
}

Paint makeDefaultPaint()
{
    Paint paint;
    paint.name = kDefaultPaintName;
    return paint;
}

namespace {

// This is the stored order of the fourteen words after the area mode byte.
constexpr std::int32_t Paint::*kPaintWordFields[kPaintWordFieldCount] = {
    &Paint::level,       &Paint::colourOn, &Paint::selfIllumOn, &Paint::bumpOn,   &Paint::shininessOn,
    &Paint::opacityOn,   &Paint::effectId, &Paint::bitmapPaint, &Paint::unusedWord, &Paint::wetness,
    &Paint::dirtiness,   &Paint::xTiling,  &Paint::yTiling,     &Paint::tileOrder,
};

// The eight one-byte fields in the order they sat in memory.
std::array<std::uint8_t, kPaintByteFieldCount> byteFields(const Paint& paint)
{
    std::array<std::uint8_t, kPaintByteFieldCount> bytes{};
    for (int i = 0; i < kPaintImageCount; ++i)
        bytes[i] = paint.useImage[i];
    bytes[kPaintImageCount] = paint.alphaFromCorner;
    // imagesLoaded is the last byte, so the final group holds it followed by three zero bytes.
    bytes[kPaintImageCount + 1] = paint.imagesLoaded;
    return bytes;
}

} // namespace

void writePaintFixedFields(ByteWriter& out, const Paint& paint)
{
    out.u8(paint.areaMode);
    for (auto field : kPaintWordFields)
        out.i32le(paint.*field);
    // Each one-byte field was written as a 4-byte word from its own address, so a
    // group carries the fields that followed it; past the last field we write zero.
    const auto bytes = byteFields(paint);
    // For example, group 6 is alphaFromCorner, imagesLoaded, 0, 0, and group 0 is the six use
    // flags followed by alphaFromCorner and imagesLoaded truncated to four bytes. That makes 1 +
    // 56 + 32 = 89 bytes in all.
    for (int k = 0; k < kPaintByteFieldCount; ++k)
        for (int i = 0; i < static_cast<int>(kPaintByteGroupSize); ++i)
            out.u8(k + i < kPaintByteFieldCount ? bytes[k + i] : 0);
}

bool readPaintFixedFields(ByteReader& in, Paint& paint)
{
    if (in.remaining() < kPaintFixedFieldsByteSize)
        return false;
    paint.areaMode = in.u8();
    for (auto field : kPaintWordFields)
        paint.*field = in.i32le();
    std::array<std::uint8_t, kPaintByteFieldCount> bytes{};
    for (auto& byte : bytes) {
        byte = in.u8();
        // Only the first byte of each group is the field itself; the other three repeat later
        // fields and are dropped.
        in.skip(kPaintByteGroupSize - 1);
    }
    for (int i = 0; i < kPaintImageCount; ++i)
        paint.useImage[i] = bytes[i];
    // bytes[7], the stored imagesLoaded, is read but not used.
    paint.alphaFromCorner = bytes[kPaintImageCount];
    // Images are never stored, so a paint read back has none in memory.
    paint.unloadImages();
    return true;
}

std::optional<BrushSpacing> bitmapPaintSpacing(const Paint& paint, float bitmapPaintScale)
{
    // The flag is tested before any image pointer is looked at.
    if (!paint.imagesLoaded)
        return std::nullopt;
    const CDIB* reference = nullptr;
    for (int i = 0; i < kPaintImageCount && !reference; ++i) {
        const auto which = static_cast<PaintImage>(i);
        const CDIB* image = paint.image(which);
        if (paint.uses(which) && image && image->created())
            reference = image;
    }
    if (!reference)
        return std::nullopt;
    // A NaN fails the > 0 test as well, so it also falls back to 1.
    const float scale = bitmapPaintScale > 0.0f ? bitmapPaintScale : 1.0f;
    // A tiling below 1 would divide by zero or give a negative cell.
    auto cell = [scale](int size, std::int32_t tiling) -> std::int32_t {
        // The integer division truncates before scaling. For example, width 100 with x tiling 3
        // gives 33, and at scale 1.5 that becomes 49.5, which is cut to 49.
        const float value = static_cast<float>(size / (tiling < 1 ? 1 : tiling)) * scale;
        constexpr auto kMax = static_cast<float>(std::numeric_limits<std::int32_t>::max());
        return value >= kMax ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(value);
    };
    return BrushSpacing{cell(reference->width(), paint.xTiling), cell(reference->height(), paint.yTiling)};
}

bool applyBitmapPaintSpacing(const Paint& paint, float bitmapPaintScale, Brush& brush)
{
    const auto spacing = bitmapPaintSpacing(paint, bitmapPaintScale);
    // Returning false when nothing changed lets callers skip work for an unchanged brush.
    if (!spacing || (brush.xSpacing == spacing->x && brush.ySpacing == spacing->y))
        return false;
    brush.xSpacing = spacing->x;
    brush.ySpacing = spacing->y;
    return true;
}

namespace {

struct MissingLayerWord {
    MapType type;
    std::string_view word;
};
// The order the warning lists them in.
constexpr std::array<MissingLayerWord, kMapTypeCount> kMissingLayerWords{{
    {MapType::Bump, "Bump "},
    {MapType::SelfIllum, "Self Illumination "},
    {MapType::Opacity, "Opacity "},
    {MapType::Shininess, "Shininess "},
    {MapType::Colour, "Colour "},
}};

} // namespace

std::string missingLayerWarning(const Paint& paint, const Material& material)
{
    std::string words;
    for (const auto& entry : kMissingLayerWords)
        if (paint.touches(entry.type) && material.currentLayer[index(entry.type)] < 1)
            words += entry.word;
    if (words.empty())
        return {};
    return std::string(kMissingLayerWarningText) + words;
}

void PaintTable::resetToDefault()
{
    paints.clear();
    paints.push_back(std::make_unique<Paint>(makeDefaultPaint()));
    // Index 0 names the default paint just pushed, so currentPaint's at() call finds an entry.
    current = 0;
}

} // namespace daub

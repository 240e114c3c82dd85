#pragma once
// Paint records, the paint table, the global paint values and colour words.
//
// A Paint is a saved value: which map types a dab touches, which effect it runs
// with which parameters, and for a bitmap paint which images it stamps. The images
// themselves are loaded on use and owned by the paint; they are never stored.
//
// Field widths and order follow the stored layout (see writePaintFixedFields).

#include "platform/cdib.h"
#include "model/map_types.h"
#include "paint/brush.h"
#include "platform/byte_io.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daub {

struct Material;

constexpr int kMaxPaints = 100;
inline constexpr const char* kDefaultPaintName = "<Default Paint>";
inline constexpr std::string_view kTooManyPaintsText = "Can't create more than 100 Paints.  Sorry";
inline constexpr std::string_view kDefaultPaintUndeletableText = "Paint 0, the default paint, cannot be deleted.";

// ---- Colour words -------------------------------------------------------------
// 32-bit: red in bits 0-7, green 8-15, blue 16-23; the foreground word carries the
// paint strength S in bits 24-31 (effects use S + 1, 1..256).
constexpr std::uint8_t redOf(std::uint32_t word) { return static_cast<std::uint8_t>(word); }
constexpr std::uint8_t greenOf(std::uint32_t word) { return static_cast<std::uint8_t>(word >> 8); }
constexpr std::uint8_t blueOf(std::uint32_t word) { return static_cast<std::uint8_t>(word >> 16); }
constexpr std::uint8_t strengthOf(std::uint32_t word) { return static_cast<std::uint8_t>(word >> 24); }
constexpr std::uint32_t colourWord(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t strength = 0)
{
    return static_cast<std::uint32_t>(red) | (static_cast<std::uint32_t>(green) << 8) |
           (static_cast<std::uint32_t>(blue) << 16) | (static_cast<std::uint32_t>(strength) << 24);
}
constexpr std::uint32_t withStrength(std::uint32_t word, std::uint8_t strength)
{
    return (word & 0x00FFFFFFu) | (static_cast<std::uint32_t>(strength) << 24);
}

// ---- Global paint values --------------------------------------------------------
constexpr int kColourSwatchCount = 18;
constexpr std::uint32_t kStartForeground = 0xFFFFFFFFu;
constexpr std::uint32_t kStartBackground = 0xFF808080u;
constexpr std::uint32_t kStartSwatch = 0x00FFFFFFu;

constexpr std::array<std::uint32_t, kColourSwatchCount> startSwatches()
{
    std::array<std::uint32_t, kColourSwatchCount> swatches{};
    swatches.fill(kStartSwatch);
    return swatches;
}

// Shared by all paints; set by the colour picker and the value sliders.
struct PaintValues {
    // The stored block has a word before the foreground and five after the map
    // values whose meaning the program does not use: they are carried unchanged
    // from a loaded project to the next save (0 at start-up).
    std::uint32_t leadingWord = 0;
    std::uint32_t foreground = kStartForeground;
    std::uint32_t background = kStartBackground; // its strength byte is not read
    std::int32_t bumpValue = 255;
    std::int32_t selfIllumValue = 255;
    std::int32_t opacityValue = 0;
    std::int32_t shininessValue = 255;
    std::array<std::uint32_t, 5> trailingWords{};
    // Bitmap paint stamp scale; zero or less (or not a number) counts as 1.
    float bitmapPaintScale = 1.0f;
    std::array<std::uint32_t, kColourSwatchCount> swatches = startSwatches();
    // The seed of the procedural paints' noise (Marbled, Cloud Effect): the same seed
    // paints the same pattern. Redrawn on request; never stored.
    std::uint32_t noiseSeed = 0;

    float effectiveBitmapPaintScale() const { return bitmapPaintScale > 0.0f ? bitmapPaintScale : 1.0f; }
    // The value painted into an 8-bit map type (Colour has no single value: 0).
    std::int32_t mapValue(MapType type) const;
};

// The twelve stored paint values: leading word, foreground, background, bump, self
// illum, opacity, shininess, the five trailing words; 32-bit little-endian each.
constexpr int kPaintValueWordCount = 12;
constexpr std::size_t kPaintValuesByteSize = kPaintValueWordCount * 4;
constexpr std::size_t kColourSwatchesByteSize = kColourSwatchCount * 4;
static_assert(kPaintValuesByteSize == 48 && kColourSwatchesByteSize == 72);
void writePaintValueWords(ByteWriter& out, const PaintValues& values);
bool readPaintValueWords(ByteReader& in, PaintValues& values);
void writeColourSwatches(ByteWriter& out, const PaintValues& values);
bool readColourSwatches(ByteReader& in, PaintValues& values);

// ---- Paint record -----------------------------------------------------------------
constexpr std::int32_t kBitmapPaintEffectId = 5000;

// The images of a bitmap paint, in their fixed order.
enum class PaintImage : std::uint8_t { Colour = 0, Bump = 1, SelfIllum = 2, Opacity = 3, Shininess = 4, Alpha = 5 };
constexpr int kPaintImageCount = 6;

// Area modes: where on the bump map a dab may paint.
enum class AreaMode : std::uint8_t { Everywhere = 0, Wash = 1, Highlight = 2 };

// Bitmap tile order.
enum class TileOrder : std::int32_t { Sequential = 0, Random = 1 };

struct Paint {
    std::string name = kUnnamedRecordName;
    std::string notes;
    std::string colourPath;
    std::string bumpPath;
    std::string selfIllumPath;
    std::string shininessPath;
    std::string opacityPath;
    std::string alphaPath;
    std::uint8_t areaMode = 0;   // AreaMode
    std::int32_t level = 0;      // bump level 0..255 for the area mode
    std::int32_t colourOn = 1;
    std::int32_t selfIllumOn = 0;
    std::int32_t bumpOn = 0;
    std::int32_t shininessOn = 0;
    std::int32_t opacityOn = 0;
    std::int32_t effectId = 0;   // catalogue id; 0 or unknown: the default effect
    std::int32_t bitmapPaint = 0;
    std::int32_t unusedWord = 0; // stored, always zero
    std::int32_t wetness = 0;
    std::int32_t dirtiness = 0;
    std::int32_t xTiling = 1;    // below 1 counts as 1
    std::int32_t yTiling = 1;
    std::int32_t tileOrder = 0;  // TileOrder
    std::array<std::uint8_t, kPaintImageCount> useImage{}; // indexed by PaintImage
    std::uint8_t alphaFromCorner = 1;
    std::uint8_t imagesLoaded = 0;
    std::array<std::unique_ptr<CDIB>, kPaintImageCount> images; // indexed by PaintImage
    std::int32_t specialA = 0;
    std::int32_t specialB = 0;

    Paint() = default;
    Paint(Paint&&) noexcept = default;
    Paint& operator=(Paint&&) noexcept = default;
    // Images are not copied: a copy has every stored field and its images unloaded.
    Paint(const Paint& other);
    Paint& operator=(const Paint& other);

    bool isBitmapPaint() const { return bitmapPaint != 0 || effectId == kBitmapPaintEffectId; }
    bool uses(PaintImage image) const { return useImage[static_cast<int>(image)] != 0; }
    const CDIB* image(PaintImage which) const { return images[static_cast<int>(which)].get(); }
    // The map-type switch of a plain paint, or for a bitmap paint whether it uses
    // that map type's image.
    bool touches(MapType type) const;
    // Frees the images and clears imagesLoaded.
    void unloadImages();
};

Paint makeDefaultPaint();

// The fixed-width part of a stored paint record: area mode (1 byte), fourteen
// 32-bit fields from level to tile order, then eight 4-byte groups for the eight
// one-byte fields (the six use flags, alpha from corner, images loaded): group k
// holds field k and the up to three fields after it, as the record's memory held
// them, zero past the last. A reader takes the first byte of each group and clears
// imagesLoaded. The eight strings follow in a project file; special A and B are not
// stored.
constexpr int kPaintWordFieldCount = 14;
constexpr int kPaintByteFieldCount = 8;
constexpr std::size_t kPaintByteGroupSize = 4;
constexpr std::size_t kPaintFixedFieldsByteSize = 1 + kPaintWordFieldCount * 4 + kPaintByteFieldCount * kPaintByteGroupSize;
static_assert(kPaintFixedFieldsByteSize == 89);
void writePaintFixedFields(ByteWriter& out, const Paint& paint);
bool readPaintFixedFields(ByteReader& in, Paint& paint);

// ---- Bitmap paint spacing ---------------------------------------------------------
struct BrushSpacing {
    std::int32_t x;
    std::int32_t y;
};
// The spacing a bitmap paint imposes on the current brush: one image cell at the
// stamp scale, trunc((width / x tiling) x scale) by trunc((height / y tiling) x
// scale), from the first used image present in the order Colour, Bump, Self Illum,
// Opacity, Shininess, Alpha. Empty when the paint's images are not in memory.
std::optional<BrushSpacing> bitmapPaintSpacing(const Paint& paint, float bitmapPaintScale);
// Call whenever the current paint, the current brush or the bitmap paint scale
// changes: gives the brush the paint's spacing when there is one. True when the
// brush changed.
bool applyBitmapPaintSpacing(const Paint& paint, float bitmapPaintScale, Brush& brush);

// ---- Missing layers ----------------------------------------------------------------
inline constexpr std::string_view kMissingLayerWarningText =
    "Your Material does not have a currently selected paintable layer for\nthe following Map Types that your "
    "paint is trying to paint, add layers\nin order to paint these Map types:\n\t";
inline constexpr int kMissingLayerWarningStringId = 61253;

// The warning raised at the first dab of a stroke for the map types the paint
// touches but whose current layer in the material is below 1; empty when none is
// missing (no warning). The stroke goes on for the other map types.
std::string missingLayerWarning(const Paint& paint, const Material& material);

// ---- The paint table ----------------------------------------------------------------
struct PaintTable {
    std::vector<std::unique_ptr<Paint>> paints;
    int current = 0;

    // Clears the table and makes the default paint its only and current entry.
    void resetToDefault();
    Paint& currentPaint() { return *paints.at(static_cast<std::size_t>(current)); }
    const Paint& currentPaint() const { return *paints.at(static_cast<std::size_t>(current)); }
};

} // namespace daub

#pragma once
// Brush records and the brush table.
//
// A Brush is a saved value: what the brush editor edits, what the data files and
// the project file store. It holds no stroke state and no mask pixels; the head
// mask (paint/head_mask.h) and the stroke (paint/stroke.h) are built from it.
//
// Field widths and order follow the stored layout: bump is 8-bit, the twelve
// numeric fields after it are signed 32-bit in the order declared here, and the
// stored head is 31 x 31 bytes, row by row. Values from files are not trusted:
// every consumer treats out-of-range fields as described at the field.

#include "platform/cdib.h"
#include "platform/byte_io.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace daub {

constexpr int kMaxBrushes = 100;
inline constexpr const char* kDefaultBrushName = "<Default Brush>";
// Name of a record that was never named; the editors show it as "New Brush".
inline constexpr const char* kUnnamedRecordName = "stababanda";

inline constexpr std::string_view kTooManyBrushesText = "Can't create more than 100 brushes.  Sorry";
inline constexpr std::string_view kDefaultBrushUndeletableText = "Brush 0, the default brush, cannot be deleted.";

// The stored head: 31 x 31 intensities 0..255, top row first, 31 bytes a row.
constexpr int kStoredHeadSide = 31;
constexpr std::size_t kBrushHeadByteSize = kStoredHeadSide * kStoredHeadSide;
static_assert(kBrushHeadByteSize == 961);
using BrushHead = std::array<std::uint8_t, kBrushHeadByteSize>;

enum class BrushBump : std::uint8_t { None = 0, Up = 1, Down = 2 };

// Spacing modes as stored. Modes 1 and 2 both place dabs on a grid (the editor
// distinguishes who set the spacing); any other stored value paints as Natural.
enum class SpacingMode : std::int32_t { Natural = 0, Auto = 1, Manual = 2, Continuous = 3 };

// Head types as stored. Anything but Generated reads the stored head, which is
// always in bounds whatever the other fields say.
enum class HeadType : std::int32_t { Generated = 0, Bristle = 1, Bitmap = 2 };

// Shapes of a generated head. Any value but Circle draws a rectangle.
enum class HeadShape : std::int32_t { Circle = 0, Rectangle = 1 };

struct Brush {
    std::string name = kUnnamedRecordName;
    std::string notes;
    BrushHead head{};
    std::uint8_t bump = 0;
    std::int32_t dabCount = 0;    // dabs per stroke; 0 or less: unlimited
    std::int32_t spacingMode = 0; // SpacingMode
    std::int32_t xSpacing = 0;    // texels along U; below 1 counts as 1
    std::int32_t ySpacing = 0;    // texels along V; below 1 counts as 1
    std::int32_t autoRepeat = 0;  // stored and shown only
    std::int32_t fadeTime = 0;    // stored and shown only
    std::int32_t rotation = 0;    // degrees
    std::int32_t xSize = 10;      // texels at brush scale 1
    std::int32_t ySize = 10;
    std::int32_t feathering = 4;  // soft rim width in texels at brush scale 1
    std::int32_t headType = 1;    // HeadType
    std::int32_t shape = 1;       // HeadShape

    bool operator==(const Brush&) const = default;
};

// The brush that every table starts with: the default fields, named
// "<Default Brush>", with a stored head equal to its own generated head at
// scale 1, so that the default brush paints a soft square out of the box.
Brush makeDefaultBrush();

// True when a dab with this index may still paint under the brush's dab count
// (dab indices start at 1 with each stroke).
constexpr bool dabWithinCount(std::int32_t dabCount, std::int32_t dabIndex)
{
    return dabCount <= 0 || dabIndex <= dabCount;
}

// Brush scale: 1..4, chosen on a trackbar; the head radius is 15 texels per step.
constexpr int kMinBrushScale = 1;
constexpr int kMaxBrushScale = 4;
constexpr int kHeadRadiusPerScale = 15;
constexpr int clampBrushScale(int scale)
{
    return scale < kMinBrushScale ? kMinBrushScale : (scale > kMaxBrushScale ? kMaxBrushScale : scale);
}
constexpr int headRadius(int scale) { return kHeadRadiusPerScale * clampBrushScale(scale); }
constexpr int headDimension(int scale) { return 2 * headRadius(scale) + 1; }

// The fixed-width part of a stored brush record: bump, then the twelve 32-bit
// fields from dabCount to shape, little-endian. In a project file the name and
// notes strings follow it, then the head (kBrushHeadByteSize raw bytes).
constexpr int kBrushWordFieldCount = 12;
constexpr std::size_t kBrushFixedFieldsByteSize = 1 + kBrushWordFieldCount * 4;
static_assert(kBrushFixedFieldsByteSize == 49);
void writeBrushFixedFields(ByteWriter& out, const Brush& brush);
// False (brush unchanged) when fewer than kBrushFixedFieldsByteSize bytes remain.
bool readBrushFixedFields(ByteReader& in, Brush& brush);

// Bitmap heads. Only a 32 x 32 image of 8 bits per pixel is accepted; its pixel
// bytes (palette indices) become intensities: the first 31 stored rows (a Windows
// bitmap stores the bottom row first) and their first 31 columns.
inline constexpr std::string_view kBitmapHeadRefusalText = "Sorry,  can only load 32 x 32 x 8bit brushes.";
constexpr int kBitmapHeadSide = 32;
constexpr int kBitmapHeadBitsPerPixel = 8;

// From the bytes of a Windows bitmap file ("BM", 40-byte or 12-byte information
// header, uncompressed). Empty when the file is not such an image; the caller then
// shows kBitmapHeadRefusalText and changes nothing. Reads hostile input safely.
std::optional<BrushHead> loadBitmapHead(std::span<const std::uint8_t> fileBytes);
// From an image already read into a top-down 8-bit CDIB holding the file's pixel
// bytes: the same rows as above, so CDIB rows 31 down to 1. Empty for any other size
// or depth.
std::optional<BrushHead> bitmapHeadFromImage(const CDIB& image);

struct BrushTable {
    std::vector<std::unique_ptr<Brush>> brushes;
    int current = 0;

    // Clears the table and makes the default brush its only and current entry.
    void resetToDefault();
    Brush& currentBrush() { return *brushes.at(static_cast<std::size_t>(current)); }
    const Brush& currentBrush() const { return *brushes.at(static_cast<std::size_t>(current)); }
};

} // namespace daub

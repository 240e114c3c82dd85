#pragma once
// The paint system block of a project file: the global paint values, the colour
// swatches and the whole brush and paint tables, as stored. The stored form is kept
// apart from the in-memory tables so a file is read completely before anything the
// user has is replaced.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace daub {

class ByteReader;
class ByteWriter;
class Session;

constexpr std::size_t kBrushHeadByteSize = 961;
constexpr int kPaintValueCount = 12;
constexpr int kSwatchCount = 18;
constexpr int kBrushValueCount = 12;
constexpr int kPaintIntCount = 14;
constexpr int kPaintFlagCount = 8;
constexpr int kPaintStringCount = 8;

struct StoredBrush {
    std::uint8_t bump = 0;
    // dab count, spacing mode, x spacing, y spacing, auto repeat, fade time, rotation,
    // x size, y size, feathering, head type, shape
    std::array<std::int32_t, kBrushValueCount> values{};
    std::string name;
    std::string notes;
    std::array<std::uint8_t, kBrushHeadByteSize> head{};
};

struct StoredPaint {
    std::uint8_t areaMode = 0;
    // level, colour on, self illum on, bump on, shininess on, opacity on, effect id,
    // bitmap paint, always zero, wetness, dirtiness, x tiling, y tiling, tile order
    std::array<std::int32_t, kPaintIntCount> values{};
    // use colour/bump/self illum/opacity/shininess/alpha bitmap, alpha from corner, images loaded
    std::array<std::uint8_t, kPaintFlagCount> flags{};
    // name, notes, colour, bump, self illum, shininess, opacity and alpha paths
    std::array<std::string, kPaintStringCount> strings;
};

struct PaintSystemBlock {
    std::array<std::int32_t, kPaintValueCount> values{};
    std::int32_t paintingState = 0;
    float bitmapPaintScale = 1.0f;
    std::array<std::uint32_t, kSwatchCount> swatches{};
    std::string brushFilePath;
    std::string paintFilePath;
    std::vector<StoredBrush> brushes;
    std::vector<StoredPaint> paints;
};

void writePaintSystemBlock(ByteWriter& out, const PaintSystemBlock& block);
// Fails on a short block or on counts the remaining bytes cannot hold.
bool readPaintSystemBlock(ByteReader& in, PaintSystemBlock& block);

// Between the session's tables and their stored form.
PaintSystemBlock capturePaintSystem(const Session& session);
void applyPaintSystem(Session& session, PaintSystemBlock&& block);

} // namespace daub

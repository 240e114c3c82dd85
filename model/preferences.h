#pragma once
// Program-wide settings. Kept in the profile (daubwerk.ini) between runs and carried
// in every project file. Defaults are the values used when a key is missing.

#include <cstdint>
#include <string>
#include <vector>

namespace daub {

constexpr int kMaxMapPaths = 32;

// Render levels, as StillRenderLevel and MoveRenderLevel store them.
enum class RenderLevel : std::int8_t { WireFrame = 0, Flat = 1, FlatTextured = 2, Smooth = 3, SmoothBumped = 4 };

// Larger undo buffers are refused: the buffer is zero-filled at allocation, and an
// absurd size from a damaged profile or project would exhaust memory before anything
// could report it.
constexpr std::int32_t kMaxUndoBufferMegabytes = 1024;
// The undo buffer of a profile that has no Buffer Size yet. One megabyte held only a
// handful of dabs of a wide brush on today's maps, so a stroke came out half undone;
// a profile that already stores a size keeps it.
constexpr std::int32_t kDefaultUndoBufferMegabytes = 256;

struct Preferences {
    // "General Preferences"
    std::int32_t toolLock = 0;
    std::int32_t dualLight = 0;
    std::int32_t forceTwoSided = 0;
    std::int8_t stillRenderLevel = 4;
    std::int8_t moveRenderLevel = 4;
    std::int32_t fastDraw = 0;
    std::uint8_t iconCursors = 1;
    std::int32_t beepOnWarning = 1;
    // "Lighting"; strengths are 16.16 (65536 = full)
    std::int32_t ambientLevel = 12288;
    std::int32_t diffuseLevel = 53248;
    std::uint8_t autoUpdate = 0;
    std::uint8_t backgroundColour = 144;
    std::int32_t lockLight = 0;
    // "Undo"
    std::uint8_t useUndo = 1;
    std::int32_t bufferSizeMegabytes = kDefaultUndoBufferMegabytes;
    // "Map Paths": stored without a trailing backslash
    std::vector<std::string> mapPaths;

    // Not in the profile, but in every project file.
    std::int32_t toolDialogValue = 1;   // used by a dialog of the painting tools
    std::int32_t overwriteBitmaps = 1;  // "Overwrite Old Bitmaps" (1) or "Generate New Bitmaps" (0)
    std::string bitmapNamePrefix;       // at most 32 characters

    // Data file locations, built at start-up.
    std::string brushFilePath;
    std::string paintFilePath;
};

} // namespace daub

#pragma once
// The preference keys of the profile as one table, and reading and writing the
// Preferences through it. Adding a profile setting is adding one row.

#include "model/preferences.h"
#include "platform/profile.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace daub {

class UiServices;

inline constexpr std::string_view kGeneralSection = "General Preferences";
inline constexpr std::string_view kLightingSection = "Lighting";
inline constexpr std::string_view kUndoSection = "Undo";
inline constexpr std::string_view kMapPathsSection = "Map Paths";
inline constexpr std::string_view kMapPathCountKey = "MapPathCount";

// The member a row reads and writes; its type is the setting's stored width.
using PreferenceMember =
    std::variant<std::int32_t Preferences::*, std::int8_t Preferences::*, std::uint8_t Preferences::*>;

struct PreferenceKey {
    std::string_view section;
    std::string_view key;
    PreferenceMember member;
    std::int32_t defaultValue;
    // A value outside [minValue, maxValue] is not usable (a render level of 99, a
    // backdrop grey of 300): the setting keeps its default instead.
    std::int32_t minValue;
    std::int32_t maxValue;
};

inline constexpr std::int32_t kI32Min = INT32_MIN;
inline constexpr std::int32_t kI32Max = INT32_MAX;
inline constexpr std::int32_t kFullIntensity = 65536; // 1.0 in 16.16
inline constexpr std::int32_t kHighestRenderLevel = static_cast<std::int32_t>(RenderLevel::SmoothBumped);

inline constexpr std::array<PreferenceKey, 15> kPreferenceKeys{{
    {kGeneralSection, "ToolLock", &Preferences::toolLock, 0, kI32Min, kI32Max},
    {kGeneralSection, "DualLight", &Preferences::dualLight, 0, kI32Min, kI32Max},
    {kGeneralSection, "ForceTwoSided", &Preferences::forceTwoSided, 0, kI32Min, kI32Max},
    {kGeneralSection, "StillRenderLevel", &Preferences::stillRenderLevel, 4, 0, kHighestRenderLevel},
    {kGeneralSection, "MoveRenderLevel", &Preferences::moveRenderLevel, 4, 0, kHighestRenderLevel},
    {kGeneralSection, "FastDraw", &Preferences::fastDraw, 0, kI32Min, kI32Max},
    {kGeneralSection, "IconCursors", &Preferences::iconCursors, 1, 0, 255},
    {kGeneralSection, "BeepOnWarning", &Preferences::beepOnWarning, 1, kI32Min, kI32Max},
    {kLightingSection, "AmbientLevel", &Preferences::ambientLevel, 12288, 0, kFullIntensity},
    {kLightingSection, "DiffuseLevel", &Preferences::diffuseLevel, 53248, 0, kFullIntensity},
    {kLightingSection, "AutoUpdate", &Preferences::autoUpdate, 0, 0, 255},
    {kLightingSection, "BackgroundColour", &Preferences::backgroundColour, 144, 0, 255},
    {kLightingSection, "LockLight", &Preferences::lockLight, 0, kI32Min, kI32Max},
    {kUndoSection, "Use Undo", &Preferences::useUndo, 1, 0, 255},
    {kUndoSection, "Buffer Size", &Preferences::bufferSizeMegabytes, kDefaultUndoBufferMegabytes, 1,
     kMaxUndoBufferMegabytes},
}};

// The value of a row's member, widened to 32 bits.
std::int32_t preferenceValue(const Preferences& prefs, const PreferenceKey& row);
void setPreferenceValue(Preferences& prefs, const PreferenceKey& row, std::int32_t value);

// Every setting of the table to its default, the map paths emptied, and the
// settings kept only in project files to theirs (1, overwrite 1, empty prefix).
void setPreferenceDefaults(Preferences& prefs);

// Reads every row (a missing key keeps the current value) and the map paths.
// MapPathCount is clamped to 0..32. A missing or empty "MapPath%d" entry shows
// "<key> does not exist in INI file.  No further Map Paths loaded." and ends the
// list there: the paths read so far are kept and the count becomes their number.
// A trailing backslash (or slash) is removed from each path.
void readPreferences(Preferences& prefs, const platform::Profile& profile, UiServices& ui);

// Writes every row, MapPathCount (at most 32) and one "MapPath%d" key per path.
// Other sections and keys of the profile are left as they are.
void writePreferences(const Preferences& prefs, platform::Profile& profile);

// "MapPath0", "MapPath1", ...
std::string mapPathKey(int index);
std::string missingMapPathText(std::string_view key);

} // namespace daub

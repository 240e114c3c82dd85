/*
 * Reads, writes and defaults the Preferences by walking kPreferenceKeys, where each row names a
 * profile section and key and points at a Preferences member of 32-bit, signed 8-bit or unsigned
 * 8-bit width. preferenceValue and setPreferenceValue visit that member pointer, so every row goes
 * through one int32 path: widened on read, narrowed on write. readPreferences range-checks each
 * value and loads the numbered map path list, which writePreferences stores back under the same
 * numbering.
 */
#include "session/preferences_profile.h"

#include "model/ui_services.h"

#include <algorithm>

namespace daub {

std::int32_t preferenceValue(const Preferences& prefs, const PreferenceKey& row)
{
    // The visit runs the lambda for the row's actual member type, so an int8 member holding -3
    // comes back as -3 and a uint8 holding 200 as 200.
    return std::visit([&](auto member) { return static_cast<std::int32_t>(prefs.*member); }, row.member);
}

void setPreferenceValue(Preferences& prefs, const PreferenceKey& row, std::int32_t value)
{
    std::visit(
        [&](auto member) {
            using Field = std::remove_reference_t<decltype(prefs.*member)>;
            // The cast narrows to the member's width; for example 300 into a std::uint8_t member
            // becomes 44.
            prefs.*member = static_cast<Field>(value);
        },
        row.member);
}

void setPreferenceDefaults(Preferences& prefs)
{
    for (const PreferenceKey& row : kPreferenceKeys)
        setPreferenceValue(prefs, row, row.defaultValue);
    // These fields have no table row, so the loop above does not reach them.
    prefs.mapPaths.clear();
    prefs.toolDialogValue = 1;
    prefs.overwriteBitmaps = 1;
    prefs.bitmapNamePrefix.clear();
}

std::string mapPathKey(int index) { return "MapPath" + std::to_string(index); }

std::string missingMapPathText(std::string_view key)
{
    return std::string(key) + " does not exist in INI file.  No further Map Paths loaded.";
}

void readPreferences(Preferences& prefs, const platform::Profile& profile, UiServices& ui)
{
    for (const PreferenceKey& row : kPreferenceKeys) {
        // The current value is the fallback, so a missing key keeps it, but it still passes the
        // range check below and falls back to the default when out of bounds.
        const std::int32_t value = profile.getInt(row.section, row.key, preferenceValue(prefs, row));
        setPreferenceValue(prefs, row, value >= row.minValue && value <= row.maxValue ? value : row.defaultValue);
    }

    // A negative count reads no paths; a count above kMaxMapPaths reads at most kMaxMapPaths.
    const std::int32_t count = std::clamp(profile.getInt(kMapPathsSection, kMapPathCountKey, 0), 0, kMaxMapPaths);
    prefs.mapPaths.clear();
    for (int i = 0; i < count; ++i) {
        const std::string key = mapPathKey(i);
        std::string path = profile.getString(kMapPathsSection, key, "");
        if (path.empty()) {
            // Stopping with fewer entries (rather than keeping empty ones) means the
            // exit write stores a consistent list and the message is not repeated at
            // every start.
            ui.message(missingMapPathText(key), "", MessageIcon::Warning);
            break;
        }
        // Only one separator goes: "C:\Maps\" becomes "C:\Maps", while a lone "\" is kept because
        // of the size check.
        if (path.size() > 1 && (path.back() == '\\' || path.back() == '/'))
            path.pop_back();
        prefs.mapPaths.push_back(std::move(path));
    }
}

void writePreferences(const Preferences& prefs, platform::Profile& profile)
{
    for (const PreferenceKey& row : kPreferenceKeys)
        profile.writeInt(row.section, row.key, preferenceValue(prefs, row));
    // Paths beyond kMaxMapPaths are not written, matching the limit readPreferences applies.
    const int count = std::min(static_cast<int>(prefs.mapPaths.size()), kMaxMapPaths);
    profile.writeInt(kMapPathsSection, kMapPathCountKey, count);
    for (int i = 0; i < count; ++i)
        profile.writeString(kMapPathsSection, mapPathKey(i), prefs.mapPaths[static_cast<std::size_t>(i)]);
}

} // namespace daub

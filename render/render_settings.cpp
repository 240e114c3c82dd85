/*
 * Builds the renderer's per-frame settings from the preferences. It clamps the two light levels to
 * 0..65536 and turns the integer switches into booleans.
 */
#include "render/render_settings.h"

#include <algorithm>

namespace daub {

namespace {
constexpr std::int32_t kFullIntensity = 65536;
}

RenderSettings renderSettingsFrom(const Preferences& prefs)
{
    RenderSettings settings;
    settings.light.ambientLevel = std::clamp(prefs.ambientLevel, 0, kFullIntensity);
    settings.light.diffuseLevel = std::clamp(prefs.diffuseLevel, 0, kFullIntensity);
    // Any nonzero preference value counts as on.
    settings.light.dualLight = prefs.dualLight != 0;
    settings.forceTwoSided = prefs.forceTwoSided != 0;
    settings.fastDraw = prefs.fastDraw != 0;
    settings.backgroundColour = prefs.backgroundColour;
    return settings;
}

} // namespace daub

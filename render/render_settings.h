#pragma once
// The settings the renderer reads, copied out of the preferences once per frame so
// the pixel loops never reach into Preferences.

#include "model/preferences.h"

#include <cstdint>

namespace daub {

// Intensities are 16.16 (65536 = full brightness).
struct LightSettings {
    std::int32_t ambientLevel = 12288;
    std::int32_t diffuseLevel = 53248;
    bool dualLight = false; // light both sides: absolute value of the diffuse term
};

struct RenderSettings {
    LightSettings light;
    bool forceTwoSided = false;
    bool fastDraw = false;            // wire frame draws only edge AB
    std::uint8_t backgroundColour = 144; // backdrop grey, all three channels
};

// Copies the renderer's settings out of the preferences. Ambient and diffuse levels
// are kept within 0..65536 each: the lighting controls never leave that range, and a
// damaged profile must not overflow the intensity arithmetic.
RenderSettings renderSettingsFrom(const Preferences& prefs);

} // namespace daub

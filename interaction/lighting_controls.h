#pragma once
// The lighting page of the control panel: the "Ambient Strength" and "Spotlight
// Strength" sliders (16.16 intensities, 0..65535), the "Backdrop Colour" slider
// (grey 0..255), "Auto-&Update" and "&Apply", and the panel's context commands
// "Am&bient To Full", "&Spot To Full" and "Ambient/Spot &Mix".
//
// The sliders are the page's own until applied; applying copies them into the
// "AmbientLevel", "DiffuseLevel" and "BackgroundColour" preferences and redraws
// the screen. With Auto-Update on every change applies at once.

#include "session/session.h"
#include "interaction/view_display.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace daub {

constexpr std::int32_t kStrengthSliderMax = 65535;
constexpr std::int32_t kBackdropSliderMax = 255;
// When the two strengths would add up to more than the slider range, the other one
// drops to this minus the moved one, so their sum stays at full brightness.
constexpr std::int32_t kFullLightSum = 65536;
constexpr std::int32_t kMixStrength = 32767;

enum class LightingMenuCommand { ApplyToScene, LightToFront, AmbientToFull, SpotToFull, Mix };

struct LightingMenuItem {
    LightingMenuCommand command;
    std::string_view text;
};

// The page's context menu, in order.
constexpr std::array<LightingMenuItem, 5> kLightingContextMenu{{
    {LightingMenuCommand::ApplyToScene, "&Apply To Scene"},
    {LightingMenuCommand::LightToFront, "&Light To Front"},
    {LightingMenuCommand::AmbientToFull, "Am&bient To Full"},
    {LightingMenuCommand::SpotToFull, "&Spot To Full"},
    {LightingMenuCommand::Mix, "Ambient/Spot &Mix"},
}};

class LightingPage {
public:
    // Loads the sliders and the check box from the preferences.
    LightingPage(Session& session, ViewDisplay& display);

    void reload();

    std::int32_t ambient() const { return m_ambient; }
    std::int32_t spot() const { return m_spot; }
    std::int32_t backdrop() const { return m_backdrop; }
    bool autoUpdate() const { return m_session.prefs.autoUpdate != 0; }

    // Slider moves; values outside the slider ranges are clamped into them.
    void setAmbient(std::int32_t value);
    void setSpot(std::int32_t value);
    void setBackdrop(std::int32_t value);

    void fullAmbient(); // ambient 65535, spotlight 0
    void fullSpot();    // ambient 0, spotlight 65535
    void mix();         // both 32767

    // The check box; stored as the "AutoUpdate" preference.
    void setAutoUpdate(bool on);

    // "&Apply": copies the sliders into the preferences and redraws the screen.
    void apply();

    // One item of the context menu ("&Light To Front" turns the light to the
    // viewer's side of the model and renders, as the command of that name).
    void run(LightingMenuCommand command);

private:
    void changed();

    Session& m_session;
    ViewDisplay& m_display;
    std::int32_t m_ambient = 0;
    std::int32_t m_spot = 0;
    std::int32_t m_backdrop = 0;
};

} // namespace daub

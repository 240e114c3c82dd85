/*
 * Keeps the lighting page's three slider values apart from the preferences until apply copies them
 * in and redraws the screen; reload, run by the constructor, loads them back with both strengths
 * clamped to the slider range. Each slider move and each of the three presets goes through
 * changed, which applies at once only while the AutoUpdate preference is nonzero. The two strength
 * setters keep ambient plus spotlight from exceeding the slider range by lowering the other
 * strength.
 */
#include "interaction/lighting_controls.h"

#include "interaction/camera.h"

#include <algorithm>

namespace daub {

LightingPage::LightingPage(Session& session, ViewDisplay& display) : m_session(session), m_display(display)
{
    reload();
}

void LightingPage::reload()
{
    const Preferences& prefs = m_session.prefs;
    m_ambient = std::clamp(prefs.ambientLevel, 0, kStrengthSliderMax);
    m_spot = std::clamp(prefs.diffuseLevel, 0, kStrengthSliderMax);
    m_backdrop = prefs.backgroundColour;
}

void LightingPage::setAmbient(std::int32_t value)
{
    m_ambient = std::clamp(value, 0, kStrengthSliderMax);
    // Example: spot at 40000 and ambient moved to 30000 sum to 70000, so spot becomes 65536 -
    // 30000 = 35536. Since the moved value is at most 65535, the other one never drops below 1.
    if (m_ambient + m_spot > kStrengthSliderMax)
        m_spot = kFullLightSum - m_ambient;
    changed();
}

void LightingPage::setSpot(std::int32_t value)
{
    m_spot = std::clamp(value, 0, kStrengthSliderMax);
    if (m_ambient + m_spot > kStrengthSliderMax)
        m_ambient = kFullLightSum - m_spot;
    changed();
}

void LightingPage::setBackdrop(std::int32_t value)
{
    m_backdrop = std::clamp(value, 0, kBackdropSliderMax);
    changed();
}

void LightingPage::fullAmbient()
{
    m_ambient = kStrengthSliderMax;
    m_spot = 0;
    changed();
}

void LightingPage::fullSpot()
{
    m_ambient = 0;
    m_spot = kStrengthSliderMax;
    changed();
}

void LightingPage::mix()
{
    m_ambient = kMixStrength;
    m_spot = kMixStrength;
    changed();
}

// Writes the preference directly, and autoUpdate reads it back from there; switching it on applies
// nothing until the next change.
void LightingPage::setAutoUpdate(bool on) { m_session.prefs.autoUpdate = on ? 1 : 0; }

void LightingPage::apply()
{
    Preferences& prefs = m_session.prefs;
    prefs.ambientLevel = m_ambient;
    prefs.diffuseLevel = m_spot;
    // After setBackdrop the value lies in 0..255, so this narrowing keeps it unchanged.
    prefs.backgroundColour = static_cast<std::uint8_t>(m_backdrop);
    m_display.redrawScreen();
}

void LightingPage::changed()
{
    if (autoUpdate())
        apply();
}

void LightingPage::run(LightingMenuCommand command)
{
    switch (command) {
    case LightingMenuCommand::ApplyToScene:
        apply();
        break;
    case LightingMenuCommand::LightToFront:
        // Light To Front changes the scene's view and renders without touching the sliders or the
        // preferences.
        lightToFront(m_session.scene.view);
        m_display.renderView();
        break;
    case LightingMenuCommand::AmbientToFull:
        fullAmbient();
        break;
    case LightingMenuCommand::SpotToFull:
        fullSpot();
        break;
    case LightingMenuCommand::Mix:
        mix();
        break;
    }
}

} // namespace daub

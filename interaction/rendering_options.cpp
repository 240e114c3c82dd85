/*
 * Moves the Rendering Options dialog's values between the preferences and the scene.
 * renderingOptionsFrom reads them, showing out-of-range levels as the fallback level and raising
 * the acceleration to at least 1. applyRenderingOptions writes them back clamped, resets the
 * session's render level to the still level and renders.
 */
#include "interaction/rendering_options.h"

#include <algorithm>

namespace daub {

namespace {

std::int8_t shownLevel(std::int8_t stored)
{
    // Example: a stored level of 7 or -1 is shown as 1; levels 0..4 pass unchanged.
    return stored >= 0 && stored <= kMaxRenderLevel ? stored : kFallbackRenderLevel;
}

} // namespace

RenderingOptions renderingOptionsFrom(const Session& session)
{
    const Preferences& prefs = session.prefs;
    RenderingOptions options;
    options.stillLevel = shownLevel(prefs.stillRenderLevel);
    options.moveLevel = shownLevel(prefs.moveRenderLevel);
    options.twoSided = prefs.forceTwoSided != 0;
    options.dualLight = prefs.dualLight != 0;
    // Only the lower bound is applied here, so a stored 0 opens as 1.
    options.acceleration = std::max<int>(session.scene.acceleration, kMinAcceleration);
    return options;
}

void showRenderingOptionsHint(Session& session)
{
    if (session.scene.hints)
        session.ui().showWarning(kRenderingOptionsHint);
}

void applyRenderingOptions(Session& session, ViewDisplay& display, const RenderingOptions& options)
{
    Preferences& prefs = session.prefs;
    prefs.stillRenderLevel = std::clamp<std::int8_t>(options.stillLevel, 0, kMaxRenderLevel);
    prefs.moveRenderLevel = std::clamp<std::int8_t>(options.moveLevel, 0, kMaxRenderLevel);
    prefs.forceTwoSided = options.twoSided ? 1 : 0;
    prefs.dualLight = options.dualLight ? 1 : 0;
    // The face step counts faces: the wire frame needs at least 1.
    session.scene.acceleration = static_cast<std::uint8_t>(std::clamp(options.acceleration, kMinAcceleration,
                                                                      kMaxAcceleration));
    // After OK the view draws at the still level even if the session was at the move level.
    session.renderLevel = static_cast<RenderLevel>(prefs.stillRenderLevel);
    display.renderView();
}

} // namespace daub

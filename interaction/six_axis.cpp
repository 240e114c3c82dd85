/*
 * Turns controller motion events and button presses into changes of the session's view.
 * applySixAxisMotion chooses the render level by whether the event is all zero, optionally keeps
 * only the strongest axis, divides each value by 31 minus the clamped sensitivity and renders.
 * pressSixAxisButton maps the button's stored action onto a camera call or a request for the front
 * end. Both return at once while the settings record no device.
 */
#include "interaction/six_axis.h"

#include "interaction/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace daub {

namespace {

double zoomFactor(std::int32_t tz, std::int32_t k)
{
    // q keeps its fraction here, unlike the truncated quotients used for turning and panning.
    const double q = static_cast<double>(tz) / k;
    // A push of q scales by (300 + q) / 300 and a pull of the same size by 300 / (300 + q), so the
    // two cancel. Example: k 11 and tz 330 give q 30 and a factor of 1.1; tz -330 gives 1 / 1.1.
    if (tz >= 1)
        return 1.0 + q / kSixAxisZoomDivisor;
    if (tz < 0)
        return 1.0 / ((kSixAxisZoomDivisor - q) / kSixAxisZoomDivisor);
    return 1.0;
}

void addPan(float& pan, std::int64_t amount)
{
    // The sum is formed in double and stored only when it is finite and fits in a float; otherwise
    // the pan keeps its old value.
    const double moved = static_cast<double>(pan) + static_cast<double>(amount);
    if (std::isfinite(moved) && std::abs(moved) <= std::numeric_limits<float>::max())
        pan = static_cast<float>(moved);
}

} // namespace

SixAxisSettings sixAxisSettingsAtStartUp(bool devicePresent)
{
    SixAxisSettings settings;
    settings.present = devicePresent;
    return settings;
}

void applySixAxisMotion(Session& session, ViewDisplay& display, const SixAxisSettings& settings,
                        const SixAxisMotion& motion)
{
    if (!settings.present)
        return;
    std::int32_t values[6] = {motion.tx, motion.ty, motion.tz, motion.rx, motion.ry, motion.rz};
    // An all-zero event means the controller is at rest: back to the still level with one render.
    if (std::all_of(std::begin(values), std::end(values), [](std::int32_t v) { return v == 0; })) {
        session.renderLevel = static_cast<RenderLevel>(session.prefs.stillRenderLevel);
        display.renderView();
        return;
    }
    session.renderLevel = static_cast<RenderLevel>(session.prefs.moveRenderLevel);

    if (settings.singleAxis) {
        int strongest = 0;
        // Ties keep the earlier index because only a strictly larger magnitude replaces it; llabs
        // works in a wider type so the smallest int32 value is not a problem.
        for (int i = 1; i < 6; ++i)
            if (std::llabs(values[i]) > std::llabs(values[strongest]))
                strongest = i;
        for (int i = 0; i < 6; ++i)
            if (i != strongest)
                values[i] = 0;
    }

    // Sensitivity is clamped to 0..30, so k lies in 1..31 and is never zero. Example: sensitivity
    // 20 gives k 11, so rx 100 turns the X angle by -9.
    const std::int32_t k = kSensitivityBase - std::clamp(settings.sensitivity, kMinSensitivity, kMaxSensitivity);
    ViewState& view = session.scene.view;
    // Rotations and the Y pan are negated; the X pan is not.
    turnAngle(view.rotation[0], -static_cast<std::int64_t>(values[3] / k));
    turnAngle(view.rotation[1], -static_cast<std::int64_t>(values[4] / k));
    turnAngle(view.rotation[2], -static_cast<std::int64_t>(values[5] / k));
    addPan(view.panX, values[0] / k);
    addPan(view.panY, -static_cast<std::int64_t>(values[1] / k));
    if (values[2] != 0)
        view.zoom = boundedZoom(view.zoom * zoomFactor(values[2], k), view.zoom);
    display.renderView();
}

SixAxisWindowRequest pressSixAxisButton(Session& session, ViewDisplay& display, SixAxisSettings& settings,
                                        int button)
{
    if (!settings.present || (button != 1 && button != 2))
        return SixAxisWindowRequest::None;
    const std::int32_t action = button == 1 ? settings.button1Action : settings.button2Action;
    // A stored action outside 0..5 matches no case and ends in None.
    switch (static_cast<SixAxisAction>(action)) {
    case SixAxisAction::ToggleWindow:
        return SixAxisWindowRequest::Toggle;
    case SixAxisAction::LightToFront:
        lightToFront(session.scene.view);
        display.renderView();
        return SixAxisWindowRequest::None;
    case SixAxisAction::ZoomExtents:
        // On an empty scene nothing is done and nothing renders.
        if (!session.scene.empty()) {
            zoomExtents(session.scene);
            display.renderView();
        }
        return SixAxisWindowRequest::None;
    case SixAxisAction::ResetToFront:
        resetToFront(session.scene.view);
        display.renderView();
        return SixAxisWindowRequest::None;
    case SixAxisAction::ToggleSingleAxis:
        // The flag flips in the caller's settings record; the front end only updates its check
        // box.
        settings.singleAxis = !settings.singleAxis;
        return SixAxisWindowRequest::SingleAxisChanged;
    case SixAxisAction::MinMaximizeWindow:
        return SixAxisWindowRequest::MinimiseOrRestore;
    }
    return SixAxisWindowRequest::None;
}

} // namespace daub

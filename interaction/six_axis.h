#pragma once
// The six-axis controller as the 3D view sees it: one settings record, motion
// events of six signed values turned into view changes, and two buttons that run
// one of six actions. The device itself is read by the front end; when none was
// found at start-up every controller command is ignored.

#include "session/session.h"
#include "interaction/view_display.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace daub {

enum class SixAxisAction : std::int32_t {
    ToggleWindow = 0,     // show or hide the controller's preferences window
    LightToFront = 1,
    ZoomExtents = 2,
    ResetToFront = 3,
    ToggleSingleAxis = 4,
    MinMaximizeWindow = 5, // minimise or restore that window (toggle it when it does not exist)
};

// In the order of the two action lists of the controller's preferences window.
constexpr std::array<std::string_view, 6> kSixAxisActionNames{
    "Toggle This Window", "Light To Front", "Zoom Extents", "Reset To Front", "Toggle Single Axis", "Min/Maximize This"};

// Motion values are divided by 31 - sensitivity, so sensitivity stays below 31.
constexpr std::int32_t kMinSensitivity = 0;
constexpr std::int32_t kMaxSensitivity = 30;
constexpr std::int32_t kSensitivityBase = 31;
// The zoom changes by 1/300 of the scaled push or pull.
constexpr double kSixAxisZoomDivisor = 300.0;

struct SixAxisSettings {
    std::int32_t button1Action = static_cast<std::int32_t>(SixAxisAction::MinMaximizeWindow);
    std::int32_t button2Action = static_cast<std::int32_t>(SixAxisAction::LightToFront);
    bool singleAxis = false; // apply only the strongest of the six components
    std::int32_t sensitivity = 20;
    bool present = false;
};

// The record created at start-up: the defaults above, present as found.
SixAxisSettings sixAxisSettingsAtStartUp(bool devicePresent);

struct SixAxisMotion {
    std::int32_t tx = 0, ty = 0, tz = 0; // translations
    std::int32_t rx = 0, ry = 0, rz = 0; // rotations
};

// One motion event. All zero: back to the still level and render. Otherwise at the
// move level: rotations turn the model (X -= rx / k ...), tx and ty pan, tz zooms,
// each quotient by k = 31 - sensitivity truncated toward zero; with single axis on
// only the strongest component (ties go to the earlier of tx, ty, tz, rx, ry, rz)
// is applied. Renders. Ignored when no device is present.
void applySixAxisMotion(Session& session, ViewDisplay& display, const SixAxisSettings& settings,
                        const SixAxisMotion& motion);

// What a button asks of the controller's preferences window, which the front end owns.
enum class SixAxisWindowRequest {
    None,
    Toggle,              // show it if hidden (creating it on first use), else hide; focus back to the view
    MinimiseOrRestore,   // minimise it unless minimised, else restore; when it does not exist, Toggle
    SingleAxisChanged,   // update its "single axis" check box if it exists
};

// Runs the action of button 1 or 2. Camera actions render; window actions are
// returned for the front end. Unknown buttons or actions and an absent device do
// nothing.
SixAxisWindowRequest pressSixAxisButton(Session& session, ViewDisplay& display, SixAxisSettings& settings,
                                        int button);

} // namespace daub

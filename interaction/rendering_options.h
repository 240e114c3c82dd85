#pragma once
// The "Rendering Options" dialog's values: the still and move render levels, "Render
// Two Sided" ("ForceTwoSided"), "Light Both Sides Of Object" ("DualLight") and the
// wire frame face step "Acceleration:" (the scene's acceleration value).

#include "session/session.h"
#include "interaction/view_display.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace daub {

constexpr std::string_view kRenderingOptionsTitle = "Rendering Options";
constexpr std::array<std::string_view, 5> kRenderLevelNames{
    "Wire Frame", "Flat Shaded", "Flat Textured", "Smooth Textured", "Smooth Bumped"};
constexpr std::int8_t kMaxRenderLevel = 4;
// A stored level outside 0..4 is drawn as level 1, so the dialog shows it as that.
constexpr std::int8_t kFallbackRenderLevel = 1;
constexpr int kMinAcceleration = 1;
constexpr int kMaxAcceleration = 255;

constexpr std::string_view kRenderingOptionsHint =
    "If turning the model feels slow, choose a lower Move level: it is only used while the model moves, and the "
    "Static level comes back as soon as you let go.";

struct RenderingOptions {
    std::int8_t stillLevel = 4;
    std::int8_t moveLevel = 4;
    bool twoSided = false;
    bool dualLight = false;
    int acceleration = 1;

    bool operator==(const RenderingOptions&) const = default;
};

// The values the dialog opens with.
RenderingOptions renderingOptionsFrom(const Session& session);

// The hint the dialog opens with (when the scene's hints are on).
void showRenderingOptionsHint(Session& session);

// OK: stores the values (levels clamped to 0..4, acceleration to 1..255), makes the
// still level the current one and renders.
void applyRenderingOptions(Session& session, ViewDisplay& display, const RenderingOptions& options);

} // namespace daub

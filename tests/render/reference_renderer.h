#pragma once
// A plain, slow rasteriser written straight from the rendering rules, kept to check
// the fast renderer pixel for pixel: every quantity is evaluated in closed form at
// each pixel, the level is tested per pixel, and every write is bounds-checked.
// It reads the projected vertices the fast renderer left in the scene.

#include "platform/cdib.h"
#include "model/scene.h"
#include "render/render_settings.h"

namespace daub::test {

// Draws levels 1-4 into `frame` (same size as the scene's back buffer), clearing it
// first. Also returns the visible flags it would set.
void referenceRender(const Scene& scene, int level, const RenderSettings& settings, CDIB& frame,
                     std::vector<std::uint8_t>& visible);

} // namespace daub::test

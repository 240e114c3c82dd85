#pragma once
// The wire frame (render level 0) and the line drawer it uses, both writing straight
// into a 24-bit CDIB.

#include "platform/cdib.h"
#include "model/scene.h"
#include "render/render_settings.h"

#include <cstdint>

namespace daub {

// A line from (x0, y0) towards (x1, y1), the end point itself left out as a window
// line-to does, every pixel set to `value` in all three channels. Clipped to the
// bitmap: any coordinates are safe, and the work is bounded by the bitmap's size.
void drawLine(CDIB& frame, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t value);

// Lines are white on a backdrop darker than mid grey, black otherwise.
std::uint8_t wirePenValue(std::uint8_t backgroundColour);

// Clears every face visible flag of the visible objects and draws every
// `scene.acceleration`-th face whose screen area is at least 1 (or every such face
// with ForceTwoSided): edge AB when face flag 4 is set, and with FastDraw off also
// BC (flag 2) and CA (flag 1). Expects projected vertices.
void drawWireFrame(Scene& scene, CDIB& frame, const RenderSettings& settings);

} // namespace daub

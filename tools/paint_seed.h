#pragma once
// Randomize (Tools > Paints, Shift + right click in the 3D view, a Brush press with
// Shift held): the procedural paints' noise gets a new seed, drawn from the
// session's random generator, so the next Marbled or Cloud Effect dab lays another
// pattern. A stroke keeps the seed it started with.

#include <cstdint>

namespace daub {

class Session;

// Draws the new seed into session.paintValues.noiseSeed and returns it.
std::uint32_t randomizeNoiseSeed(Session& session);

} // namespace daub

#pragma once
// Turns the materials of a freshly imported or received scene into paintable ones:
// per material, from the map images loaded beside its map slots, the texture size,
// the renderer layer of each map type and, where a map or a generated colour exists,
// a base layer with a fully covering alpha.

namespace daub {

class Session;

constexpr int kProductionCancelled = 100;

// Returns 0, or kProductionCancelled after a Cancel in a size dialog or when a layer
// could not be allocated (then every layer made so far is released again).
int produceLayers(Session& session);

} // namespace daub

#pragma once
// Compositing: rebuilds each map type's renderer layer (layer 0) from the layers
// above it, over a texel rectangle. Called after every dab on its dirty rectangle,
// after undo and redo, and on the whole map after every layer command.

#include "model/scene.h"

#include <array>
#include <cstdint>

namespace daub {

// A texel rectangle, both ends included. Coordinates may lie outside the map: the
// compositor wraps them (maps repeat), the dab clamps them before building one.
struct TexelRect {
    int x0 = 0;
    int x1 = -1;
    int y0 = 0;
    int y1 = -1;

    bool empty() const { return x1 < x0 || y1 < y0; }
    // Grows to include the other rectangle; an empty side takes the other as it is.
    void unite(const TexelRect& other);
    friend bool operator==(const TexelRect&, const TexelRect&) = default;
};

// What the composite of each map type starts from before the first layer is laid on:
// mid grey for Colour and Bump (no colour, flat), nothing for the others.
constexpr std::array<std::uint8_t, kMapTypeCount> kCompositeStart = {128, 128, 0, 0, 0};

// A set of map types.
struct MapTypeSet {
    std::uint8_t bits = (1u << kMapTypeCount) - 1; // all five

    static constexpr MapTypeSet none() { return MapTypeSet{0}; }
    bool contains(MapType type) const { return (bits >> index(type)) & 1u; }
    void add(MapType type) { bits = static_cast<std::uint8_t>(bits | (1u << index(type))); }
};

// Rebuilds the renderer layers of all five map types of the material over the
// rectangle, each coordinate wrapped into the map. Stacks with no renderer layer and
// layers whose images do not match the material's map size are skipped. While the
// material's renderLayerOnObject flag is set and shownLayer names an existing
// paintable layer, the renderer layers show that layer instead (Colour: its value
// weighted by its alpha; the other four map types: 0). With refreshViews the open
// layer viewers of the material redraw the rectangle. types limits the rebuild to
// map types whose layers changed (a dab's); the others' renderer layers already hold
// their composite. The shown-layer view is always rebuilt whole.
void composite(Material& material, const TexelRect& rect, bool refreshViews = true, MapTypeSet types = {});

// composite() over the whole map.
void compositeWholeMap(Material& material, bool refreshViews = true);

// The plain composite of one stack over its whole map (never the shown-layer view),
// written into target, which must be created with the stack's format and the map
// size. False, target untouched, when it is not.
bool compositeStackInto(const Material& material, MapType type, CDIB& target);

} // namespace daub

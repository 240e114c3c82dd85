/*
 * referenceComposite folds layers 1 and up of each stack over a fixed start value per map type and
 * stores the result in the renderer layer 0. referenceDab paints one dab into the current layer of
 * each enabled map type, raising that layer's alpha with the same weight, then recomposites the
 * whole material through referenceComposite. Random draws for dirtiness come in a fixed map-type
 * order, so a test that shares a seed with the engine sees the same sequence.
 */
#pragma once
// A plain reference of the default dab and the composite, written texel by texel
// from the rules with floating-point floor division instead of shifts and with no
// shortcuts, for checking the engine against.

#include "paint/dab.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace daub::test {

// Rounds toward negative infinity, where integer division rounds toward zero: -128 / 256 gives -1
// here but 0 with plain division.
inline int floorDiv(int numerator, int denominator)
{
    return static_cast<int>(std::floor(static_cast<double>(numerator) / denominator));
}

inline void referenceComposite(Material& m)
{
    // Start value per map type; the renderer layer's own bytes are never read as input.
    const std::array<int, kMapTypeCount> start = {128, 128, 0, 0, 0};
    for (int t = 0; t < kMapTypeCount; ++t) {
        LayerStack& stack = m.stacks[t];
        if (stack.layerCount < 1)
            continue;
        // Type 0 is colour with three bytes per texel; the others have one.
        const int channels = t == 0 ? 3 : 1;
        for (int y = 0; y < m.mapHeight; ++y)
            for (int x = 0; x < m.mapWidth; ++x)
                for (int c = 0; c < channels; ++c) {
                    int p = start[t];
                    for (int k = 1; k < stack.layerCount; ++k) {
                        const int l = stack.images[k]->row(y)[x * channels + c];
                        const int a = stack.alphas[k]->row(y)[x];
                        // Weight a + 1: alpha 255 gives 256/256 and takes the layer value exactly;
                        // alpha 0 still moves p by floor of 1/256 of the difference.
                        p = p + floorDiv((l - p) * (a + 1), 256);
                    }
                    stack.images[0]->row(y)[x * channels + c] = static_cast<std::uint8_t>(p);
                }
    }
}

inline void referenceDab(Material& m, const DabInput& dab, DabRandom& random)
{
    // A brushDabCount below 1 never stops a dab; otherwise dabs past the count are skipped.
    if (dab.brushDabCount >= 1 && dab.dabIndex > dab.brushDabCount)
        return;
    // This order fixes which map type consumes each random draw, so it must match the engine for
    // dirtiness results to agree.
    const MapType order[] = {MapType::Colour, MapType::SelfIllum, MapType::Bump, MapType::Shininess, MapType::Opacity};
    std::vector<MapType> painted;
    for (MapType type : order) {
        const int k = m.currentLayer[index(type)];
        // Only flagged types whose current layer is a real paint layer (not renderer 0, inside the
        // count) are painted.
        if (dab.paintsMap[index(type)] && k >= 1 && k < m.stack(type).layerCount)
            painted.push_back(type);
    }
    const int W = m.mapWidth, H = m.mapHeight, r = dab.radius, d = 2 * r + 1;
    // u and v are scaled by 2^-16 of the map size in float, then truncated: u = 32768 on width 4
    // gives column 2.
    const int cx = static_cast<int>(static_cast<float>(dab.u) * 1.5258789e-5f * static_cast<float>(W));
    const int cy = static_cast<int>(static_cast<float>(dab.v) * 1.5258789e-5f * static_cast<float>(H));
    const int bumpLayer = m.currentLayer[index(MapType::Bump)];
    // Wash and Highlight only gate texels when the bump map has a paintable current layer.
    const bool wash = (dab.areaMode == AreaMode::Wash || dab.areaMode == AreaMode::Highlight) && bumpLayer >= 1
        && bumpLayer < m.stack(MapType::Bump).layerCount;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            // Mask rows are read bottom-up: with r = 1, dy = -1 and dx = -1 read index 2 * 3 + 0 =
            // 6.
            const int mask = dab.mask[static_cast<std::size_t>((r - dy) * d + dx + r)];
            // Skips texels whose weight would be zero.
            if (mask * (dab.strength + 1) < 1)
                continue;
            // Off-map offsets are clamped, so an edge dab repaints the border texels.
            const int x = std::clamp(cx + dx, 0, W - 1);
            const int y = std::clamp(cy + dy, 0, H - 1);
            if (wash) {
                const int b = m.stack(MapType::Bump).images[bumpLayer]->row(y)[x];
                // Wash paints only where bump is at or below level; Highlight only where it is at
                // or above.
                if (dab.areaMode == AreaMode::Wash && b > dab.level)
                    continue;
                if (dab.areaMode == AreaMode::Highlight && b < dab.level)
                    continue;
            }
            // With mask 255 and strength 255, w = 65280, so a painted texel moves 65280/65536 of
            // the way to the target.
            const int w = mask * (dab.strength + 1);
            for (MapType type : painted) {
                const int k = m.currentLayer[index(type)];
                CDIB& image = *m.stack(type).images[k];
                CDIB& alpha = *m.stack(type).alphas[k];
                std::vector<int> t;
                switch (type) {
                // Targets follow byte order within a colour texel: blue first.
                case MapType::Colour: t = {dab.targets.blue, dab.targets.green, dab.targets.red}; break;
                case MapType::SelfIllum: t = {dab.targets.selfIllum}; break;
                case MapType::Bump: t = {dab.targets.bump}; break;
                case MapType::Shininess: t = {dab.targets.shininess}; break;
                case MapType::Opacity: t = {dab.targets.opacity}; break;
                }
                // Two draws per painted type per texel: lighten or darken, then amount kk in
                // 0..dirtiness. Target 100 with kk 64 gives 100 + floor(156 * 64 / 256) = 139 or
                // 100 - floor(6400 / 256) = 75.
                if (dab.dirtiness > 0) {
                    const bool lighten = random.next() % 2 == 1;
                    const int kk = static_cast<int>(random.next() % static_cast<unsigned>(dab.dirtiness + 1));
                    for (int& t0 : t)
                        t0 = lighten ? t0 + floorDiv((256 - t0) * kk, 256) : t0 - floorDiv(kk * t0, 256);
                }
                const int a = alpha.row(y)[x];
                for (std::size_t c = 0; c < t.size(); ++c) {
                    std::uint8_t& v = image.row(y)[x * static_cast<int>(t.size()) + static_cast<int>(c)];
                    // A texel never painted (alpha 0) takes the target outright, whatever the
                    // weight.
                    v = static_cast<std::uint8_t>(a == 0 ? t[c] : v + floorDiv((t[c] - v) * w, 65536));
                }
                // Alpha climbs toward 255 with the same weight, so repeated dabs approach opaque.
                alpha.row(y)[x] = static_cast<std::uint8_t>(a + floorDiv((255 - a) * w, 65536));
            }
        }
    }
    // Recomposites every map type, not just the ones painted.
    referenceComposite(m);
}

} // namespace daub::test

#pragma once
// Small materials and scenes for the painting tests, built directly (not through the
// layer commands, which are under test themselves).

#include "model/scene.h"
#include "paint/composite.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace daub::test {

// Adds layer k to a stack: k = 0 the renderer layer (no alpha), k = 1 an opaque
// neutral base, k >= 2 a transparent layer (black colour, flat bump).
inline void addLayer(Material& m, MapType type, std::uint8_t value, std::uint8_t alpha)
{
    LayerStack& stack = m.stack(type);
    const int k = stack.layerCount;
    auto image = std::make_unique<CDIB>();
    if (type == MapType::Colour)
        image->createColour(m.mapWidth, m.mapHeight);
    else
        image->createGrey(m.mapWidth, m.mapHeight);
    image->fill(value);
    stack.images[k] = std::move(image);
    if (k > 0) {
        stack.alphas[k] = std::make_unique<CDIB>();
        stack.alphas[k]->createGrey(m.mapWidth, m.mapHeight);
        stack.alphas[k]->fill(alpha);
    }
    stack.names[k] = k == 0 ? "Renderer Layer (view only)" : "Layer " + std::to_string(k);
    stack.layerCount = static_cast<std::int8_t>(k + 1);
}

// A textured material whose stack of each map type holds counts[type] layers (the
// renderer layer included, as the scene set-up makes them), current = the top layer.
inline void setUpMaterial(Material& m, int width, int height, std::array<int, kMapTypeCount> counts)
{
    m.setName("Mat");
    m.mapWidth = width;
    m.mapHeight = height;
    m.textured = 1;
    constexpr std::array<std::uint8_t, kMapTypeCount> kBase = {128, 128, 0, 0, 0};
    constexpr std::array<std::uint8_t, kMapTypeCount> kUpper = {0, 128, 0, 0, 0};
    for (int t = 0; t < kMapTypeCount; ++t) {
        const auto type = static_cast<MapType>(t);
        for (int k = 0; k < counts[t]; ++k)
            addLayer(m, type, k <= 1 ? kBase[t] : kUpper[t], k == 1 ? 255 : 0);
        m.currentLayer[t] = static_cast<std::int8_t>(counts[t] > 1 ? counts[t] - 1 : 0);
    }
    compositeWholeMap(m);
}

// A scene holding one textured material (index 1).
inline void setUpScene(Scene& s, int width, int height, std::array<int, kMapTypeCount> counts)
{
    s.objectCount = 1;
    s.materialCount = 1;
    s.materials.clear();
    s.materials.resize(2);
    setUpMaterial(s.materials[1], width, height, counts);
}

// Every byte of every layer and alpha of a material, for before/after comparisons.
inline std::vector<std::uint8_t> snapshot(const Material& m)
{
    std::vector<std::uint8_t> bytes;
    for (const LayerStack& stack : m.stacks) {
        for (int k = 0; k < stack.layerCount; ++k) {
            const CDIB* image = stack.images[k].get();
            bytes.insert(bytes.end(), image->bits(), image->bits() + image->byteSize());
            if (const CDIB* alpha = stack.alphas[k].get())
                bytes.insert(bytes.end(), alpha->bits(), alpha->bits() + alpha->byteSize());
        }
    }
    return bytes;
}

inline std::uint8_t* texel(Material& m, MapType type, int layer, int x, int y)
{
    CDIB& image = *m.stack(type).images[layer];
    return image.row(y) + x * (image.bitsPerPixel() / 8);
}

inline std::uint8_t& alphaAt(Material& m, MapType type, int layer, int x, int y)
{
    return m.stack(type).alphas[layer]->row(y)[x];
}

// A (2r + 1)^2 mask of one value.
inline std::vector<std::uint8_t> flatMask(int r, std::uint8_t value)
{
    return std::vector<std::uint8_t>(static_cast<std::size_t>((2 * r + 1) * (2 * r + 1)), value);
}

} // namespace daub::test

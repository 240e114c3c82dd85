#pragma once
// Small scenes for the renderer tests. The view is set up so that screen x and y
// equal model x and y and depth equals model z (rotation 0, zoom 1, pan minus the
// half view, model scale 1), and the light angles are 0 so that the light term of
// a normal is its z component.

#include "model/scene.h"
#include "render/render_settings.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace daub::test {

struct FixtureFace {
    int a, b, c;
    int material = 0;
    std::array<float, 6> uv = {}; // u(a), v(a), u(b), v(b), u(c), v(c) as map fractions
    std::uint16_t flags = 0x07;
    std::array<float, 3> normal = {0, 0, 1}; // face normal and all three corner normals
};

// One object holding every face; `materialCount` real materials, all untextured and
// white until textureMaterial is called. Creates the back buffer.
Scene makeScene(int width, int height, const std::vector<std::array<float, 3>>& vertices,
                const std::vector<FixtureFace>& faces, int materialCount = 0);

// Sets one corner normal (corner 0..2) of a face.
void setCornerNormal(Scene& scene, int face, int corner, float x, float y, float z);

// Gives the material renderer layers: a 24-bit Colour layer and, when not empty,
// 8-bit Bump and Self Illumination layers (`width` x `height`, row-major texels).
// Colour texels are 0x00RRGGBB words.
void textureMaterial(Scene& scene, int material, int width, int height, const std::vector<std::uint32_t>& colour,
                     const std::vector<std::uint8_t>& bump = {}, const std::vector<std::uint8_t>& selfIllum = {});

// Plain settings: ambient 0, diffuse full, so an unrotated normal (0, 0, 1) lights
// at exactly 65536 and a texel shows unchanged.
RenderSettings fullLight();

// Pixel (blue, green, red) of the back buffer as 0x00RRGGBB.
std::uint32_t pixel(const Scene& scene, int x, int y);
std::int16_t depthAt(const Scene& scene, int x, int y);

// Writes a 24-bit CDIB as binary PPM.
void writePpm(const CDIB& image, const std::filesystem::path& path);

// Compares two frames byte for byte over the visible pixels and the depth planes;
// on a mismatch writes both as PPM beside the test run and returns a description.
std::string compareFrames(const CDIB& expected, const CDIB& actual, const std::string& name);

} // namespace daub::test

namespace daub::test {

// A random scene for comparing implementations: `faceCount` triangles of all sizes
// and orientations, many partly outside the view, with four materials (textured with
// Colour, Bump and Self Illumination maps of odd sizes; textured with Colour only;
// two untextured), random texture coordinates outside 0..1 and random wrap flags,
// random unit normals, and a second object that is hidden. With `layeredDepth` the
// view is unrotated and every face lies in its own band of depth, so no two faces
// ever meet at equal depth.
Scene generatedScene(unsigned seed, int width, int height, int faceCount, bool layeredDepth);

} // namespace daub::test

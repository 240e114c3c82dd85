// pickSurface on a generated 200 000-face sphere filling most of a 1024 x 768 view,
// with the working arrays and visible flags filled as a textured render fills them.

#include "model/scene.h"
#include "render/pick.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

using namespace daub;

// 400 x 250 quads use (400 + 1) x (250 + 1) = 100 651 vertices, one extra column and row for the
// seam and the poles.
constexpr int kSlices = 400;
constexpr int kStacks = 250; // 400 x 250 quads = 200 000 triangles
constexpr int kViewWidth = 1024;
constexpr int kViewHeight = 768;

Scene makeSphere()
{
    Scene s;
    s.objectCount = 1;
    s.vertexCount = (kSlices + 1) * (kStacks + 1);
    s.faceCount = 2 * kSlices * kStacks;
    s.materialCount = 1;
    allocateSceneArrays(s, false);
    // Every face is given material 1 below, the one marked textured here.
    s.materials[1].textured = 1;
    s.objects[0].faceCount = static_cast<std::uint32_t>(s.faceCount);
    s.objects[0].vertexCount = static_cast<std::uint32_t>(s.vertexCount);
    s.viewWidth = kViewWidth;
    s.viewHeight = kViewHeight;
    // 0.45 * 768 = 345.6.
    s.view.zoom = 0.45f * kViewHeight; // a unit sphere covering most of the view
    s.view.modelScale = 32000.0f / (2.0f * std::sqrt(3.0f));

    for (int j = 0; j <= kStacks; ++j) {
        // theta runs from pole to pole and phi once around; i = kSlices repeats the position of i
        // = 0, so the seam has separate vertices with u of 65536 and 0.
        const double theta = std::numbers::pi * j / kStacks;
        for (int i = 0; i <= kSlices; ++i) {
            const double phi = 2.0 * std::numbers::pi * i / kSlices;
            const auto v = static_cast<std::size_t>(j * (kSlices + 1) + i);
            s.modelX[v] = static_cast<float>(std::sin(theta) * std::cos(phi));
            s.modelY[v] = static_cast<float>(std::cos(theta));
            s.modelZ[v] = static_cast<float>(std::sin(theta) * std::sin(phi));
        }
    }
    std::size_t f = 0;
    for (int j = 0; j < kStacks; ++j) {
        for (int i = 0; i < kSlices; ++i) {
            // a is the vertex at (i, j) and b the one at the same slice on the next stack.
            const std::int32_t a = j * (kSlices + 1) + i, b = a + kSlices + 1;
            const std::int32_t quads[2][3] = {{a, b, a + 1}, {a + 1, b, b + 1}};
            // Texture coordinates run from 0 to 65536 across the slices and stacks; i = 100 gives
            // u0 = 16384 and u1 = 16547.
            const std::int32_t u0 = i * 65536 / kSlices, u1 = (i + 1) * 65536 / kSlices;
            const std::int32_t v0 = j * 65536 / kStacks, v1 = (j + 1) * 65536 / kStacks;
            const std::int32_t uv[2][6] = {{u0, v0, u0, v1, u1, v0}, {u1, v0, u0, v1, u1, v1}};
            for (int t = 0; t < 2; ++t, ++f) {
                for (int k = 0; k < 3; ++k) {
                    s.corner[static_cast<std::size_t>(k)][f] = quads[t][k];
                    s.cornerUV[static_cast<std::size_t>(2 * k)][f] = uv[t][2 * k];
                    s.cornerUV[static_cast<std::size_t>(2 * k + 1)][f] = uv[t][2 * k + 1];
                }
                s.faceMaterial[f] = 1;
            }
        }
    }

    // The projection of a frame, then the rasteriser's visibility: front faces only.
    const FloatProjection projection(s);
    // Projected positions are truncated to integers, as the working arrays hold them.
    for (std::size_t v = 0; v < static_cast<std::size_t>(s.vertexCount); ++v) {
        const ProjectedPoint p = projection.project(s.modelX[v], s.modelY[v], s.modelZ[v]);
        s.workX[v] = static_cast<std::int32_t>(p.x);
        s.workY[v] = static_cast<std::int32_t>(p.y);
        s.workZ[v] = static_cast<std::int32_t>(p.depth);
    }
    for (std::size_t face = 0; face < static_cast<std::size_t>(s.faceCount); ++face) {
        const auto a = static_cast<std::size_t>(s.corner[0][face]);
        const auto b = static_cast<std::size_t>(s.corner[1][face]);
        const auto c = static_cast<std::size_t>(s.corner[2][face]);
        // This is twice the signed screen area of the triangle. Only faces with an area of at
        // least 1 are visible, so back faces and zero-area ones count as hidden; at the top pole,
        // for example, a and a + 1 lie at the same point, so the first triangle of each quad there
        // has area 0.
        const std::int64_t area = static_cast<std::int64_t>(s.workX[a] - s.workX[b]) * (s.workY[c] - s.workY[b])
            + static_cast<std::int64_t>(s.workX[c] - s.workX[b]) * (s.workY[b] - s.workY[a]);
        s.faceVisible[face] = area >= 1 ? 1 : 0;
    }
    return s;
}

const Scene& sphere()
{
    // Built once, on the first call, so the sphere's construction and projection stay outside
    // every timed loop.
    static const Scene scene = makeSphere();
    return scene;
}

void BM_PickHit(benchmark::State& state)
{
    const Scene& s = sphere();
    std::int64_t hits = 0;
    for (auto _ : state) {
        // The point is 37 pixels right of and 21 pixels off the view centre, at (549, 363).
        const PickResult r = pickSurface(s, kViewWidth / 2 + 37, kViewHeight / 2 - 21);
        hits += r.hit();
        benchmark::DoNotOptimize(r);
    }
    // The share of iterations that hit; a pick this close to the centre should give 1.
    state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.counters["faces"] = s.faceCount;
}
BENCHMARK(BM_PickHit)->Unit(benchmark::kMicrosecond);

void BM_PickBackground(benchmark::State& state)
{
    const Scene& s = sphere();
    // A pixel near the corner, far from the view centre where the sphere is drawn.
    for (auto _ : state)
        benchmark::DoNotOptimize(pickSurface(s, 5, 5));
}
BENCHMARK(BM_PickBackground)->Unit(benchmark::kMicrosecond);

// A brush stroke across the sphere: one pick per mouse move.
void BM_PickStroke(benchmark::State& state)
{
    const Scene& s = sphere();
    int x = 200;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pickSurface(s, x, kViewHeight / 2 + 50));
        // x steps by 7 from 200 to 823 and then starts over at 200, so the stroke covers 90
        // positions along the row at y = 434.
        x = x >= 820 ? 200 : x + 7;
    }
}
BENCHMARK(BM_PickStroke)->Unit(benchmark::kMicrosecond);

} // namespace

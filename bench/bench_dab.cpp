// Default-effect dabs per second: a round soft head of radius 15 and 60 (31 and 121
// texels) on a 2048 x 2048 material whose Colour stack holds three layers (renderer,
// base, the painted layer) and whose other map types hold renderer and base as the
// scene set-up makes them. Each dab is recorded in a 1 MB undo ring (the default
// size, so the ring keeps wrapping) and composites its dirty rectangle, as painting
// does. When libmypaint is found, the same run draws soft round dabs of the same
// radii into a libmypaint surface, one thread, for comparison.

#include "paint/dab.h"
#include "paint/undo_buffer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#ifdef DAUB_BENCH_LIBMYPAINT
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
#include <omp.h>
#endif

namespace {

using namespace daub;

constexpr int kMapSize = 2048;
constexpr int kDabsPerPath = 4096;

// Full strength to half the radius, then a linear fall to nothing at the rim.
std::vector<std::uint8_t> softRoundMask(int r)
{
    const int d = 2 * r + 1;
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(d * d));
    for (int y = 0; y < d; ++y)
        for (int x = 0; x < d; ++x) {
            const double dist = std::hypot(x - r, y - r);
            const double t = std::clamp((r - dist) / (0.5 * r), 0.0, 1.0);
            mask[static_cast<std::size_t>(y * d + x)] = static_cast<std::uint8_t>(255.0 * t);
        }
    return mask;
}

void addLayer(Material& m, MapType type, std::uint8_t value, bool withAlpha, std::uint8_t alpha)
{
    LayerStack& stack = m.stack(type);
    const int k = stack.layerCount;
    stack.images[k] = std::make_unique<CDIB>();
    if (type == MapType::Colour)
        stack.images[k]->createColour(m.mapWidth, m.mapHeight);
    else
        stack.images[k]->createGrey(m.mapWidth, m.mapHeight);
    stack.images[k]->fill(value);
    if (withAlpha) {
        stack.alphas[k] = std::make_unique<CDIB>();
        stack.alphas[k]->createGrey(m.mapWidth, m.mapHeight);
        stack.alphas[k]->fill(alpha);
    }
    stack.layerCount = static_cast<std::int8_t>(k + 1);
}

void setUpMaterial(Material& m)
{
    m.mapWidth = m.mapHeight = kMapSize;
    m.textured = 1;
    constexpr std::array<std::uint8_t, kMapTypeCount> kNeutral = {128, 128, 0, 0, 0};
    for (int t = 0; t < kMapTypeCount; ++t) {
        const auto type = static_cast<MapType>(t);
        addLayer(m, type, kNeutral[t], false, 0);
        addLayer(m, type, kNeutral[t], true, 255);
        m.currentLayer[t] = 1;
    }
    addLayer(m, MapType::Colour, 0, true, 0);
    m.currentLayer[index(MapType::Colour)] = 2;
    compositeWholeMap(m);
}

// A wandering path over the map: dabs a third of a radius apart, turning slowly.
struct PathPoint {
    double x, y;
};

std::vector<PathPoint> dabPath(int r)
{
    std::vector<PathPoint> path;
    double x = 300, y = 300, angle = 0.3;
    for (int i = 0; i < kDabsPerPath; ++i) {
        path.push_back({x, y});
        angle += 0.02;
        x = std::fmod(x + std::cos(angle) * r / 3.0 + kMapSize, kMapSize);
        y = std::fmod(y + std::sin(angle) * r / 3.0 + kMapSize, kMapSize);
    }
    return path;
}

// range(0): the radius; range(1): 1 to record undo as painting does, 0 to leave it out
// (to show what the recording costs).
void BM_DefaultDab(benchmark::State& state)
{
    const int r = static_cast<int>(state.range(0));
    const bool recordUndo = state.range(1) != 0;
    Material m;
    setUpMaterial(m);
    UndoBuffer undo;
    undo.allocate(1);
    DabRandom random;
    const auto mask = softRoundMask(r);
    const auto path = dabPath(r);
    DabInput dab;
    dab.mask = mask;
    dab.radius = r;
    dab.strength = 200;
    dab.targets = {40, 120, 220};
    std::size_t i = 0;
    int n = 1;
    for (auto _ : state) {
        const PathPoint& p = path[i];
        dab.u = static_cast<std::uint16_t>(p.x / kMapSize * 65536.0);
        dab.v = static_cast<std::uint16_t>(p.y / kMapSize * 65536.0);
        dab.dabIndex = n;
        if (recordUndo)
            recordDab(undo, m, 1, dab);
        const DabResult result = applyDefaultDab(m, dab, random);
        benchmark::DoNotOptimize(result);
        i = (i + 1) % path.size();
        n = i == 0 ? 1 : n + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(recordUndo ? "undo record + dab + composite" : "dab + composite, no undo");
}
BENCHMARK(BM_DefaultDab)->ArgsProduct({{15, 60}, {1, 0}})->ArgNames({"r", "undo"})->Unit(benchmark::kMicrosecond);

#ifdef DAUB_BENCH_LIBMYPAINT
void BM_LibMyPaintDab(benchmark::State& state)
{
    omp_set_num_threads(1);
    const float r = static_cast<float>(state.range(0));
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(kMapSize, kMapSize);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    const auto path = dabPath(static_cast<int>(r));
    std::size_t i = 0;
    for (auto _ : state) {
        const PathPoint& p = path[i];
        mypaint_surface_begin_atomic(surface);
        // A soft round dab: hardness 0.5 (full to half the radius, then falling off),
        // opaque, normal blending.
        mypaint_surface_draw_dab(surface, static_cast<float>(p.x), static_cast<float>(p.y), r, 0.86f, 0.47f, 0.16f,
                                 0.8f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        MyPaintRectangle roi;
        mypaint_surface_end_atomic(surface, &roi);
        benchmark::DoNotOptimize(roi);
        i = (i + 1) % path.size();
    }
    mypaint_surface_unref(surface);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("libmypaint soft round dabs, one thread");
}
BENCHMARK(BM_LibMyPaintDab)->Arg(15)->Arg(60)->ArgName("r")->Unit(benchmark::kMicrosecond);
#endif

} // namespace

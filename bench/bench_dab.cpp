// Default-effect dabs per second: a round soft head of radius 15 and 60 (31 and 121
// texels) on a 2048 x 2048 material whose Colour stack holds three layers (renderer,
// base, the painted layer) and whose other map types hold renderer and base as the
// scene set-up makes them. Each dab is recorded in a 1 MB undo ring (the default
// size, so the ring keeps wrapping) and composites its dirty rectangle, as painting
// does. When libmypaint is found, the same run draws soft round dabs of the same
// radii into a libmypaint surface, one thread, for comparison.
//
// BM_EffectDab runs every effect of the catalogue (ids 1-29 and the bitmap paint,
// 5000, stamping a 64 x 64 image) the same way at brush scales 1 and 4 (r = 15 and
// 60), with special A and B at 128, so its rates stand beside the default dab's and
// libmypaint's of the same run.
//
// BM_DabToRefreshedView times what one dab costs the user from the paint to the
// pixels: undo record, dab, composite and the level-4 re-shade of the pixels that show
// the changed texels, in a 1024 x 768 view of a 20 000-face textured height field
// covering about 60% of it (1024 x 1024 maps): the default effect at brush scale 1
// (r = 15), and every effect at brush scale 4 (r = 60).

#include "paint/dab.h"
#include "paint/effect_catalogue.h"
#include "paint/effects.h"
#include "paint/undo_buffer.h"
#include "render/renderer.h"
#include "bench/bench_view.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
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

void setUpMaterial(Material& m, int mapSize)
{
    m.mapWidth = m.mapHeight = mapSize;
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

// The paint an effect benchmark paints with: the effect's id and both specials at
// the middle of their range; the bitmap paint stamps a 64 x 64 colour image of
// diagonal stripes, its images in memory as the paint list leaves them.
Paint effectPaint(std::int32_t effectId)
{
    Paint paint = makeDefaultPaint();
    paint.effectId = effectId;
    paint.specialA = 128;
    paint.specialB = 128;
    if (effectId == kBitmapPaintEffectId) {
        constexpr int kStampSize = 64;
        auto image = std::make_unique<CDIB>();
        image->createColour(kStampSize, kStampSize);
        for (int y = 0; y < kStampSize; ++y)
            for (int x = 0; x < kStampSize * 3; ++x)
                image->row(y)[x] = static_cast<std::uint8_t>(((x / 3 + y) & 16) ? 230 : 40);
        paint.bitmapPaint = 1;
        paint.useImage[static_cast<std::size_t>(PaintImage::Colour)] = 1;
        paint.images[static_cast<std::size_t>(PaintImage::Colour)] = std::move(image);
        paint.imagesLoaded = 1;
    }
    return paint;
}

// One dab of the paint's effect through the dispatcher, as the brush tool lays it
// (the undo record is the caller's, so it is timed the same way for every effect).
DabResult effectDab(Material& m, const Paint& paint, const DabInput& dab, EffectState& state, DabRandom& random)
{
    EffectContext context;
    context.paint = &paint;
    return dispatchDab(m, 1, dab, context, state, random).dab;
}

std::string effectLabel(std::int32_t effectId)
{
    const EffectInfo* info = findEffect(effectId);
    return info && !info->name.empty() ? std::string(info->name) : std::string("bitmap paint");
}

// Every effect id: the list's 29, then the bitmap paint.
std::vector<std::int64_t> allEffectIds()
{
    std::vector<std::int64_t> ids;
    for (const EffectInfo& info : effectList())
        ids.push_back(static_cast<std::int64_t>(info.id));
    ids.push_back(kBitmapPaintEffectId);
    return ids;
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

// The dabs every benchmark here lays: a soft round head of radius r walking the path,
// a stroke's dab index counting up and starting again with the path.
class DabWalk {
public:
    DabWalk(int r, std::vector<PathPoint> path, double mapSize)
        : m_mask(softRoundMask(r)), m_path(std::move(path)), m_mapSize(mapSize)
    {
        m_dab.mask = m_mask;
        m_dab.radius = r;
        m_dab.strength = 200;
        m_dab.targets = {40, 120, 220};
    }
    // The next dab of the walk.
    const DabInput& next()
    {
        const PathPoint& p = m_path[m_i];
        m_dab.u = static_cast<std::uint16_t>(p.x / m_mapSize * 65536.0);
        m_dab.v = static_cast<std::uint16_t>(p.y / m_mapSize * 65536.0);
        m_dab.dabIndex = m_n;
        m_i = (m_i + 1) % m_path.size();
        m_n = m_i == 0 ? 1 : m_n + 1;
        return m_dab;
    }

private:
    std::vector<std::uint8_t> m_mask;
    std::vector<PathPoint> m_path;
    double m_mapSize;
    DabInput m_dab;
    std::size_t m_i = 0;
    int m_n = 1;
};

// range(0): the radius; range(1): 1 to record undo as painting does, 0 to leave it out
// (to show what the recording costs).
void BM_DefaultDab(benchmark::State& state)
{
    const int r = static_cast<int>(state.range(0));
    const bool recordUndo = state.range(1) != 0;
    Material m;
    setUpMaterial(m, kMapSize);
    UndoBuffer undo;
    undo.allocate(1);
    DabRandom random;
    DabWalk walk(r, dabPath(r), kMapSize);
    for (auto _ : state) {
        const DabInput& dab = walk.next();
        if (recordUndo)
            recordDab(undo, m, 1, dab);
        const DabResult result = applyDefaultDab(m, dab, random);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(recordUndo ? "undo record + dab + composite" : "dab + composite, no undo");
}
BENCHMARK(BM_DefaultDab)->ArgsProduct({{15, 60}, {1, 0}})->ArgNames({"r", "undo"})->Unit(benchmark::kMicrosecond);

// range(0): the effect id; range(1): the radius. Undo is recorded, as painting does.
void BM_EffectDab(benchmark::State& state)
{
    const auto effectId = static_cast<std::int32_t>(state.range(0));
    const int r = static_cast<int>(state.range(1));
    Material m;
    setUpMaterial(m, kMapSize);
    UndoBuffer undo;
    undo.allocate(1);
    DabRandom random;
    EffectState effectState;
    const Paint paint = effectPaint(effectId);
    DabWalk walk(r, dabPath(r), kMapSize);
    for (auto _ : state) {
        const DabInput& dab = walk.next();
        recordDab(undo, m, 1, dab);
        const DabResult result = effectDab(m, paint, dab, effectState, random);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(effectLabel(effectId) + ": undo record + dab + composite");
}
BENCHMARK(BM_EffectDab)->ArgsProduct({allEffectIds(), {15, 60}})->ArgNames({"effect", "r"})->Unit(benchmark::kMicrosecond);

// A 125 x 80 cell height field (20 000 faces) of 880 x 550 pixels, unrotated, one
// model unit a pixel, centred in the view, its texture coordinates spanning the map.
constexpr int kViewWidth = 1024;
constexpr int kViewHeight = 768;
constexpr int kViewMapSize = 1024;
constexpr int kGridColumns = 125;
constexpr int kGridRows = 80;
constexpr float kFieldWidth = 880.0f;
constexpr float kFieldHeight = 550.0f;
constexpr float kWaveDepth = 40.0f;

std::unique_ptr<Scene> makeHeightFieldScene()
{
    auto scene = std::make_unique<Scene>();
    Scene& s = *scene;
    const int columnVertices = kGridColumns + 1;
    s.objectCount = 1;
    s.vertexCount = columnVertices * (kGridRows + 1);
    s.faceCount = 2 * kGridColumns * kGridRows;
    s.materialCount = 1;
    allocateSceneArrays(s, false);
    s.objects[0].vertexCount = static_cast<std::uint32_t>(s.vertexCount);
    s.objects[0].faceCount = static_cast<std::uint32_t>(s.faceCount);
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<float, 2>> uvs;
    for (int r = 0; r <= kGridRows; ++r)
        for (int c = 0; c <= kGridColumns; ++c) {
            const float x = kFieldWidth * (static_cast<float>(c) / kGridColumns - 0.5f);
            const float y = kFieldHeight * (static_cast<float>(r) / kGridRows - 0.5f);
            const auto v = static_cast<std::size_t>(r * columnVertices + c);
            s.modelX[v] = x;
            s.modelY[v] = y;
            s.modelZ[v] = kWaveDepth * std::sin(x * 0.02f) * std::cos(y * 0.03f);
            // The height field's normal: (-dz/dx, -dz/dy, 1), normalised.
            const float dx = kWaveDepth * 0.02f * std::cos(x * 0.02f) * std::cos(y * 0.03f);
            const float dy = -kWaveDepth * 0.03f * std::sin(x * 0.02f) * std::sin(y * 0.03f);
            const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
            normals.push_back({-dx / len, -dy / len, 1.0f / len});
            uvs.push_back({static_cast<float>(c) / kGridColumns, static_cast<float>(r) / kGridRows});
        }
    std::size_t f = 0;
    const auto face = [&](int c0, int r0, int c1, int r1, int c2, int r2) {
        const int corners[3] = {r0 * columnVertices + c0, r1 * columnVertices + c1, r2 * columnVertices + c2};
        s.faceMaterial[f] = 1;
        s.faceFlags[f] = 0x07;
        std::array<float, 3> sum{};
        for (std::size_t k = 0; k < 3; ++k) {
            const auto v = static_cast<std::size_t>(corners[k]);
            s.corner[k][f] = corners[k];
            s.cornerUV[2 * k][f] = static_cast<std::int32_t>(uvs[v][0] * 65536.0f);
            s.cornerUV[2 * k + 1][f] = static_cast<std::int32_t>(uvs[v][1] * 65536.0f);
            for (std::size_t a = 0; a < 3; ++a) {
                s.cornerNormal[3 * k + a][f] = normals[v][a];
                sum[a] += normals[v][a];
            }
        }
        const float len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        s.faceNormalX[f] = sum[0] / len;
        s.faceNormalY[f] = sum[1] / len;
        s.faceNormalZ[f] = sum[2] / len;
        ++f;
    };
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c) {
            // Unrotated, model y runs down the window, so these windings face the viewer.
            face(c, r, c, r + 1, c + 1, r);
            face(c + 1, r, c, r + 1, c + 1, r + 1);
        }
    Material& m = s.materials[1];
    m.diffuse = 0xC0A080;
    setUpMaterial(m, kViewMapSize);
    CDIB& base = *m.stack(MapType::Colour).images[1];
    for (int y = 0; y < kViewMapSize; ++y)
        for (int x = 0; x < kViewMapSize * 3; ++x)
            base.row(y)[x] = static_cast<std::uint8_t>(((x * 7) ^ (y * 13)) * 3);
    compositeWholeMap(m);
    bench::setUpPixelView(s, kViewWidth, kViewHeight);
    return scene;
}

// range(0): the effect id; range(1): the radius.
void BM_DabToRefreshedView(benchmark::State& state)
{
    constexpr int kLevel = 4;
    const auto effectId = static_cast<std::int32_t>(state.range(0));
    const int r = static_cast<int>(state.range(1));
    const auto scene = makeHeightFieldScene();
    Scene& s = *scene;
    Material& m = s.materials[1];
    Renderer renderer;
    const RenderSettings settings;
    renderer.renderView(s, kLevel, settings);
    UndoBuffer undo;
    undo.allocate(1);
    DabRandom random;
    EffectState effectState;
    const Paint paint = effectPaint(effectId);
    // The same wandering path, kept inside the map so that every dab lands on the model.
    std::vector<PathPoint> path = dabPath(r);
    for (PathPoint& p : path) {
        p.x = std::fmod(p.x, kViewMapSize - 2.0 * r) + r;
        p.y = std::fmod(p.y, kViewMapSize - 2.0 * r) + r;
    }
    DabWalk walk(r, std::move(path), kViewMapSize);
    std::int64_t pixels = 0;
    for (auto _ : state) {
        const DabInput& dab = walk.next();
        recordDab(undo, m, 1, dab);
        const DabResult result = effectDab(m, paint, dab, effectState, random);
        const ScreenRect changed =
            renderer.refreshView(s, TextureRect{result.ua, result.ub, result.va, result.vb}, 1, kLevel, Tool::Brush, settings);
        benchmark::DoNotOptimize(changed);
        pixels += static_cast<std::int64_t>(changed.right - changed.left) * (changed.bottom - changed.top);
    }
    state.counters["refreshed_px"] = static_cast<double>(pixels) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(effectLabel(effectId) + ": undo + dab + composite + level-4 refresh, 20 000 faces, 1024 x 768");
}
BENCHMARK(BM_DabToRefreshedView)
    ->Args({static_cast<std::int64_t>(EffectId::Default), 15})
    ->ArgsProduct({allEffectIds(), {60}})
    ->ArgNames({"effect", "r"})
    ->Unit(benchmark::kMicrosecond);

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

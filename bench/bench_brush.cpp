// Head mask construction at every brush scale, and dab generation along a long
// stroke in each spacing mode.
#include "paint/head_mask.h"
#include "paint/stroke.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace daub;

// A generated head of the given shape at full size, feathered and turned 30 degrees, so the mask
// builder's feathering and rotation work is timed.
Brush generatedBrush(HeadShape shape)
{
    Brush b;
    b.headType = static_cast<int>(HeadType::Generated);
    b.shape = static_cast<int>(shape);
    b.xSize = 31; // the full head at every scale
    b.ySize = 31;
    b.feathering = 4;
    b.rotation = 30;
    return b;
}

void BM_HeadMaskCircle(benchmark::State& state)
{
    const Brush b = generatedBrush(HeadShape::Circle);
    HeadMask mask;
    for (auto _ : state) {
        // state.range(0) is the brush scale, 1 to 4 from DenseRange; the same HeadMask is rebuilt
        // each iteration.
        mask.build(b, static_cast<int>(state.range(0)));
        // Touching the bytes keeps the build from being optimised away.
        benchmark::DoNotOptimize(mask.bytes().data());
    }
}
BENCHMARK(BM_HeadMaskCircle)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

void BM_HeadMaskRectangle(benchmark::State& state)
{
    const Brush b = generatedBrush(HeadShape::Rectangle);
    HeadMask mask;
    for (auto _ : state) {
        mask.build(b, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(mask.bytes().data());
    }
}
BENCHMARK(BM_HeadMaskRectangle)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

void BM_HeadMaskStored(benchmark::State& state)
{
    // The stored head of the default brush, for comparison with the generated ones.
    Brush b = makeDefaultBrush();
    HeadMask mask;
    for (auto _ : state) {
        mask.build(b, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(mask.bytes().data());
    }
}
BENCHMARK(BM_HeadMaskStored)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// A recorded stroke: a wavy path of 2000 mouse moves over a 2048 x 2048 map,
// 3 texels a move on average, crossing the left/right seam once.
constexpr int kMapSide = 2048;
constexpr int kMoves = 2000;

// kMoves + 1 points: the first starts the stroke, the others are the moves.
std::vector<SurfacePoint> strokePath()
{
    std::vector<SurfacePoint> path;
    for (int i = 0; i <= kMoves; ++i) {
        const double x = 1500.0 + i * 3.0;
        const double y = 1024.0 + 300.0 * std::sin(i * 0.01);
        // Positions are fractions of the map scaled by 65536: x = 1500 gives 1500 / 2048 * 65536 =
        // 48000, y = 1024 gives 32768.
        const auto u = static_cast<std::int32_t>(x / kMapSide * 65536.0);
        const auto v = static_cast<std::int32_t>(y / kMapSide * 65536.0);
        path.push_back({u, v, 1, kMapSide, kMapSide});
    }
    return path;
}

void runStroke(benchmark::State& state, SpacingMode mode, int spacing)
{
    const std::vector<SurfacePoint> path = strokePath();
    Brush b;
    b.spacingMode = static_cast<int>(mode);
    b.xSpacing = spacing;
    b.ySpacing = spacing;
    const StrokeSettings settings = StrokeSettings::of(b, 1, false);
    DabBatch out;
    // Reserved before timing; the batch is only cleared afterwards, so growing it is not what the
    // loop measures.
    out.dabs.reserve(1 << 16);
    std::int64_t dabs = 0;
    for (auto _ : state) {
        // A fresh Stroke each pass, so every pass starts from the same state.
        Stroke stroke;
        out.clear();
        stroke.begin(settings, path.front(), TabletSample{}, out);
        // Counted after each call because the batch is cleared before the next one.
        dabs += static_cast<std::int64_t>(out.dabs.size());
        for (std::size_t i = 1; i < path.size(); ++i) {
            out.clear();
            stroke.moveTo(path[i], TabletSample{}, out);
            dabs += static_cast<std::int64_t>(out.dabs.size());
        }
        stroke.end();
        benchmark::DoNotOptimize(out.dabs.data());
    }
    // kIsRate divides the total over all iterations by the elapsed time, giving dabs per second.
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(dabs), benchmark::Counter::kIsRate);
    // Each pass makes kMoves moveTo calls; the begin point is not counted.
    state.counters["moves/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kMoves, benchmark::Counter::kIsRate);
}

void BM_StrokeNatural(benchmark::State& state) { runStroke(state, SpacingMode::Natural, 0); }
// Manual spacing with an 8-texel step both ways.
void BM_StrokeGrid(benchmark::State& state) { runStroke(state, SpacingMode::Manual, 8); }
void BM_StrokeContinuous(benchmark::State& state) { runStroke(state, SpacingMode::Continuous, 1); }
BENCHMARK(BM_StrokeNatural)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeContinuous)->Unit(benchmark::kMicrosecond);

// The line tool: a 2000-pixel segment picked pixel by pixel (the pick here maps view
// pixels straight to texels, so only the line walk and the grid are measured).
void BM_LinePainting(benchmark::State& state)
{
    Brush b;
    // range(0) is the spacing mode as its integer value, 0 and 2 from the Arg list.
    b.spacingMode = static_cast<int>(state.range(0));
    b.xSpacing = b.ySpacing = 8;
    const StrokeSettings settings = StrokeSettings::of(b, 1, false);
    // One texel spans 65536 / 2048 = 32 units, so view pixel (x, y) lands on texel (x, y).
    const PickFn pick = [](int x, int y) -> std::optional<SurfacePoint> {
        return SurfacePoint{x * 32, y * 32, 1, kMapSide, kMapSide};
    };
    DabBatch out;
    for (auto _ : state) {
        Stroke stroke;
        out.clear();
        // beginLine comes before paintLine on each fresh Stroke.
        stroke.beginLine(settings);
        // The end texel x = 2000 maps to u = 64000, still inside the 2048-texel map.
        stroke.paintLine({0, 0}, {2000, 700}, pick, TabletSample{}, out);
        benchmark::DoNotOptimize(out.dabs.data());
    }
}
BENCHMARK(BM_LinePainting)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

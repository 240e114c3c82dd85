#pragma once
// The one scan-line edge walker shared by every render level and by the refresh
// after painting. It knows nothing about shading: a span shader receives, per row,
// the visible run of pixels and the interpolants at its first pixel.
//
// Interpolants are 16.16 fixed point held in 64-bit integers, so that faces far
// outside the view (clipped by whole rows and pixels) cannot overflow while the
// pixel loops stay integer-only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace daub::raster {

constexpr int kFixedShift = 16;
constexpr std::int64_t kFixedOne = std::int64_t{1} << kFixedShift;

// The frame the walker writes: 24-bit pixels (rows of `stride` bytes) and a depth
// plane of width x height signed 16-bit values.
struct FrameTarget {
    std::uint8_t* bits = nullptr;
    std::size_t stride = 0;
    std::int16_t* depth = nullptr;
    int width = 0;
    int height = 0;
};

// Truncating division of the walker's integers through double precision. Both
// operands are exact as doubles, and the correctly rounded quotient of a dividend
// below 2^51 lies within 1 / (4 x divisor) of the true one, too close to cross or reach
// the integer truncation lands on: so truncating it gives the integer quotient
// exactly. Every dividend of the walker stays below 2^51 (screen x is bounded by the
// projection, depth by the 16-bit range, texel coordinates by the largest map drawn
// textured, lighting values by their clamps); larger ones divide as integers.
class Divider {
public:
    explicit Divider(std::int64_t divisor) : m_integer(divisor), m_divisor(static_cast<double>(divisor)) {}

    std::int64_t operator()(std::int64_t a) const
    {
        if (!exact(a))
            return a / m_integer;
        return static_cast<std::int64_t>(static_cast<double>(a) / m_divisor);
    }

    // out[k] = a[k] / divisor for k < N, two quotients per division instruction. Every
    // a[k] must lie within +-2^51, as the walker's do (see walkTriangle).
    template <int N>
    void each(const std::int64_t (&a)[N], std::int64_t (&out)[N]) const
    {
        eachOf<N>([&](int k) { return a[k]; }, out);
    }

    // The same for dividends worked out one by one as value(k): each is formed in a
    // general register right where it is converted, which is cheaper than 64-bit
    // products in vector registers (SSE2 has no 64-bit multiply).
    template <int N, class Value>
    void eachOf(Value&& value, std::int64_t (&out)[N]) const
    {
        int k = 0;
#ifdef __SSE2__
        const __m128d divisor = _mm_set1_pd(m_divisor);
        for (; k + 1 < N; k += 2) {
            const __m128d pair = _mm_unpacklo_pd(_mm_cvtsi64_sd(_mm_setzero_pd(), value(k)),
                                                 _mm_cvtsi64_sd(_mm_setzero_pd(), value(k + 1)));
            const __m128d q = _mm_div_pd(pair, divisor);
            out[k] = _mm_cvttsd_si64(q);
            out[k + 1] = _mm_cvttsd_si64(_mm_unpackhi_pd(q, q));
        }
#endif
        for (; k < N; ++k)
            out[k] = static_cast<std::int64_t>(static_cast<double>(value(k)) / m_divisor);
    }

private:
    static bool exact(std::int64_t a)
    {
        constexpr std::uint64_t kBound = std::uint64_t{1} << 51;
        return static_cast<std::uint64_t>(a) + kBound < 2 * kBound;
    }

    std::int64_t m_integer;
    double m_divisor;
};

template <int N>
struct Corner {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int64_t q[N] = {};
};

// A span shader S provides:
//   static constexpr int kCount;                 number of interpolants (depth first)
//   void setGradients(std::int64_t* gradients);  per face; may reduce wrapped ones
//   void span(std::uint8_t* pixels, std::int16_t* depth, int count, int x, int y,
//             const std::int64_t* start);        one clipped run of pixels
//
// Rows run from the top corner's y up to the bottom corner's, clipped to the frame;
// each row from the left edge's integer x up to the right edge's. Interpolants follow
// the left edge (16.16 steps per row, truncated per edge) and step across a row by a
// gradient that is constant per face (truncated once per face).
//
// Corner interpolants must lie within +-2^49 (depth, light-space normals and
// intensities by far; texel coordinates because seam-repaired 16.16 coordinates stay
// within +-2^33 and maps within 65536 texels), so that every difference and gradient
// numerator of the set-up stays within +-2^51, where Divider is exact.
template <class Shader>
void walkTriangle(const FrameTarget& frame, const Corner<Shader::kCount> (&corners)[3], Shader& shader)
{
    constexpr int N = Shader::kCount;
    using C = Corner<N>;

    // Stable sort by y: corners on the same row keep their A, B, C order.
    const C* v0 = &corners[0];
    const C* v1 = &corners[1];
    const C* v2 = &corners[2];
    if (v1->y < v0->y)
        std::swap(v0, v1);
    if (v2->y < v1->y) {
        std::swap(v1, v2);
        if (v1->y < v0->y)
            std::swap(v0, v1);
    }
    const std::int64_t y0 = v0->y, y1 = v1->y, y2 = v2->y;
    if (y0 == y2)
        return;
    const std::int64_t firstRow = std::max<std::int64_t>(y0, 0);
    const std::int64_t endRow = std::min<std::int64_t>(y2, frame.height);
    if (firstRow >= endRow)
        return;

    const std::int64_t x0 = std::int64_t{v0->x} * kFixedOne;
    const std::int64_t x1 = std::int64_t{v1->x} * kFixedOne;
    const std::int64_t x2 = std::int64_t{v2->x} * kFixedOne;
    const Divider perLongRow(y2 - y0);
    const std::int64_t longSlope = perLongRow(x2 - x0);
    const std::int64_t xLongAtMiddle = x0 + (y1 - y0) * longSlope;
    // Gradients across a row are constant per face: from the long edge to the middle
    // corner on the middle corner's row, over the whole pixels between them.
    const std::int64_t pixelsAcross = (x1 - xLongAtMiddle) / kFixedOne;
    const bool shortEdgeLeft = x1 < xLongAtMiddle;

    // The visible runs of a face of few rows are listed first, so that only the
    // slopes and gradients its pixels use are worked out: a run of one unclipped pixel
    // needs no gradient, and a row on its edge's top corner no step along that edge.
    // Most faces of a dense mesh are like that, and some cover no pixel centre at all.
    constexpr int kListedRows = 4;
    struct Run {
        std::int32_t y, xs, xe;
        int segment;
    };
    Run runs[kListedRows];
    int runCount = 0;
    const bool listed = endRow - firstRow <= kListedRows;
    bool needGradient = !listed, needLongStep = !listed;
    bool needSegmentStep[2] = {!listed, !listed};
    std::int64_t shortSlope[2] = {0, 0};
    for (int segment = 0; segment < 2; ++segment) {
        const C* top = segment == 0 ? v0 : v1;
        const C* bottom = segment == 0 ? v1 : v2;
        const std::int64_t rowBegin = std::max<std::int64_t>(top->y, firstRow);
        const std::int64_t rowEnd = std::min<std::int64_t>(bottom->y, endRow);
        if (rowBegin >= rowEnd)
            continue;
        const std::int64_t shortStart = std::int64_t{top->x} * kFixedOne;
        shortSlope[segment] = Divider(bottom->y - top->y)(std::int64_t{bottom->x} * kFixedOne - shortStart);
        if (!listed)
            continue;
        std::int64_t shortX = shortStart + (rowBegin - top->y) * shortSlope[segment];
        std::int64_t longX = x0 + (rowBegin - y0) * longSlope;
        for (std::int64_t y = rowBegin; y < rowEnd; ++y, shortX += shortSlope[segment], longX += longSlope) {
            const std::int64_t xs = (shortEdgeLeft ? shortX : longX) >> kFixedShift;
            const std::int64_t xe = std::min<std::int64_t>((shortEdgeLeft ? longX : shortX) >> kFixedShift, frame.width);
            if (std::max<std::int64_t>(xs, 0) >= xe)
                continue;
            runs[runCount++] = {static_cast<std::int32_t>(y), static_cast<std::int32_t>(xs),
                                static_cast<std::int32_t>(xe), segment};
            needGradient |= xs < 0 || xe - xs > 1;
            if (shortEdgeLeft)
                needSegmentStep[segment] |= y != top->y;
            else
                needLongStep |= y != y0;
        }
    }
    if (listed && runCount == 0)
        return;

    // Steps and gradients a face's pixels do not use are never read as anything but
    // zero: a row on its edge's top corner multiplies its step by no rows.
    static constexpr std::int64_t kNone[N] = {};
    std::int64_t longQSlope[N];
    std::int64_t gradientValues[N];
    const std::int64_t* longStep = kNone;
    const auto computeLongQSlope = [&] {
        std::int64_t rise[N];
        for (int k = 0; k < N; ++k)
            rise[k] = v2->q[k] - v0->q[k];
        perLongRow.each(rise, longQSlope);
        longStep = longQSlope;
    };
    std::int64_t* gradient = gradientValues;
    if (needGradient && pixelsAcross != 0) {
        computeLongQSlope();
        const std::int64_t middleRows = y1 - y0;
        Divider(pixelsAcross)
            .eachOf<N>([&](int k) { return v1->q[k] - (v0->q[k] + middleRows * longQSlope[k]); }, gradientValues);
    } else {
        for (int k = 0; k < N; ++k)
            gradientValues[k] = 0;
    }
    shader.setGradients(gradient);

    // Steps of the interpolants down the left edge: the short edge's two segments, or
    // the long edge.
    std::int64_t segmentValues[2][N];
    const std::int64_t* segmentStep[2] = {kNone, kNone};
    if (shortEdgeLeft) {
        for (int segment = 0; segment < 2; ++segment) {
            const C* top = segment == 0 ? v0 : v1;
            const C* bottom = segment == 0 ? v1 : v2;
            if (!needSegmentStep[segment] || bottom->y == top->y)
                continue;
            std::int64_t rise[N];
            for (int k = 0; k < N; ++k)
                rise[k] = bottom->q[k] - top->q[k];
            Divider(bottom->y - top->y).each(rise, segmentValues[segment]);
            segmentStep[segment] = segmentValues[segment];
        }
    } else if (needLongStep && longStep == kNone) {
        computeLongQSlope();
    }

    const auto drawRun = [&](std::int64_t y, std::int64_t xs, std::int64_t xe, int segment) __attribute__((always_inline)) {
        const C* top = shortEdgeLeft ? (segment == 0 ? v0 : v1) : v0;
        const std::int64_t* step = shortEdgeLeft ? segmentStep[segment] : longStep;
        const std::int64_t rows = y - top->y;
        std::int64_t start[N];
        for (int k = 0; k < N; ++k)
            start[k] = top->q[k] + rows * step[k];
        if (xs < 0) {
            for (int k = 0; k < N; ++k)
                start[k] += -xs * gradient[k];
            xs = 0;
        }
        const auto row = static_cast<std::size_t>(y);
        shader.span(frame.bits + row * frame.stride + static_cast<std::size_t>(xs) * 3,
                    frame.depth + row * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(xs),
                    static_cast<int>(xe - xs), static_cast<int>(xs), static_cast<int>(y), start);
    };

    if (listed) {
        for (int i = 0; i < runCount; ++i)
            drawRun(runs[i].y, runs[i].xs, runs[i].xe, runs[i].segment);
        return;
    }
    for (int segment = 0; segment < 2; ++segment) {
        const C* top = segment == 0 ? v0 : v1;
        const C* bottom = segment == 0 ? v1 : v2;
        const std::int64_t rowBegin = std::max<std::int64_t>(top->y, firstRow);
        const std::int64_t rowEnd = std::min<std::int64_t>(bottom->y, endRow);
        std::int64_t shortX = std::int64_t{top->x} * kFixedOne + (rowBegin - top->y) * shortSlope[segment];
        std::int64_t longX = x0 + (rowBegin - y0) * longSlope;
        for (std::int64_t y = rowBegin; y < rowEnd; ++y, shortX += shortSlope[segment], longX += longSlope) {
            const std::int64_t xs = (shortEdgeLeft ? shortX : longX) >> kFixedShift;
            const std::int64_t xe = std::min<std::int64_t>((shortEdgeLeft ? longX : shortX) >> kFixedShift, frame.width);
            if (std::max<std::int64_t>(xs, 0) < xe)
                drawRun(y, xs, xe, segment);
        }
    }
}

} // namespace daub::raster

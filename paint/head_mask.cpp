#include "paint/head_mask.h"

#include <algorithm>
#include <cmath>

namespace daub {

namespace {

// Single-precision constants of the generated head: degrees to half turns and pi
// as the original float arithmetic had them, the ring angle step (at radius 1)
// and the end of a turn. Masks depend on these exact values.
constexpr float kDegreesToHalfTurns = 0.0055555557f;
constexpr float kPi = 3.141593f;
constexpr float kRingAngleStep = 0.47123894f;
constexpr float kFullTurn = 6.283186f;
constexpr float kHalfStep = 0.5f;

// Bilinear weights of stored heads enlarged by 3 and 4.
constexpr float kThirdWeight = 0.33333334f;
constexpr float kQuarterWeight = 0.25f;

constexpr int kFullIntensity = 255;

std::uint8_t toIntensity(float value)
{
    // Truncation toward zero; float rounding may leave a hair outside 0..255.
    if (!(value > 0.0f))
        return 0;
    if (value >= static_cast<float>(kFullIntensity))
        return kFullIntensity;
    return static_cast<std::uint8_t>(value);
}

// Range of one axis of a rectangle walk, -h..h in half steps. Points farther than
// `reach` from the centre cannot land in the head under any rotation, so an absurd
// size starts the walk at the first step inside the reach instead of walking
// millions of steps that are all skipped.
struct AxisWalk {
    float start;
    float end;
};
AxisWalk axisWalk(float h, float reach)
{
    if (h <= reach)
        return {-h, h};
    const double skipped = std::ceil((static_cast<double>(h) - reach) / kHalfStep);
    return {static_cast<float>(-static_cast<double>(h) + skipped * kHalfStep), reach};
}

} // namespace

HeadMask::HeadMask() { build(makeDefaultBrush(), kMinBrushScale); }

void HeadMask::build(const Brush& brush, int scale)
{
    m_scale = clampBrushScale(scale);
    m_radius = headRadius(m_scale);
    m_dimension = headDimension(m_scale);
    m_stride = CDIB::strideFor(m_dimension, 8);
    m_bits.assign(m_stride * static_cast<std::size_t>(m_dimension), 0);
    if (brush.headType == static_cast<std::int32_t>(HeadType::Generated))
        buildGenerated(brush);
    else
        buildFromStoredHead(brush.head);
}

void HeadMask::buildGenerated(const Brush& brush)
{
    const int s = m_scale;
    const int r = m_radius;
    const auto d = static_cast<float>(m_dimension);
    // Products in 64 bits: a file may hold any 32-bit value.
    const std::int64_t feather = static_cast<std::int64_t>(brush.feathering) * s;
    const float a = static_cast<float>(static_cast<std::int64_t>(brush.xSize) * s) / d;
    const float b = static_cast<float>(static_cast<std::int64_t>(brush.ySize) * s) / d;
    const float theta = static_cast<float>(brush.rotation) * kDegreesToHalfTurns * kPi;
    const float cosT = std::cos(theta);
    const float sinT = std::sin(theta);

    // Level value: full inside the hard core, falling linearly to 0 at the rim.
    // With no (or negative) feathering the core reaches the rim and 255 / F is never
    // needed; with feathering wider than the radius the whole head is soft.
    const float hardEdge = static_cast<float>(r - feather);
    const float fallPerTexel = feather > 0 ? static_cast<float>(kFullIntensity) / static_cast<float>(feather) : 0.0f;
    auto level = [&](float t) -> std::uint8_t {
        if (t <= hardEdge)
            return kFullIntensity;
        return toIntensity(static_cast<float>(kFullIntensity) - (t - hardEdge) * fallPerTexel);
    };

    // A point lands at r + trunc(coordinate) when that is inside the head; the test
    // is made on the float so that a huge (or non-finite) coordinate never reaches
    // the integer conversion.
    const float limit = static_cast<float>(r + 1);
    auto plot = [&](float px, float py, std::uint8_t value) {
        const float col = cosT * px - sinT * py;
        const float row = sinT * px + cosT * py;
        if (!(col > -limit && col < limit && row > -limit && row < limit))
            return;
        mutableRow(r + static_cast<int>(row))[r + static_cast<int>(col)] = value;
    };

    if (brush.shape == static_cast<std::int32_t>(HeadShape::Circle)) {
        // Rings from the centre outward: where rings overlap, the outer, softer
        // value stays, which keeps the rim soft.
        for (float rho = kHalfStep; rho <= static_cast<float>(r); rho += kHalfStep) {
            const std::uint8_t value = level(rho);
            const float ax = a * rho;
            const float by = b * rho;
            const float step = kRingAngleStep / rho;
            for (float phi = 0.0f; phi < kFullTurn; phi += step)
                plot(ax * std::sin(phi), by * std::cos(phi), value);
        }
        return;
    }

    // Rectangles from the outside in, so the inner, harder values stay.
    const float reach = std::sqrt(2.0f) * limit + 1.0f;
    for (int t = r; t >= 0; --t) {
        const std::uint8_t value = level(static_cast<float>(t));
        const AxisWalk xs = axisWalk(a * static_cast<float>(t), reach);
        const AxisWalk ys = axisWalk(b * static_cast<float>(t), reach);
        for (float x = xs.start; x <= xs.end; x += kHalfStep)
            for (float y = ys.start; y <= ys.end; y += kHalfStep)
                plot(x, y, value);
    }
}

void HeadMask::buildFromStoredHead(const BrushHead& head)
{
    // Beyond the last stored row or column a neighbour only ever has weight 0.
    auto h = [&head](int j, int i) -> int {
        return (j < kStoredHeadSide && i < kStoredHeadSide) ? head[static_cast<std::size_t>(j) * kStoredHeadSide + i] : 0;
    };
    const int d = m_dimension;
    switch (m_scale) {
    case 1:
        for (int y = 0; y < d; ++y)
            std::copy_n(head.begin() + static_cast<std::ptrdiff_t>(y) * kStoredHeadSide, kStoredHeadSide, mutableRow(y));
        return;
    case 2:
        // Each stored texel becomes 2 x 2; the odd rows and columns average their
        // neighbours with integer division.
        for (int y = 0; y < d; ++y) {
            const int j = y / 2;
            const int b = y % 2;
            std::uint8_t* out = mutableRow(y);
            for (int x = 0; x < d; ++x) {
                const int i = x / 2;
                const int a = x % 2;
                out[x] = static_cast<std::uint8_t>((h(j, i) + h(j, i + a) + h(j + b, i) + h(j + b, i + a)) / 4);
            }
        }
        return;
    default: {
        const int n = m_scale;
        const float k = n == 3 ? kThirdWeight : kQuarterWeight;
        for (int y = 0; y < d; ++y) {
            const int j = y / n;
            const int fy = y % n;
            std::uint8_t* out = mutableRow(y);
            for (int x = 0; x < d; ++x) {
                const int i = x / n;
                const int fx = x % n;
                const float top = static_cast<float>(h(j, i)) + static_cast<float>((h(j, i + 1) - h(j, i)) * fx) * k;
                const float bottom =
                    static_cast<float>(h(j + 1, i)) + static_cast<float>((h(j + 1, i + 1) - h(j + 1, i)) * fx) * k;
                out[x] = toIntensity(top + (bottom - top) * static_cast<float>(fy) * k);
            }
        }
        return;
    }
    }
}

} // namespace daub

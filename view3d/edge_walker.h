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

// Truncating division by a divisor used several times per face. Integer division is
// the slowest step of setting up a small face, so the quotient is taken from a
// double reciprocal, within one of the truth for dividends below 2^52, and corrected
// by its remainder. Every dividend of the walker stays below 2^51: screen x is
// bounded by the projection, depth by the 16-bit range, texel coordinates by the
// largest map drawn textured, lighting values by their clamps.
class Divider {
public:
    explicit Divider(std::int64_t divisor)
        : m_divisor(divisor < 0 ? -divisor : divisor)
        , m_negative(divisor < 0)
        , m_inverse(1.0 / static_cast<double>(m_divisor))
    {
    }

    std::int64_t operator()(std::int64_t a) const
    {
        const bool negative = (a < 0) != m_negative;
        const std::int64_t magnitude = a < 0 ? -a : a;
        std::int64_t q = static_cast<std::int64_t>(static_cast<double>(magnitude) * m_inverse);
        const std::int64_t r = magnitude - q * m_divisor;
        q += (r >= m_divisor) - (r < 0);
        return negative ? -q : q;
    }

private:
    std::int64_t m_divisor;
    bool m_negative;
    double m_inverse;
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

    const std::int64_t x0 = std::int64_t{v0->x} * kFixedOne;
    const std::int64_t x1 = std::int64_t{v1->x} * kFixedOne;
    const std::int64_t x2 = std::int64_t{v2->x} * kFixedOne;
    const Divider perLongRow(y2 - y0);
    const std::int64_t longSlope = perLongRow(x2 - x0);
    const std::int64_t xLongAtMiddle = x0 + (y1 - y0) * longSlope;
    // Gradients across a row are constant per face: from the long edge to the middle
    // corner on the middle corner's row, over the whole pixels between them.
    const std::int64_t pixelsAcross = (x1 - xLongAtMiddle) / kFixedOne;

    const Divider perPixel(pixelsAcross != 0 ? pixelsAcross : 1);
    std::int64_t longQSlope[N];
    std::int64_t gradient[N];
    for (int k = 0; k < N; ++k) {
        longQSlope[k] = perLongRow(v2->q[k] - v0->q[k]);
        const std::int64_t qLongAtMiddle = v0->q[k] + (y1 - y0) * longQSlope[k];
        gradient[k] = pixelsAcross != 0 ? perPixel(v1->q[k] - qLongAtMiddle) : 0;
    }
    shader.setGradients(gradient);

    const bool shortEdgeLeft = x1 < xLongAtMiddle;
    const std::int64_t firstRow = std::max<std::int64_t>(y0, 0);
    const std::int64_t endRow = std::min<std::int64_t>(y2, frame.height);
    if (firstRow >= endRow)
        return;

    for (int segment = 0; segment < 2; ++segment) {
        const C* top = segment == 0 ? v0 : v1;
        const C* bottom = segment == 0 ? v1 : v2;
        const std::int64_t segTop = top->y, segBottom = bottom->y;
        const std::int64_t rowBegin = std::max(segTop, firstRow);
        const std::int64_t rowEnd = std::min(segBottom, endRow);
        if (rowBegin >= rowEnd)
            continue;

        const Divider perSegmentRow(segBottom - segTop);
        const std::int64_t shortStart = std::int64_t{top->x} * kFixedOne;
        const std::int64_t shortSlope = perSegmentRow(std::int64_t{bottom->x} * kFixedOne - shortStart);
        std::int64_t shortX = shortStart + (rowBegin - segTop) * shortSlope;
        std::int64_t longX = x0 + (rowBegin - y0) * longSlope;

        // Interpolants follow the left edge.
        std::int64_t q[N];
        std::int64_t qStep[N];
        for (int k = 0; k < N; ++k) {
            if (shortEdgeLeft) {
                qStep[k] = perSegmentRow(bottom->q[k] - top->q[k]);
                q[k] = top->q[k] + (rowBegin - segTop) * qStep[k];
            } else {
                qStep[k] = longQSlope[k];
                q[k] = v0->q[k] + (rowBegin - y0) * qStep[k];
            }
        }
        std::int64_t& leftX = shortEdgeLeft ? shortX : longX;
        std::int64_t& rightX = shortEdgeLeft ? longX : shortX;
        const std::int64_t leftSlope = shortEdgeLeft ? shortSlope : longSlope;
        const std::int64_t rightSlope = shortEdgeLeft ? longSlope : shortSlope;

        for (std::int64_t y = rowBegin; y < rowEnd; ++y) {
            std::int64_t xs = leftX >> kFixedShift;
            std::int64_t xe = std::min<std::int64_t>(rightX >> kFixedShift, frame.width);
            std::int64_t start[N];
            for (int k = 0; k < N; ++k)
                start[k] = q[k];
            if (xs < 0) {
                for (int k = 0; k < N; ++k)
                    start[k] += -xs * gradient[k];
                xs = 0;
            }
            if (xs < xe) {
                const auto row = static_cast<std::size_t>(y);
                shader.span(frame.bits + row * frame.stride + static_cast<std::size_t>(xs) * 3,
                            frame.depth + row * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(xs),
                            static_cast<int>(xe - xs), static_cast<int>(xs), static_cast<int>(y), start);
            }
            leftX += leftSlope;
            rightX += rightSlope;
            for (int k = 0; k < N; ++k)
                q[k] += qStep[k];
        }
    }
}

} // namespace daub::raster

#pragma once
// HeadMask: the footprint of one dab, built from the current brush at the current
// brush scale. A d x d image of 8-bit intensities (0 no paint, 255 full coverage),
// d = 2r + 1 with r = 15 x scale, rows top first and padded to 4 bytes.
//
// The program holds one mask and rebuilds it whenever the current brush, one of
// its fields or the brush scale changes; rebuilding reuses the storage. Any field
// values, however absurd, give a mask of the scale's size (possibly all zero) in
// bounded time; nothing is ever written outside it.
//
// Dabs read the mask through footprint(dx, dy) for texel offsets -r..r: the row is
// r - dy, so the head is flipped top to bottom against the texture's row order.

#include "paint/brush.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace daub {

class HeadMask {
public:
    // The default brush's mask at scale 1.
    HeadMask();
    HeadMask(const Brush& brush, int scale) { build(brush, scale); }

    // Rebuilds the mask for a brush at a scale (clamped to 1..4).
    void build(const Brush& brush, int scale);

    int scale() const { return m_scale; }
    int radius() const { return m_radius; }
    int dimension() const { return m_dimension; }
    std::size_t stride() const { return m_stride; }

    // Entry at column x, row y (0..d-1 each, row 0 at the top).
    std::uint8_t entry(int x, int y) const { return m_bits[static_cast<std::size_t>(y) * m_stride + x]; }
    // The mask value for texel offset (dx, dy) from the dab centre, -r <= dx, dy <= r.
    std::uint8_t footprint(int dx, int dy) const { return entry(dx + m_radius, m_radius - dy); }
    const std::uint8_t* row(int y) const { return m_bits.data() + static_cast<std::size_t>(y) * m_stride; }
    // All rows with their padding: stride() x dimension() bytes.
    std::span<const std::uint8_t> bytes() const { return m_bits; }

private:
    void buildGenerated(const Brush& brush);
    void buildFromStoredHead(const BrushHead& head);
    std::uint8_t* mutableRow(int y) { return m_bits.data() + static_cast<std::size_t>(y) * m_stride; }

    int m_scale = 0;
    int m_radius = 0;
    int m_dimension = 0;
    std::size_t m_stride = 0;
    std::vector<std::uint8_t> m_bits;
};

} // namespace daub

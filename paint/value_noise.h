#pragma once
// The value-noise field behind Marbled and Cloud Effect: four octaves of bilinear
// noise over a hashed integer lattice, summed with fixed weights. The constants are
// part of the look of every marbled and clouded texture made so far, so they are
// kept exactly, single-precision products included.

#include <algorithm>
#include <array>
#include <cstdint>

namespace daub {

class ValueNoise {
public:
    static constexpr int kMax = 4095;

    // size and density are the paint's special A and B, 0..255. A larger size gives
    // a coarser field; the density shifts the whole field up (0 counts as 1).
    ValueNoise(int size, int density, std::uint32_t seed)
        : m_scale(4 * (size >= 255 ? 1 : 255 - std::clamp(size, 0, 255)) + 10),
          m_offset(13 * (density == 0 ? 1 : std::clamp(density, 0, 255))), m_seed(seed)
    {
    }

    // The field at a texel, 0..4095.
    int at(int x, int y) const
    {
        const int n = static_cast<int>(octave(0.0625f, x, y) * 16.0f) +
                      static_cast<int>(octave(0.135625f, x, y) * 7.3732715f) +
                      static_cast<int>(octave(0.29430625f, x, y) * 3.3978212f) +
                      static_cast<int>(octave(0.6386446f, x, y) * 1.5658162f);
        return std::clamp(m_offset + n - 2048, 0, kMax);
    }

    // A lattice point's value: the four bytes of its hash exclusive-ored, 0..255.
    std::uint32_t latticeValue(std::int32_t i, std::int32_t j) const
    {
        const std::uint32_t h = static_cast<std::uint32_t>(i) * 3043861481u -
                                static_cast<std::uint32_t>(j) * 1545011200u + m_seed;
        return (h ^ (h >> 8) ^ (h >> 16) ^ (h >> 24)) & 0xFFu;
    }

    // One octave: the lattice at 1/256 texel steps of (scale x texel x size),
    // interpolated bilinearly in 8-bit fractions, 0..255.
    float octave(float scale, int x, int y) const
    {
        const auto bigX = static_cast<std::int32_t>(scale * static_cast<float>(x) * static_cast<float>(m_scale));
        const auto bigY = static_cast<std::int32_t>(scale * static_cast<float>(y) * static_cast<float>(m_scale));
        const std::int32_t i = bigX >> 8, j = bigY >> 8;
        const int fx = bigX & 255, fy = bigY & 255;
        const auto v = [&](std::int32_t a, std::int32_t b) { return static_cast<int>(latticeValue(a, b)); };
        const int value = ((v(i, j) * (256 - fy) + v(i, j + 1) * fy) * (256 - fx) +
                           (v(i + 1, j) * (256 - fy) + v(i + 1, j + 1) * fy) * fx) >>
                          16;
        return static_cast<float>(value);
    }

private:
    int m_scale;
    int m_offset;
    std::uint32_t m_seed;
};

} // namespace daub

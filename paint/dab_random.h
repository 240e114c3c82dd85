#pragma once
// The pseudo-random generator of the painting engine (dirtiness and the random
// effects). A value, not a global: whoever paints owns one and passes it in, so a
// replayed stroke with the same seed paints the same texels.

#include <cstdint>

namespace daub {

class DabRandom {
public:
    static constexpr std::uint32_t kMax = 0x7FFF; // 15-bit draws

    explicit DabRandom(std::uint32_t seed = 1) : m_state(seed) {}

    // The next draw, uniform in 0..kMax.
    std::uint32_t next()
    {
        // A linear congruential step; its high bits are the well-mixed ones.
        m_state = m_state * 214013u + 2531011u;
        return (m_state >> 16) & kMax;
    }

    std::uint32_t state() const { return m_state; }

private:
    std::uint32_t m_state;
};

} // namespace daub

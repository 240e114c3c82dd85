// The reciprocal division of the edge walker must truncate exactly like integer
// division over the whole range of dividends the walker produces.

#include "render/edge_walker.h"

#include <gtest/gtest.h>

#include <random>

namespace daub {
namespace {

TEST(Divider, TruncatesExactlyLikeIntegerDivision)
{
    const std::int64_t divisors[] = {1, -1, 2, 3, 7, -7, 65536, 1000003, -(std::int64_t{1} << 20), (std::int64_t{1} << 29) - 3};
    std::mt19937_64 rng(42);
    for (const std::int64_t d : divisors) {
        const raster::Divider divide(d);
        // Multiples of the divisor and their neighbours are where a rounded quotient
        // would land on the wrong side; random values cover the rest.
        for (std::int64_t k : {0LL, 1LL, 2LL, 1000LL, 123456789LL, (1LL << 40) / (d < 0 ? -d : d)}) {
            for (const std::int64_t delta : {-1LL, 0LL, 1LL}) {
                for (const std::int64_t sign : {1LL, -1LL}) {
                    const std::int64_t a = sign * (k * d + delta);
                    EXPECT_EQ(divide(a), a / d) << a << " / " << d;
                }
            }
        }
        for (int i = 0; i < 2000; ++i) {
            const auto a = static_cast<std::int64_t>(rng() % (std::uint64_t{1} << 51)) * ((i & 1) ? 1 : -1);
            ASSERT_EQ(divide(a), a / d) << a << " / " << d;
        }
    }
}

// The walker divides through each(), the vector path: every divisor a face height can
// take on screen, with multiples of it (and their neighbours) from small to the edge of
// the exact range, where a quotient rounded up would cross to the next integer.
TEST(Divider, VectorPathTruncatesExactlyAtMultiplesOverTheWholeRange)
{
    constexpr std::int64_t kLimit = (std::int64_t{1} << 51) - 1;
    for (std::int64_t d = -1100; d <= 1100; ++d) {
        if (d == 0)
            continue;
        const raster::Divider divide(d);
        const std::int64_t top = kLimit / (d < 0 ? -d : d) - 1;
        for (const std::int64_t k : {std::int64_t{1}, std::int64_t{977}, top / 3, top / 2 + 1, top}) {
            const std::int64_t a[4] = {k * d - 1, k * d, -(k * d + 1), -(k * d)};
            std::int64_t out[4];
            divide.each(a, out);
            for (int i = 0; i < 4; ++i)
                ASSERT_EQ(out[i], a[i] / d) << a[i] << " / " << d;
        }
    }
}

} // namespace
} // namespace daub

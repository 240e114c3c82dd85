#include "paint/blend_kernels.h"

#include "tests/paint_layers/reference_paint.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace daub {
namespace {

// The vector kernels against the rule p + ((layer - p) x (alpha + 1) >> 8), on runs of
// every length from 0 to 70 texels (vector bodies and scalar tails) at odd offsets,
// with the extremes of every value forced in.
TEST(BlendKernels, AgreeWithThePlainRuleOnEveryRunLength)
{
    std::mt19937 gen(4711);
    auto byte = [&] {
        const int pick = std::uniform_int_distribution<int>(0, 9)(gen);
        return static_cast<std::uint8_t>(pick == 0 ? 0 : pick == 1 ? 255 : std::uniform_int_distribution<int>(0, 255)(gen));
    };
    for (int channels : {1, 3}) {
        for (int texels = 0; texels <= 70; ++texels) {
            const int offset = texels % 5;
            const std::size_t bytes = static_cast<std::size_t>((texels + offset) * channels);
            std::vector<std::uint8_t> dst(bytes), layer(bytes), alpha(static_cast<std::size_t>(texels + offset));
            for (auto& b : dst)
                b = byte();
            for (auto& b : layer)
                b = byte();
            for (auto& b : alpha)
                b = byte();
            std::vector<std::uint8_t> expected = dst;
            for (int i = 0; i < texels; ++i)
                for (int c = 0; c < channels; ++c) {
                    const std::size_t k = static_cast<std::size_t>((offset + i) * channels + c);
                    expected[k] = static_cast<std::uint8_t>(
                        expected[k] + test::floorDiv((layer[k] - expected[k]) * (alpha[offset + i] + 1), 256));
                }
            std::uint8_t* d = dst.data() + offset * channels;
            const std::uint8_t* l = layer.data() + offset * channels;
            if (channels == 3)
                blendColourRun(d, l, alpha.data() + offset, texels);
            else
                blendGreyRun(d, l, alpha.data() + offset, texels);
            ASSERT_EQ(dst, expected) << channels << " channels, " << texels << " texels";
        }
    }
}

} // namespace
} // namespace daub

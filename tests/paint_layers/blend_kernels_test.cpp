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

namespace daub {
namespace {

// Every kernel level this processor runs (the portable one always), each held to the
// rules written texel by texel.
std::vector<std::pair<const char*, const BlendKernels*>> runnableLevels()
{
    std::vector<std::pair<const char*, const BlendKernels*>> levels;
    const std::pair<const char*, KernelLevel> all[] = {
        {"portable", KernelLevel::Portable}, {"ssse3", KernelLevel::Ssse3}, {"avx2", KernelLevel::Avx2}};
    for (const auto& [name, level] : all)
        if (const BlendKernels* k = blendKernelsAt(level))
            levels.emplace_back(name, k);
    return levels;
}

// Bytes that are 0 or 255 a fifth of the time each, so that first hits, untouched
// texels and opaque stretches all occur.
struct ByteSource {
    std::mt19937 gen{1212};
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); }
    std::uint8_t byte()
    {
        const int p = pick(0, 9);
        return static_cast<std::uint8_t>(p < 2 ? 0 : p < 4 ? 255 : pick(0, 255));
    }
    // An alpha plane with opaque stretches long enough to cover whole vector steps.
    std::vector<std::uint8_t> alphas(std::size_t n)
    {
        std::vector<std::uint8_t> a(n);
        const bool opaque = pick(0, 2) == 0;
        for (auto& b : a)
            b = opaque && pick(0, 40) != 0 ? 255 : byte();
        return a;
    }
    std::vector<std::uint8_t> bytes(std::size_t n)
    {
        std::vector<std::uint8_t> v(n);
        for (auto& b : v)
            b = byte();
        return v;
    }
};

constexpr int kGuard = 40; // bytes around every output that no kernel may touch

// The composite of every run length 0..100 (whole vector steps, overlapped last steps
// and short runs) over 0..4 layers, opaque layers among them, against the plain rule.
TEST(BlendKernels, CompositeRunsMatchThePlainRuleAtEveryLevel)
{
    ByteSource src;
    for (const auto& [name, kernels] : runnableLevels()) {
        for (int channels : {1, 3}) {
            for (int texels = 0; texels <= 100; ++texels) {
                const int layerCount = texels % 5;
                const auto bytes = static_cast<std::size_t>(texels * channels);
                std::vector<std::vector<std::uint8_t>> images, alphas;
                std::vector<LayerRow> layers;
                for (int k = 0; k < layerCount; ++k) {
                    images.push_back(src.bytes(bytes));
                    alphas.push_back(src.alphas(static_cast<std::size_t>(texels)));
                }
                for (int k = 0; k < layerCount; ++k)
                    layers.push_back({images[k].data(), alphas[k].data()});
                const auto start = static_cast<std::uint8_t>(src.pick(0, 255));
                std::vector<std::uint8_t> expected(bytes + 2 * kGuard, 77);
                for (int i = 0; i < texels; ++i)
                    for (int c = 0; c < channels; ++c) {
                        int p = start;
                        for (int k = 0; k < layerCount; ++k) {
                            const int l = images[k][static_cast<std::size_t>(i * channels + c)];
                            p += test::floorDiv((l - p) * (alphas[k][static_cast<std::size_t>(i)] + 1), 256);
                        }
                        expected[kGuard + static_cast<std::size_t>(i * channels + c)] = static_cast<std::uint8_t>(p);
                    }
                std::vector<std::uint8_t> dst(bytes + 2 * kGuard, 77);
                auto run = channels == 3 ? kernels->compositeColour : kernels->compositeGrey;
                run(dst.data() + kGuard, start, layers.data(), layerCount, texels);
                ASSERT_EQ(dst, expected) << name << ", " << channels << " channels, " << texels << " texels, "
                                         << layerCount << " layers";
            }
        }
    }
}

// The default dab on every run length 0..70 of Colour and grey texels, against the
// per-texel form: untouched texels (mask 0), first hits (alpha 0) and every strength,
// and nothing outside the run.
TEST(BlendKernels, PaintRunsMatchTheTexelFormAtEveryLevel)
{
    ByteSource src;
    for (const auto& [name, kernels] : runnableLevels()) {
        for (int channels : {1, 3}) {
            for (int texels = 0; texels <= 70; ++texels) {
                const auto n = static_cast<std::size_t>(texels);
                std::vector<std::uint8_t> value = src.bytes(static_cast<std::size_t>(channels) * n + 2 * kGuard);
                std::vector<std::uint8_t> alpha = src.bytes(n + 2 * kGuard);
                const std::vector<std::uint8_t> mask = src.bytes(n);
                const int strengthFactor = texels % 3 == 0 ? 256 : src.pick(1, 256);
                const std::uint8_t target[3] = {src.byte(), src.byte(), src.byte()};
                std::vector<std::uint8_t> expectValue = value, expectAlpha = alpha;
                for (int i = 0; i < texels; ++i) {
                    std::uint8_t* v = expectValue.data() + kGuard + channels * i;
                    std::uint8_t* a = expectAlpha.data() + kGuard + i;
                    if (channels == 3)
                        paintTexel<3>(v, a, mask[static_cast<std::size_t>(i)], strengthFactor, target);
                    else
                        paintTexel<1>(v, a, mask[static_cast<std::size_t>(i)], strengthFactor, target);
                }
                if (channels == 3)
                    kernels->paintColour(value.data() + kGuard, alpha.data() + kGuard, mask.data(), texels,
                                         strengthFactor, target);
                else
                    kernels->paintGrey(value.data() + kGuard, alpha.data() + kGuard, mask.data(), texels,
                                       strengthFactor, target[0]);
                ASSERT_EQ(value, expectValue) << name << ", " << channels << " channels, " << texels << " texels";
                ASSERT_EQ(alpha, expectAlpha) << name << ", " << channels << " channels, " << texels << " texels";
            }
        }
    }
}

// The undo record's interleaving: alpha, blue, green, red per texel, nothing beyond.
TEST(BlendKernels, GatherInterleavesAlphaAndColourAtEveryLevel)
{
    ByteSource src;
    for (const auto& [name, kernels] : runnableLevels()) {
        for (int texels = 0; texels <= 40; ++texels) {
            const auto n = static_cast<std::size_t>(texels);
            const std::vector<std::uint8_t> colour = src.bytes(3 * n);
            const std::vector<std::uint8_t> alpha = src.bytes(n);
            std::vector<std::uint8_t> expected(4 * n + 2 * kGuard, 77);
            for (std::size_t i = 0; i < n; ++i) {
                expected[kGuard + 4 * i] = alpha[i];
                for (std::size_t c = 0; c < 3; ++c)
                    expected[kGuard + 4 * i + 1 + c] = colour[3 * i + c];
            }
            std::vector<std::uint8_t> out(4 * n + 2 * kGuard, 77);
            kernels->gatherColour(out.data() + kGuard, colour.data(), alpha.data(), texels);
            ASSERT_EQ(out, expected) << name << ", " << texels << " texels";
        }
    }
}

} // namespace
} // namespace daub

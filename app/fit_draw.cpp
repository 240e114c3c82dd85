/*
 * Draws one 24-bit bitmap into another as Scale, Tile or Decal. Scale copies rows directly when
 * the sizes match. Otherwise it resamples in two passes using the per-axis weight tables from
 * axisContributions. The horizontal pass fills a fixed-point buffer with one row per source row,
 * and the vertical pass reads that buffer back. The call does nothing unless both bitmaps exist
 * and are 24-bit.
 */
#include "app/fit_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace daub {

namespace {

// Contributions of source pixels to one destination pixel along one axis, with
// weights in 1/65536 that sum to exactly 65536.
struct Contribution {
    int first = 0;
    std::vector<int> weights;
};

// Shrinking from 4 to 2 gives scale 2. Pixel 0 then covers source 0 to 2 with weights 1 and 1, so
// each is 32768. Enlarging from 2 to 4 gives scale 0.5. Pixel 1 has centre 0.25, so its weights
// are 0.75 and 0.25, giving 49152 and 16384. Pixel 0's centre is -0.25, which clamps onto source 0
// alone with weight 1.
std::vector<Contribution> axisContributions(int sourceSize, int destSize)
{
    std::vector<Contribution> out(static_cast<std::size_t>(destSize));
    const double scale = static_cast<double>(sourceSize) / destSize;
    for (int d = 0; d < destSize; ++d) {
        Contribution& c = out[static_cast<std::size_t>(d)];
        std::vector<double> w;
        if (scale > 1.0) {
            // Shrinking: average the source span this pixel covers.
            const double start = d * scale;
            const double end = start + scale;
            c.first = static_cast<int>(std::floor(start));
            const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(end)) - 1);
            for (int s = c.first; s <= last; ++s)
                w.push_back(std::min<double>(end, s + 1) - std::max<double>(start, s));
        } else {
            // Enlarging: interpolate between the two nearest source centres.
            const double centre = (d + 0.5) * scale - 0.5;
            const int left = static_cast<int>(std::floor(centre));
            const double frac = centre - left;
            c.first = std::clamp(left, 0, sourceSize - 1);
            const int right = std::clamp(left + 1, 0, sourceSize - 1);
            if (right == c.first) {
                w.push_back(1.0);
            } else {
                w.push_back(1.0 - frac);
                w.push_back(frac);
            }
        }
        double total = 0;
        for (double x : w)
            total += x;
        int sum = 0;
        for (double x : w) {
            const int fixed = static_cast<int>(x / total * 65536.0);
            c.weights.push_back(fixed);
            sum += fixed;
        }
        // The rounding remainder goes to the last weight, so the weights always sum to exactly
        // 65536.
        c.weights.back() += 65536 - sum;
    }
    return out;
}

void drawScaled(const CDIB& src, CDIB& dest)
{
    const int sw = src.width(), sh = src.height(), dw = dest.width(), dh = dest.height();
    const auto cols = axisContributions(sw, dw);
    const auto rows = axisContributions(sh, dh);
    // Horizontal pass into a row-major buffer of 16.16-weighted sums per source row.
    std::vector<std::uint32_t> tmp(static_cast<std::size_t>(dw) * 3 * static_cast<std::size_t>(sh));
    for (int y = 0; y < sh; ++y) {
        const std::uint8_t* s = src.row(y);
        std::uint32_t* t = tmp.data() + static_cast<std::size_t>(y) * dw * 3;
        for (int x = 0; x < dw; ++x) {
            const Contribution& c = cols[static_cast<std::size_t>(x)];
            std::uint64_t acc[3] = {0, 0, 0};
            for (std::size_t k = 0; k < c.weights.size(); ++k) {
                const std::uint8_t* p = s + static_cast<std::size_t>(c.first + static_cast<int>(k)) * 3;
                for (int ch = 0; ch < 3; ++ch)
                    acc[ch] += static_cast<std::uint64_t>(p[ch]) * static_cast<std::uint32_t>(c.weights[k]);
            }
            for (int ch = 0; ch < 3; ++ch)
                t[x * 3 + ch] = static_cast<std::uint32_t>(acc[ch] >> 8); // 8.8 fixed
        }
    }
    for (int y = 0; y < dh; ++y) {
        const Contribution& c = rows[static_cast<std::size_t>(y)];
        std::uint8_t* d = dest.row(y);
        for (int x = 0; x < dw * 3; ++x) {
            std::uint64_t acc = 0;
            for (std::size_t k = 0; k < c.weights.size(); ++k)
                acc += static_cast<std::uint64_t>(tmp[static_cast<std::size_t>(c.first + static_cast<int>(k)) * dw * 3 + x]) *
                       static_cast<std::uint32_t>(c.weights[k]);
            // 8.8 x 16.16 = 8.24; round to the nearest level.
            d[x] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, (acc + (1u << 23)) >> 24));
        }
    }
}

} // namespace

void drawFitted(const CDIB& source, CDIB& dest, FitMode mode)
{
    if (!source.created() || !dest.created() || source.bitsPerPixel() != 24 || dest.bitsPerPixel() != 24)
        return;
    const int sw = source.width(), sh = source.height(), dw = dest.width(), dh = dest.height();
    switch (mode) {
    case FitMode::Scale:
        // When the sizes match, rows are copied unchanged, with no resampling.
        if (sw == dw && sh == dh) {
            for (int y = 0; y < dh; ++y)
                std::copy_n(source.row(y), static_cast<std::size_t>(dw) * 3, dest.row(y));
        } else {
            drawScaled(source, dest);
        }
        return;
    case FitMode::Tile:
        for (int y = 0; y < dh; ++y) {
            // Source rows and columns repeat by modulo, so the tiling starts at the source's
            // top-left corner.
            const std::uint8_t* s = source.row(y % sh);
            std::uint8_t* d = dest.row(y);
            for (int x = 0; x < dw; ++x)
                std::copy_n(s + static_cast<std::size_t>(x % sw) * 3, 3, d + static_cast<std::size_t>(x) * 3);
        }
        return;
    case FitMode::Decal: {
        // A source larger than dest gives a negative offset and is cropped around its centre. For
        // example, a 300-wide source in 200 gives left -50, so copying starts at source column 50.
        const int left = (dw - sw) / 2, top = (dh - sh) / 2;
        for (int y = std::max(0, top); y < std::min(dh, top + sh); ++y) {
            const int x0 = std::max(0, left), x1 = std::min(dw, left + sw);
            // With no horizontal overlap, no row can contribute, so the loop stops.
            if (x1 <= x0)
                break;
            std::copy_n(source.row(y - top) + static_cast<std::size_t>(x0 - left) * 3,
                        static_cast<std::size_t>(x1 - x0) * 3, dest.row(y) + static_cast<std::size_t>(x0) * 3);
        }
        return;
    }
    }
}

} // namespace daub

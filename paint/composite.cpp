/*
 * Rebuilds each map type's renderer layer (layer 0) over a texel rectangle. wrapRange first splits
 * the rectangle's rows and columns into at most two in-map runs each, and every later step walks
 * the same run pairs. For each map type in the requested set, compositeStack lays the fitting
 * layers above layer 0 over kCompositeStart, bottom to top. When renderLayerOnObject is set and
 * the shown layer fits, showLayer replaces that output instead. Open viewers are then told of each
 * run pair. compositeStackInto runs the same blend over the whole map into a caller's image.
 */
#include "paint/composite.h"

#include "paint/blend_kernels.h"

#include <algorithm>

namespace daub {

namespace {

// A run of texels inside the map, after wrapping.
struct Span {
    int start = 0;
    int length = 0;
};

// Splits a possibly out-of-map range (both ends included) into at most two runs
// inside 0..size-1. A range as wide as the map or wider is the whole map once:
// compositing a texel twice gives the same bytes, so there is no need to repeat it.
int wrapRange(int first, int last, int size, Span (&out)[2])
{
    // An empty map or an inverted range gives no runs, so composite returns without touching any
    // layer.
    if (size <= 0 || last < first)
        return 0;
    // Computed in 64 bits because last - first + 1 can overflow int for extreme coordinates.
    const long long length = static_cast<long long>(last) - first + 1;
    if (length >= size) {
        out[0] = {0, size};
        return 1;
    }
    // Example: first -3, last 2, size 10. -3 % 10 is -3, so start becomes 7 and len is 6. Since 7
    // + 6 > 10, the runs are {7, 3} and {0, 3}, covering texels 7..9 and 0..2.
    int start = first % size;
    if (start < 0)
        start += size;
    const int len = static_cast<int>(length);
    if (start + len <= size) {
        out[0] = {start, len};
        return 1;
    }
    out[0] = {start, size - start};
    out[1] = {0, start + len - size};
    return 2;
}

// The depth imageFitsMap requires of a renderer layer or target of this type.
int bitsFor(MapType type) { return layerChannels(type) * 8; }

// The paintable layers of a stack that can be read safely, bottom to top.
struct LayerPlanes {
    const CDIB* image;
    const CDIB* alpha;
};

int usableLayers(const Material& m, MapType type, std::array<LayerPlanes, kMaxLayers>& out)
{
    const LayerStack& stack = m.stack(type);
    const int count = std::clamp<int>(stack.layerCount, 0, kMaxLayers);
    int n = 0;
    // Starts at 1 because layer 0 is the output and is never read as an input. Layers failing
    // layerFits are dropped, so out[0..n) holds only layers whose rows can be indexed by map
    // coordinates.
    for (int k = 1; k < count; ++k) {
        if (layerFits(m, type, k))
            out[n++] = {stack.images[k].get(), stack.alphas[k].get()};
    }
    return n;
}

CDIB* rendererLayer(Material& m, MapType type)
{
    LayerStack& stack = m.stack(type);
    if (stack.layerCount < 1)
        return nullptr;
    CDIB* image = stack.images[0].get();
    // Null when layer 0's size or depth does not match the map, so callers skip that type rather
    // than write outside the image.
    return imageFitsMap(image, m, bitsFor(type)) ? image : nullptr;
}

template <int Channels>
void compositeStack(const Material& m, MapType type, CDIB& target, const Span* rows, int rowRuns,
                    const Span* cols, int colRuns)
{
    std::array<LayerPlanes, kMaxLayers> layers{};
    const int n = usableLayers(m, type, layers);
    const std::uint8_t start = kCompositeStart[index(type)];
    std::array<LayerRow, kMaxLayers> runLayers;
    for (int ry = 0; ry < rowRuns; ++ry) {
        for (int y = rows[ry].start; y < rows[ry].start + rows[ry].length; ++y) {
            for (int rx = 0; rx < colRuns; ++rx) {
                const int x = cols[rx].start;
                // Points each layer at the run's first texel. The image offset is scaled by
                // Channels; the alpha plane has one byte a texel.
                for (int k = 0; k < n; ++k)
                    runLayers[k] = {layers[k].image->row(y) + static_cast<std::ptrdiff_t>(x) * Channels,
                                    layers[k].alpha->row(y) + x};
                std::uint8_t* dst = target.row(y) + static_cast<std::ptrdiff_t>(x) * Channels;
                if constexpr (Channels == 3)
                    compositeColourRun(dst, start, runLayers.data(), n, cols[rx].length);
                else
                    compositeGreyRun(dst, start, runLayers.data(), n, cols[rx].length);
            }
        }
    }
}

// The shown-layer view: the chosen layer's value weighted by its alpha in the Colour
// renderer layer (a grey layer in all three channels), every other map type 0.
template <int SourceChannels>
void showLayerRun(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* alpha, int count)
{
    for (int i = 0; i < count; ++i) {
        // Adding 1 makes alpha 255 keep the value and alpha 0 clear it. For value 200: 200 x 256
        // >> 8 = 200, and 200 x 1 >> 8 = 0.
        const int w = alpha[i] + 1;
        for (int c = 0; c < 3; ++c)
            dst[c] = static_cast<std::uint8_t>((src[SourceChannels == 3 ? c : 0] * w) >> 8);
        dst += 3;
        src += SourceChannels;
    }
}

bool shownLayerPlanes(const Material& m, LayerPlanes& out)
{
    const LayerRef ref = m.shownLayer;
    // Rejects an out-of-range type before it is used to pick a stack.
    if (static_cast<int>(ref.type) >= kMapTypeCount)
        return false;
    if (!layerFits(m, ref.type, ref.layer))
        return false;
    const LayerStack& stack = m.stack(ref.type);
    out = {stack.images[ref.layer].get(), stack.alphas[ref.layer].get()};
    return true;
}

void showLayer(Material& m, const LayerPlanes& shown, const Span* rows, int rowRuns, const Span* cols, int colRuns)
{
    // The shown layer's depth decides whether 3 bytes or 1 byte a texel is read. Its alpha plane
    // fits the map because layerFits passed.
    const bool colourSource = shown.image->bitsPerPixel() == 24;
    for (int t = 0; t < kMapTypeCount; ++t) {
        const auto type = static_cast<MapType>(t);
        CDIB* target = rendererLayer(m, type);
        if (!target)
            continue;
        for (int ry = 0; ry < rowRuns; ++ry) {
            for (int y = rows[ry].start; y < rows[ry].start + rows[ry].length; ++y) {
                for (int rx = 0; rx < colRuns; ++rx) {
                    const int x = cols[rx].start;
                    const int count = cols[rx].length;
                    // The grey renderer layers hold one byte a texel, so count bytes cover the
                    // run.
                    if (type != MapType::Colour) {
                        std::fill_n(target->row(y) + x, count, std::uint8_t{0});
                        continue;
                    }
                    std::uint8_t* dst = target->row(y) + static_cast<std::ptrdiff_t>(x) * 3;
                    const std::uint8_t* alpha = shown.alpha->row(y) + x;
                    if (colourSource)
                        showLayerRun<3>(dst, shown.image->row(y) + static_cast<std::ptrdiff_t>(x) * 3, alpha, count);
                    else
                        showLayerRun<1>(dst, shown.image->row(y) + x, alpha, count);
                }
            }
        }
    }
}

void refreshViewers(Material& m, const Span* rows, int rowRuns, const Span* cols, int colRuns)
{
    for (auto& stack : m.stacks) {
        const int count = std::clamp<int>(stack.layerCount, 0, kMaxLayers);
        for (int k = 0; k < count; ++k) {
            // Each open viewer gets one call per row-run and column-run pair, up to four, with
            // both ends included.
            LayerViewer* viewer = stack.viewers[k];
            if (!viewer)
                continue;
            for (int ry = 0; ry < rowRuns; ++ry)
                for (int rx = 0; rx < colRuns; ++rx)
                    viewer->layerChanged(cols[rx].start, cols[rx].start + cols[rx].length - 1, rows[ry].start,
                                         rows[ry].start + rows[ry].length - 1);
        }
    }
}

} // namespace

void TexelRect::unite(const TexelRect& other)
{
    // The default rectangle is empty (x1 < x0), so uniting into a fresh one copies the other.
    if (other.empty())
        return;
    if (empty()) {
        *this = other;
        return;
    }
    x0 = std::min(x0, other.x0);
    x1 = std::max(x1, other.x1);
    y0 = std::min(y0, other.y0);
    y1 = std::max(y1, other.y1);
}

void composite(Material& m, const TexelRect& rect, bool refreshViews, MapTypeSet types)
{
    Span rows[2];
    Span cols[2];
    const int rowRuns = wrapRange(rect.y0, rect.y1, m.mapHeight, rows);
    const int colRuns = wrapRange(rect.x0, rect.x1, m.mapWidth, cols);
    if (rowRuns == 0 || colRuns == 0)
        return;

    LayerPlanes shown{};
    // This branch ignores types: every map type with a fitting renderer layer is rewritten.
    if (m.renderLayerOnObject && shownLayerPlanes(m, shown)) {
        showLayer(m, shown, rows, rowRuns, cols, colRuns);
    } else {
        for (int t = 0; t < kMapTypeCount; ++t) {
            const auto type = static_cast<MapType>(t);
            CDIB* target = rendererLayer(m, type);
            // Types outside the set keep their previous composite.
            if (!target || !types.contains(type))
                continue;
            if (type == MapType::Colour)
                compositeStack<3>(m, type, *target, rows, rowRuns, cols, colRuns);
            else
                compositeStack<1>(m, type, *target, rows, rowRuns, cols, colRuns);
        }
    }
    if (refreshViews)
        refreshViewers(m, rows, rowRuns, cols, colRuns);
}

void compositeWholeMap(Material& m, bool refreshViews)
{
    // A map of zero width or height gives an inverted rectangle, which wrapRange turns into no
    // runs.
    composite(m, TexelRect{0, m.mapWidth - 1, 0, m.mapHeight - 1}, refreshViews);
}

bool compositeStackInto(const Material& m, MapType type, CDIB& target)
{
    // Checks the caller's target instead of layer 0, and never applies the shown-layer view.
    if (!imageFitsMap(&target, m, bitsFor(type)))
        return false;
    const Span rows[1] = {{0, m.mapHeight}};
    const Span cols[1] = {{0, m.mapWidth}};
    if (type == MapType::Colour)
        compositeStack<3>(m, type, target, rows, 1, cols, 1);
    else
        compositeStack<1>(m, type, target, rows, 1, cols, 1);
    return true;
}

} // namespace daub

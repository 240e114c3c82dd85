#include "paint/paint_preview.h"

#include "paint/effects.h"

#include "model/scene.h"
#include "paint/composite.h"
#include "paint/dab_input.h"
#include "paint/dab_random.h"
#include "paint/head_mask.h"
#include "paint/stroke.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace daub {

namespace {

constexpr int kRendererLayer = 0;
constexpr int kBaseLayer = 1;
constexpr int kPaintedLayer = 2;
constexpr int kPreviewMaterial = 1;

// Checks of two light greys: neutral under any colour, yet showing what an effect
// that reads or clears the paint beneath does.
constexpr int kCheckSide = 8;
constexpr std::uint8_t kCheckLight = 208;
constexpr std::uint8_t kCheckDark = 176;
// What the base of the grey map types holds: flat bump, the others off.
constexpr std::uint8_t kGreyBase[kMapTypeCount] = {0, 128, 0, 0, 0};

// One stroke sample every this many texels: dense enough that natural spacing
// gives a continuous line, as a quick mouse drag does.
constexpr int kSampleStep = 2;
constexpr float kTwoPi = 6.2831853f;

std::unique_ptr<CDIB> newLayerImage(MapType type, int width, int height)
{
    auto image = std::make_unique<CDIB>();
    if (type == MapType::Colour)
        image->createColour(width, height);
    else
        image->createGrey(width, height);
    return image;
}

void fillChecks(CDIB& image)
{
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* row = image.row(y);
        for (int x = 0; x < image.width(); ++x) {
            const std::uint8_t grey = ((x / kCheckSide + y / kCheckSide) % 2) ? kCheckDark : kCheckLight;
            std::fill_n(row + static_cast<std::size_t>(x) * 3, 3, grey);
        }
    }
}

// Renderer layer, an opaque base and a transparent layer above it in every stack,
// the top one current.
bool setUpCanvas(Material& m, int width, int height)
{
    m.setName("Preview");
    m.mapWidth = width;
    m.mapHeight = height;
    m.textured = 1;
    for (const MapTypeInfo& info : kMapTypes) {
        LayerStack& stack = m.stack(info.type);
        for (int k = kRendererLayer; k <= kPaintedLayer; ++k) {
            stack.images[k] = newLayerImage(info.type, width, height);
            if (!stack.images[k]->created())
                return false;
            if (k == kBaseLayer && info.type == MapType::Colour)
                fillChecks(*stack.images[k]);
            else
                stack.images[k]->fill(k == kBaseLayer ? kGreyBase[index(info.type)] : 0);
            if (k > kRendererLayer) {
                stack.alphas[k] = std::make_unique<CDIB>();
                if (!stack.alphas[k]->createGrey(width, height))
                    return false;
                stack.alphas[k]->fill(k == kBaseLayer ? 255 : 0);
            }
        }
        stack.layerCount = kPaintedLayer + 1;
        m.currentLayer[index(info.type)] = kPaintedLayer;
    }
    compositeWholeMap(m, false);
    return true;
}

// The map type the swatch shows: Colour when painted, else the first grey one the
// paint touches, in painting order.
MapType shownMapType(const Paint& paint)
{
    for (const MapType type : {MapType::Colour, MapType::SelfIllum, MapType::Bump, MapType::Shininess, MapType::Opacity})
        if (paint.touches(type))
            return type;
    return MapType::Colour;
}

void copyAsColour(const CDIB& source, CDIB& target)
{
    const bool grey = source.bitsPerPixel() == 8;
    for (int y = 0; y < target.height(); ++y) {
        const std::uint8_t* from = source.row(y);
        std::uint8_t* to = target.row(y);
        if (!grey) {
            std::copy_n(from, static_cast<std::size_t>(target.width()) * 3, to);
            continue;
        }
        for (int x = 0; x < target.width(); ++x)
            std::fill_n(to + static_cast<std::size_t>(x) * 3, 3, from[x]);
    }
}

} // namespace

CDIB renderPaintPreview(const Paint& paint, const Brush& brush, const PaintValues& values, int scale, int width,
                        int height)
{
    width = std::clamp(width, kPaintPreviewMinSide, kPaintPreviewMaxSide);
    height = std::clamp(height, kPaintPreviewMinSide, kPaintPreviewMaxSide);
    CDIB out;
    out.createColour(width, height);
    Material m;
    if (!out.created() || !setUpCanvas(m, width, height))
        return out;

    const HeadMask mask(brush, scale);
    const StrokeSettings settings = StrokeSettings::of(brush, scale, paint.isBitmapPaint());
    Stroke stroke;
    DabBatch batch;
    DabRandom random;
    // The swatch paints with the paint's own effect; a refusal (a bitmap paint whose
    // images are not loaded) simply leaves the canvas as it was.
    EffectContext context;
    context.paint = &paint;
    context.background = values.background;
    context.noiseSeed = values.noiseSeed;
    context.bitmapPaintScale = values.bitmapPaintScale;
    EffectState state;
    const TabletSample noTablet;
    // One wave across the middle two thirds of the height, from one side to the other.
    const int margin = std::min(width / 6, mask.radius());
    const float amplitude = static_cast<float>(height) / 6.0f;
    const auto pointAt = [&](int x) {
        const float phase = kTwoPi * static_cast<float>(x - margin) / static_cast<float>(std::max(1, width - 2 * margin));
        const auto y = static_cast<std::int64_t>(static_cast<float>(height) / 2.0f + amplitude * std::sin(phase));
        return SurfacePoint{fractionOfTexel(x, width), fractionOfTexel(y, height), kPreviewMaterial, width, height};
    };
    for (int x = margin; x <= width - margin; x += kSampleStep) {
        batch.clear();
        if (x == margin)
            stroke.begin(settings, pointAt(x), noTablet, batch);
        else
            stroke.moveTo(pointAt(x), noTablet, batch);
        for (const Dab& dab : batch.dabs) {
            DabInput input = dabInputFor(paint, values, values.foreground, mask, brush.dabCount);
            input.dabIndex = dab.index;
            input.u = dab.u;
            input.v = dab.v;
            input.refreshLayerViews = false;
            dispatchDab(m, 1, input, context, state, random);
        }
    }
    stroke.end();

    copyAsColour(*m.stack(shownMapType(paint)).images[kRendererLayer], out);
    return out;
}

} // namespace daub

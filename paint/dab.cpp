#include "paint/dab.h"

#include "paint/blend_kernels.h"
#include "paint/dab_engine.h"

#include <algorithm>
#include <type_traits>

namespace daub {

namespace {

// The largest head any brush scale builds is 121 texels; anything far past that is a
// corrupt brush, and refusing it keeps the footprint arithmetic small.
constexpr int kMaxDabRadius = 1024;
constexpr int kMaxPaintValue = 255;

// 1 / 65536 as the single-precision constant the texture coordinates were made with.
constexpr float kTexFraction = 1.5258789e-5f;

// The grey map types in the order their targets are computed (and their random
// draws made): Self Illumination, Bump, Shininess, Opacity.
constexpr std::array<MapType, kMapTypeCount - 1> kGreyPaintOrder = {MapType::SelfIllum, MapType::Bump,
                                                                    MapType::Shininess, MapType::Opacity};

// The current layer of a map type when it can be painted (it exists and its image and
// alpha match the map), else 0.
int paintableLayer(const Material& m, MapType type)
{
    const int k = m.currentLayer[index(type)];
    return layerFits(m, type, k) ? k : 0;
}

bool currentPlane(Material& m, MapType type, dab_detail::Plane& out)
{
    const int k = paintableLayer(m, type);
    if (k == 0)
        return false;
    CDIB& image = *m.stack(type).images[k];
    CDIB& alpha = *m.stack(type).alphas[k];
    out = {type, image.bits(), image.stride(), alpha.bits(), alpha.stride()};
    return true;
}

// A plane's layer number and the layer beneath it, for the effects that read it.
void findAround(const Material& m, MapType type, dab_detail::DabSetup::Around& out)
{
    const int k = paintableLayer(m, type);
    out.layer = k;
    out.hasBeneath = layerFits(m, type, k - 1);
    if (out.hasBeneath) {
        const LayerStack& stack = m.stack(type);
        const CDIB& below = *stack.images[k - 1];
        const CDIB& belowAlpha = *stack.alphas[k - 1];
        out.beneath = {below.bits(), below.stride(), belowAlpha.bits(), belowAlpha.stride()};
    }
}

std::int32_t toFraction(int texel, int size)
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(texel) << kTexFixedShift) / size);
}

// The default effect: every texel moves toward the paint value, varied per texel and
// map type by the dirtiness.
class DefaultEffect {
public:
    DefaultEffect(const DabInput& dab, DabRandom& random)
        : m_random(random), m_dirtiness(std::clamp(dab.dirtiness, 0, kMaxPaintValue)), m_targets(dab.targets)
    {
    }

    void colour(const dab_detail::Site& site, const dab_detail::EffectPlane&, std::uint8_t* c, std::uint8_t& a)
    {
        std::uint8_t t[3] = {m_targets.blue, m_targets.green, m_targets.red};
        if (m_dirtiness > 0)
            dab_detail::varyTarget(m_random, m_dirtiness, t, 3);
        dab_detail::paintColour(c, a, t, site.w);
    }

    void grey(const dab_detail::Site& site, const dab_detail::EffectPlane& plane, std::uint8_t& c, std::uint8_t& a)
    {
        std::uint8_t t = dab_detail::greyTarget(m_targets, plane.type);
        if (m_dirtiness > 0)
            dab_detail::varyTarget(m_random, m_dirtiness, &t, 1);
        dab_detail::paintGrey(c, a, t, site.w);
    }

private:
    DabRandom& m_random;
    int m_dirtiness;
    DabTargets m_targets;
};

} // namespace

TexelPoint dabCentre(const Material& m, std::uint16_t u, std::uint16_t v)
{
    const float fx = static_cast<float>(u) * kTexFraction * static_cast<float>(m.mapWidth);
    const float fy = static_cast<float>(v) * kTexFraction * static_cast<float>(m.mapHeight);
    return {static_cast<int>(fx), static_cast<int>(fy)};
}

UndoHeader dabUndoHeader(const Material& material, int materialIndex, const DabInput& dab)
{
    UndoHeader h;
    const TexelPoint centre = dabCentre(material, dab.u, dab.v);
    h.materialIndex = materialIndex;
    h.blockWidth = h.blockHeight = 2 * dab.radius + 1;
    h.centreX = centre.x;
    h.centreY = centre.y;
    for (int t = 0; t < kMapTypeCount; ++t) {
        const auto type = static_cast<MapType>(t);
        h.layers[t] = material.currentLayer[t];
        if (dab.paintsMap[t] && material.currentLayer[t] > 0)
            h.flags |= undoSavedFlag(type);
    }
    if (dab.dabIndex == 1)
        h.flags |= kUndoFirstDab;
    return h;
}

bool recordDab(UndoBuffer& undo, const Material& material, int materialIndex, const DabInput& dab)
{
    if (dab.brushDabCount >= 1 && dab.dabIndex > dab.brushDabCount)
        return false;
    if (dab.radius < 0 || dab.radius > kMaxDabRadius)
        return false;
    return undo.record(material, dabUndoHeader(material, materialIndex, dab));
}

namespace dab_detail {

bool prepareDab(Material& m, const DabInput& dab, DabSetup& s)
{
    if (dab.brushDabCount >= 1 && dab.dabIndex > dab.brushDabCount)
        return false;
    if (m.mapWidth <= 0 || m.mapHeight <= 0 || dab.radius < 0 || dab.radius > kMaxDabRadius)
        return false;
    const int d = 2 * dab.radius + 1;
    const std::size_t stride = dab.maskStride == 0 ? static_cast<std::size_t>(d) : dab.maskStride;
    if (stride < static_cast<std::size_t>(d) || dab.mask.size() < stride * (d - 1) + d)
        return false;

    if (dab.paintsMap[index(MapType::Colour)])
        s.hasColour = currentPlane(m, MapType::Colour, s.colour);
    for (MapType type : kGreyPaintOrder) {
        if (dab.paintsMap[index(type)] && currentPlane(m, type, s.grey[s.greyCount]))
            ++s.greyCount;
    }
    if (!s.hasColour && s.greyCount == 0)
        return false;

    if (dab.areaMode == AreaMode::Wash || dab.areaMode == AreaMode::Highlight) {
        if (const int k = paintableLayer(m, MapType::Bump); k != 0) {
            s.washBump = m.stack(MapType::Bump).images[k].get();
            s.areaMode = dab.areaMode;
            s.level = dab.level;
        }
    }

    const TexelPoint centre = dabCentre(m, dab.u, dab.v);
    s.cx = centre.x;
    s.cy = centre.y;
    s.width = m.mapWidth;
    s.height = m.mapHeight;
    s.radius = dab.radius;
    s.mask = dab.mask.data();
    s.maskStride = stride;
    s.strengthFactor = std::clamp(dab.strength, 0, kMaxPaintValue) + 1;
    return true;
}

bool prepareEffectDab(Material& m, const DabInput& dab, DabSetup& s)
{
    if (!prepareDab(m, dab, s))
        return false;
    if (s.hasColour)
        findAround(m, MapType::Colour, s.around[0]);
    for (int g = 0; g < s.greyCount; ++g)
        findAround(m, s.grey[g].type, s.around[1 + g]);
    return true;
}

DabResult finishDab(Material& m, const DabInput& dab, const DabSetup& setup, const TexelRect& dirty)
{
    DabResult result;
    result.painted = true;
    result.texels = dirty;
    result.ua = toFraction(dirty.x0, m.mapWidth);
    result.ub = toFraction(dirty.x1 + 1, m.mapWidth);
    result.va = toFraction(dirty.y0, m.mapHeight);
    result.vb = toFraction(dirty.y1 + 1, m.mapHeight);
    MapTypeSet painted = MapTypeSet::none();
    if (setup.hasColour)
        painted.add(MapType::Colour);
    for (int g = 0; g < setup.greyCount; ++g)
        painted.add(setup.grey[g].type);
    composite(m, dirty, dab.refreshLayerViews, painted);
    return result;
}

} // namespace dab_detail

namespace {

// The default dab's common case: no dirt and no area mode, so every texel of a map
// type moves toward one value and the map types do not depend on each other. Each
// is painted on its own, row by row, with the run of unclamped texels in the middle
// of a row done in vector form; the clamped texels at the map's edges, which take
// repeated hits, are painted one by one in the same order as the general loop.
DabResult applyConstantDab(Material& material, const DabInput& dab)
{
    using namespace dab_detail;
    DabSetup s;
    if (!prepareDab(material, dab, s))
        return {};
    const DabTargets& t = dab.targets;
    const std::uint8_t colourTarget[3] = {t.blue, t.green, t.red};
    std::array<std::uint8_t, kMapTypeCount> greyTarget{};
    greyTarget[index(MapType::Bump)] = t.bump;
    greyTarget[index(MapType::Opacity)] = t.opacity;
    greyTarget[index(MapType::SelfIllum)] = t.selfIllum;
    greyTarget[index(MapType::Shininess)] = t.shininess;

    const int r = s.radius;
    const int cx = s.cx, cy = s.cy, lastX = s.width - 1, lastY = s.height - 1;
    const int strength = s.strengthFactor;
    int minX = cx, maxX = cx, minY = cy, maxY = cy;
    for (int dy = -r; dy <= r; ++dy) {
        const std::uint8_t* maskRow = s.mask + static_cast<std::size_t>(r - dy) * s.maskStride + r;
        int first = 0;
        int last = 0;
        if (!maskRowSpan(maskRow, r, first, last))
            continue;
        const int y = std::clamp(cy + dy, 0, lastY);
        growDirtyRect(minX, maxX, minY, maxY, cx + first, cx + last, lastX, y);
        // Offsets before innerFirst land on column 0, after innerLast on the last column.
        const int innerFirst = std::max(first, -cx);
        const int innerLast = std::min(last, lastX - cx);
        auto paintRow = [&](auto channels, std::uint8_t* values, std::uint8_t* alphas, const std::uint8_t* target) {
            constexpr int kChannels = decltype(channels)::value;
            for (int dx = first; dx <= last && dx < innerFirst; ++dx)
                paintTexel<kChannels>(values, alphas, maskRow[dx], strength, target);
            if (innerFirst <= innerLast) {
                const int x0 = cx + innerFirst;
                if constexpr (kChannels == 3) {
                    paintColourRun(values + static_cast<std::ptrdiff_t>(x0) * 3, alphas + x0, maskRow + innerFirst,
                                   innerLast - innerFirst + 1, strength, target);
                } else {
                    paintGreyRun(values + x0, alphas + x0, maskRow + innerFirst, innerLast - innerFirst + 1, strength,
                                 *target);
                }
            }
            for (int dx = std::max(first, innerLast + 1); dx <= last; ++dx)
                paintTexel<kChannels>(values + static_cast<std::ptrdiff_t>(lastX) * kChannels, alphas + lastX,
                                      maskRow[dx], strength, target);
        };
        if (s.hasColour)
            paintRow(std::integral_constant<int, 3>{}, s.colour.bits + y * s.colour.stride,
                     s.colour.alpha + y * s.colour.alphaStride, colourTarget);
        for (int g = 0; g < s.greyCount; ++g) {
            const Plane& p = s.grey[g];
            paintRow(std::integral_constant<int, 1>{}, p.bits + y * p.stride, p.alpha + y * p.alphaStride,
                     &greyTarget[index(p.type)]);
        }
    }
    return finishDab(material, dab, s, TexelRect{minX, maxX, minY, maxY});
}

} // namespace

DabResult applyDefaultDab(Material& material, const DabInput& dab, DabRandom& random)
{
    if (dab.dirtiness <= 0 && dab.areaMode != AreaMode::Wash && dab.areaMode != AreaMode::Highlight)
        return applyConstantDab(material, dab);
    DefaultEffect effect(dab, random);
    return dab_detail::runDab(material, dab, effect);
}

} // namespace daub

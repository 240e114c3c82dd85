#include "paint/stroke.h"

#include "model/texture_coords.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace daub {

namespace {

// 2^-16 as the single-precision constant the dab centre uses.
constexpr float kFractionToUnit = 1.5258789e-5f;
constexpr std::uint32_t kStrengthMask = 0xFF000000u;

bool paintable(const SurfacePoint& point) { return point.mapWidth > 0 && point.mapHeight > 0; }

std::uint16_t lowBits(std::int32_t value) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)); }

bool isGrid(std::int32_t mode)
{
    return mode == static_cast<std::int32_t>(SpacingMode::Auto) || mode == static_cast<std::int32_t>(SpacingMode::Manual);
}

// The smallest fraction inside the texel (or sub-texel position) x, as a ceiling of
// x x 65536 / size, wrapped into 16 bits.
std::uint16_t fractionOfPosition(double position, std::int32_t size)
{
    const double scaled = std::ceil(position * static_cast<double>(kWholeMap) / size);
    // Positions stay within a few map sides of the map; the wrap keeps the fraction.
    const double wrapped = std::fmod(scaled, static_cast<double>(kWholeMap));
    const auto value = static_cast<std::int64_t>(wrapped < 0 ? wrapped + kWholeMap : wrapped);
    return static_cast<std::uint16_t>(value);
}

} // namespace

int tabletPressure(double unitPressure)
{
    if (!(unitPressure > 0.0))
        return 0;
    if (unitPressure >= 1.0)
        return kFullPressure;
    return static_cast<int>(unitPressure * kFullPressure);
}

std::uint32_t pressureColourWord(std::uint32_t colourWord, int pressure)
{
    const auto p = static_cast<std::uint32_t>(std::clamp(pressure, 0, kFullPressure));
    // The strength byte moved to bits 17-24, times p: the top 7 bits of the product,
    // then a 0 bit, are the new strength, i.e. 2 x ((S x p / 256) mod 128).
    const std::uint32_t product = ((colourWord & kStrengthMask) >> 7) * p;
    return (product & 0xFE000000u) | (colourWord & ~kStrengthMask);
}

int texelOfFraction(std::uint16_t fraction, std::int32_t size)
{
    return static_cast<int>(static_cast<float>(fraction) * kFractionToUnit * static_cast<float>(size));
}

std::uint16_t fractionOfTexel(std::int64_t texel, std::int32_t size)
{
    if (size <= 0)
        return 0;
    const std::int64_t numerator = texel * kWholeMap;
    std::int64_t q = numerator / size;
    if (numerator % size != 0 && numerator > 0)
        ++q; // round up so that the fraction lies inside the texel, not before it
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(q));
}

StrokeSettings StrokeSettings::of(const Brush& brush, int brushScale, bool bitmapPaint)
{
    StrokeSettings s;
    s.spacingMode = brush.spacingMode;
    s.xSpacing = brush.xSpacing;
    s.ySpacing = brush.ySpacing;
    s.dabCount = brush.dabCount;
    s.brushScale = clampBrushScale(brushScale);
    s.bitmapPaint = bitmapPaint;
    return s;
}

void Stroke::start(const StrokeSettings& settings)
{
    m_settings = settings;
    m_settings.brushScale = clampBrushScale(settings.brushScale);
    m_active = true;
    m_dabIndex = 0;
    // Spacing fields below 1 count as 1.
    m_stepX = std::max<std::int64_t>(1, m_settings.xSpacing);
    m_stepY = std::max<std::int64_t>(1, m_settings.ySpacing);
    m_lastCell = {};
    m_lastMaterial = -1;
}

void Stroke::anchorAt(const SurfacePoint& point, std::int64_t tx, std::int64_t ty)
{
    m_anchorX = tx;
    m_anchorY = ty;
    m_lastMaterial = point.materialIndex;
}

void Stroke::begin(const StrokeSettings& settings, const std::optional<SurfacePoint>& point,
                   const TabletSample& tablet, DabBatch& out)
{
    // Kept even when the press misses, for the first move that hits the model.
    m_settings = settings;
    m_pressed = true;
    if (!point || !paintable(*point))
        return;
    start(settings);
    out.strokeBegan = true;
    const std::uint16_t u = lowBits(point->u);
    const std::uint16_t v = lowBits(point->v);
    // The material of the last dab is set here too: continuous mode only joins dabs
    // on the same material, and without it the first stroke could never join any.
    anchorAt(*point, texelOfFraction(u, point->mapWidth), texelOfFraction(v, point->mapHeight));
    issue(u, v, point->materialIndex, tablet, out);
}

void Stroke::moveTo(const std::optional<SurfacePoint>& point, const TabletSample& tablet, DabBatch& out)
{
    if (!m_pressed || !point || !paintable(*point))
        return;
    if (!m_active) {
        begin(m_settings, point, tablet, out);
        return;
    }
    const std::uint16_t u = lowBits(point->u);
    const std::uint16_t v = lowBits(point->v);
    const std::int64_t tx = texelOfFraction(u, point->mapWidth);
    const std::int64_t ty = texelOfFraction(v, point->mapHeight);

    if (isGrid(m_settings.spacingMode)) {
        gridStep(*point, tx, ty, tablet, out);
        return;
    }
    if (m_settings.spacingMode == static_cast<std::int32_t>(SpacingMode::Continuous)) {
        if (!m_settings.bitmapPaint && point->materialIndex == m_lastMaterial) {
            continuousStep(*point, tx, ty, tablet, out);
            return;
        }
        // On another material the anchor's texel means nothing: dab here and carry
        // on from here, rather than later joining back to where the stroke left.
        issue(u, v, point->materialIndex, tablet, out);
        anchorAt(*point, tx, ty);
        return;
    }
    issue(u, v, point->materialIndex, tablet, out);
}

void Stroke::gridStep(const SurfacePoint& point, std::int64_t tx, std::int64_t ty, const TabletSample& tablet,
                      DabBatch& out)
{
    // Cells are centred on the anchor; integer division truncates toward zero, so
    // the half step is added or taken away on the side the cursor is.
    auto cellOf = [](std::int64_t t, std::int64_t anchor, std::int64_t step) {
        return t >= anchor ? (t + step / 2 - anchor) / step : (t - step / 2 - anchor) / step;
    };
    const Cell cell{cellOf(tx, m_anchorX, m_stepX), cellOf(ty, m_anchorY, m_stepY)};
    if (cell == m_lastCell)
        return;
    m_lastCell = cell;
    issue(fractionOfTexel(m_anchorX + cell.x * m_stepX, point.mapWidth),
          fractionOfTexel(m_anchorY + cell.y * m_stepY, point.mapHeight), point.materialIndex, tablet, out);
}

void Stroke::continuousStep(const SurfacePoint& point, std::int64_t tx, std::int64_t ty, const TabletSample& tablet,
                            DabBatch& out)
{
    out.unitedRedraw = true;
    // Across the texture seam the short way round is the path.
    auto shortWay = [](std::int64_t delta, std::int64_t size) {
        if (std::llabs(delta) > size / 2)
            delta -= delta > 0 ? size : -size;
        return delta;
    };
    const std::int64_t dx = shortWay(tx - m_anchorX, point.mapWidth);
    const std::int64_t dy = shortWay(ty - m_anchorY, point.mapHeight);
    const float fdx = static_cast<float>(dx);
    const float fdy = static_cast<float>(dy);
    const float distance = std::sqrt(fdx * fdx + fdy * fdy);
    // Step along U: the x spacing (at least 1) times the brush scale.
    const float step = static_cast<float>(m_stepX) * static_cast<float>(m_settings.brushScale);
    const auto ax = static_cast<float>(m_anchorX);
    const auto ay = static_cast<float>(m_anchorY);
    for (float t = 0.0f; t < distance; t += step) {
        const float x = ax + fdx * t / distance;
        const float y = ay + fdy * t / distance;
        issue(fractionOfPosition(x, point.mapWidth), fractionOfPosition(y, point.mapHeight), point.materialIndex,
              tablet, out);
    }
    anchorAt(point, tx, ty);
}

void Stroke::issue(std::uint16_t u, std::uint16_t v, int materialIndex, const TabletSample& tablet, DabBatch& out)
{
    if (m_dabIndex < std::numeric_limits<std::int32_t>::max())
        ++m_dabIndex;
    // Past the brush's dab count the stroke goes on but paints nothing more.
    if (!dabWithinCount(m_settings.dabCount, m_dabIndex))
        return;
    Dab dab;
    dab.index = m_dabIndex;
    dab.u = u;
    dab.v = v;
    dab.materialIndex = materialIndex;
    dab.brushScale = m_settings.brushScale;
    if (tablet.active) {
        if (tablet.pressureSensitive)
            dab.pressure = std::clamp(tablet.pressure, 0, kFullPressure);
        dab.penEraser = tablet.cursor == kPenEraserCursor;
    }
    out.dabs.push_back(dab);
}

void Stroke::beginLine(const StrokeSettings& settings)
{
    start(settings);
    m_pressed = true;
}

void Stroke::paintLine(ScreenPoint from, ScreenPoint to, const PickFn& pick, const TabletSample& tablet,
                       DabBatch& out)
{
    if (!m_active)
        beginLine(m_settings);
    const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
    const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
    const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    if (n == 0)
        return;
    // Every mode above natural (continuous too) spaces a segment's dabs on a grid.
    const bool grid = m_settings.spacingMode > 0 &&
                      m_settings.spacingMode <= static_cast<std::int32_t>(SpacingMode::Continuous);
    bool anchored = false;
    for (std::int64_t i = 0; i <= n; ++i) {
        const auto x = static_cast<int>(from.x + i * dx / n);
        const auto y = static_cast<int>(from.y + i * dy / n);
        const std::optional<SurfacePoint> point = pick(x, y);
        if (!point || !paintable(*point))
            continue;
        const std::uint16_t u = lowBits(point->u);
        const std::uint16_t v = lowBits(point->v);
        if (!grid) {
            issue(u, v, point->materialIndex, tablet, out);
            continue;
        }
        const std::int64_t tx = texelOfFraction(u, point->mapWidth);
        const std::int64_t ty = texelOfFraction(v, point->mapHeight);
        if (!anchored) {
            anchorAt(*point, tx, ty);
            m_lastCell = {};
            anchored = true;
        }
        gridStep(*point, tx, ty, tablet, out);
    }
}

} // namespace daub

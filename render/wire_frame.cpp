/*
 * Draws render level 0 into a 24-bit frame. Each face of each visible object is marked unpickable.
 * Every step-th face (set by scene.acceleration) that is turned to the viewer, or any such face
 * when two-sided drawing is forced, has the edges chosen by its flags drawn with drawLine.
 * drawLine clips each line to the frame.
 */
#include "render/wire_frame.h"

#include "render/scene_ranges.h"

#include <algorithm>
#include <cstdlib>

namespace daub {

namespace {

constexpr std::uint8_t kMidGrey = 128;
constexpr std::uint8_t kWhite = 255;
constexpr std::uint8_t kBlack = 0;
// Face flag bits choosing which edges are drawn; fastDraw skips BC and CA.
constexpr std::uint16_t kEdgeCA = 1;
constexpr std::uint16_t kEdgeBC = 2;
constexpr std::uint16_t kEdgeAB = 4;

// floor(a / b) for b > 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division truncates toward zero: -3 / 2 gives -1 with remainder -1, so one is subtracted
    // to get -2.
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

void setPixel(CDIB& frame, std::int64_t x, std::int64_t y, std::uint8_t value)
{
    // Callers must pass coordinates inside the frame; drawLine clips before calling.
    std::uint8_t* p = frame.row(static_cast<int>(y)) + static_cast<std::size_t>(x) * 3;
    p[0] = p[1] = p[2] = value;
}

} // namespace

std::uint8_t wirePenValue(std::uint8_t backgroundColour)
{
    // A dark backdrop (below 128) gets a white pen and any other gets black.
    return backgroundColour < kMidGrey ? kWhite : kBlack;
}

void drawLine(CDIB& frame, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t value)
{
    if (!frame.created() || frame.bitsPerPixel() != 24)
        return;
    const std::int64_t dx = std::int64_t{x1} - x0;
    const std::int64_t dy = std::int64_t{y1} - y0;
    const std::int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    // A zero-length line draws nothing, which also keeps 2 * steps below from being zero.
    if (steps == 0)
        return;
    // Step along the major axis; the minor coordinate of step i is the exact rounded
    // value of the line there, so the visible part can be drawn without walking the
    // invisible part first.
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major0 = xMajor ? x0 : y0;
    const std::int64_t minor0 = xMajor ? y0 : x0;
    const std::int64_t majorDir = (xMajor ? dx : dy) > 0 ? 1 : -1;
    const std::int64_t minorDelta = xMajor ? dy : dx;
    const std::int64_t majorLimit = xMajor ? frame.width() : frame.height();
    const std::int64_t minorLimit = xMajor ? frame.height() : frame.width();

    // Steps i in [0, steps) with 0 <= major0 + majorDir * i < majorLimit.
    std::int64_t first = 0, last = steps - 1;
    // Example: major0 = -5 gives first = 5. Going down from major0 = 120 with a limit of 100 gives
    // first = 21 and last at most 120.
    if (majorDir > 0) {
        first = std::max<std::int64_t>(first, -major0);
        last = std::min<std::int64_t>(last, majorLimit - 1 - major0);
    } else {
        first = std::max<std::int64_t>(first, major0 - (majorLimit - 1));
        last = std::min<std::int64_t>(last, major0);
    }
    for (std::int64_t i = first; i <= last; ++i) {
        // This rounds i * minorDelta / steps half up. With minorDelta = 1, steps = 2 and i = 1:
        // floor((2 + 2) / 4) = 1.
        const std::int64_t minor = minor0 + floorDiv(2 * i * minorDelta + steps, 2 * steps);
        if (minor < 0 || minor >= minorLimit)
            continue;
        const std::int64_t major = major0 + majorDir * i;
        if (xMajor)
            setPixel(frame, major, minor, value);
        else
            setPixel(frame, minor, major, value);
    }
}

void drawWireFrame(Scene& scene, CDIB& frame, const RenderSettings& settings)
{
    const std::uint8_t pen = wirePenValue(settings.backgroundColour);
    // An acceleration below 1 draws every face.
    const int step = std::max<int>(scene.acceleration, 1);
    int countdown = 1;
    forEachVisibleObjectFace(scene, [&](std::size_t face) {
        scene.faceVisible[face] = 0;
        // Countdown starts at 1, so the first face is drawn; with step 3, faces 0, 3, 6, and so on
        // are drawn. The countdown resets before the corner and facing tests, so a
        // skipped-for-other-reasons face still uses its turn.
        const bool drawNow = countdown == 1;
        --countdown;
        if (!drawNow)
            return;
        countdown = step;
        CornerIndices c;
        if (!cornerIndices(scene, face, c))
            return;
        const std::int32_t xa = scene.workX[c.a], ya = scene.workY[c.a];
        const std::int32_t xb = scene.workX[c.b], yb = scene.workY[c.b];
        const std::int32_t xc = scene.workX[c.c], yc = scene.workY[c.c];
        // An area below 1 means the face is turned away or degenerate.
        if (!settings.forceTwoSided && screenArea(xa, ya, xb, yb, xc, yc) < 1)
            return;
        const std::uint16_t flags = scene.faceFlags[face];
        if (flags & kEdgeAB)
            drawLine(frame, xa, ya, xb, yb, pen);
        // Fast drawing shows only the AB edge.
        if (settings.fastDraw)
            return;
        if (flags & kEdgeBC)
            drawLine(frame, xb, yb, xc, yc, pen);
        if (flags & kEdgeCA)
            drawLine(frame, xc, yc, xa, ya, pen);
    });
}

} // namespace daub

/*
 * Turns the paint command's parsed options into a PaintOptions record, then onto the current Paint
 * and PaintValues. readPaintOptions checks what the generic parser cannot: effect names, the
 * bitmap scale, a single clone point, and --bitmap-paint against --effect. Each option not given
 * stays nullopt, and applyPaintOptions then overwrites only the fields whose option was given.
 * pickCloneSource maps a view point to a textured material and texel. loadBitmapPaintImages loads
 * the current bitmap paint's images unless they are already loaded, then sets its spacing.
 */
#include "cli/paint_options.h"

#include "paint/effects.h"

#include "paint/effect_catalogue.h"
#include "platform/image_library.h"
#include "render/pick.h"
#include "session/session.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

namespace daub::cli {

namespace {

// ASCII letters only; other bytes compare as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The list's name without the angle brackets the default effect's carries.
std::string_view bareName(std::string_view name)
{
    // "<Default>" gives "Default"; "<>" is too short and is returned unchanged.
    if (name.size() > 2 && name.front() == '<' && name.back() == '>')
        return name.substr(1, name.size() - 2);
    return name;
}

std::string effectNames()
{
    std::string names;
    for (const EffectInfo& info : effectList()) {
        if (!names.empty())
            names += ", ";
        names += info.name;
    }
    return names;
}

void badValue(std::ostream& err, std::string_view option, std::string_view text, std::string_view expected)
{
    err << "daubwerk-cli paint: bad " << option << " '" << text << "' (expected " << expected << ")\n";
}

// "nan" and "inf" fail the first isfinite check. "1e40" is finite as a double but infinite as a
// float, and "1e-50" becomes 0 as a float, so both fail the second check, as do zero and
// negatives.
std::optional<float> positiveScale(std::string_view text)
{
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    // The scale is kept in single precision: a value that becomes 0 or infinite there
    // would paint at another scale than the one asked for.
    const auto scale = static_cast<float>(value);
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return std::nullopt;
    return scale;
}

struct AreaName {
    std::string_view name;
    AreaMode mode;
};
constexpr AreaName kAreaNames[] = {
    {"everywhere", AreaMode::Everywhere},
    {"wash", AreaMode::Wash},
    {"highlight", AreaMode::Highlight},
};

} // namespace

std::optional<std::int32_t> effectIdFromText(std::string_view text)
{
    std::int32_t number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Text that is wholly a number is taken as an id: 0, or one findEffect knows. An unknown
    // number fails without trying the names, so an all-digit name can never match.
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
        // 0 is what a new paint holds: the default effect.
        if (number == 0 || findEffect(number))
            return number;
        return std::nullopt;
    }
    // Names compare ignoring case, both as listed and without the default effect's angle brackets.
    for (const EffectInfo& info : effectList())
        if (sameIgnoringCase(text, info.name) || sameIgnoringCase(text, bareName(info.name)))
            return static_cast<std::int32_t>(info.id);
    return std::nullopt;
}

bool readPaintOptions(const ParsedArgs& args, PaintOptions& options, std::ostream& err)
{
    if (const auto text = args.get<std::string>("--effect")) {
        options.effectId = effectIdFromText(*text);
        if (!options.effectId) {
            badValue(err, "--effect", *text, "an effect number or one of: " + effectNames());
            return false;
        }
    }
    options.specialA = args.get<int>("--special-a");
    options.specialB = args.get<int>("--special-b");
    options.dirtiness = args.get<int>("--dirtiness");
    options.background = args.get<std::uint32_t>("--background");
    // --area text that matches no entry leaves options.area unset and gives no error.
    if (const auto area = args.get<std::string>("--area"))
        for (const AreaName& entry : kAreaNames)
            if (entry.name == *area)
                options.area = entry.mode;
    options.areaLevel = args.get<int>("--area-level");
    options.bitmapImage = args.get<std::string>("--bitmap-paint");
    // --bitmap-paint clashes only with an --effect other than the bitmap paint effect; given alone
    // it is accepted.
    if (options.bitmapImage && options.effectId && *options.effectId != kBitmapPaintEffectId) {
        err << "daubwerk-cli paint: --bitmap-paint stamps images; it cannot run the effect '"
            << *args.get<std::string>("--effect") << "'\n";
        return false;
    }
    if (const auto text = args.get<std::string>("--bitmap-scale")) {
        options.bitmapScale = positiveScale(*text);
        if (!options.bitmapScale) {
            badValue(err, "--bitmap-scale", *text, "a number above 0");
            return false;
        }
    }
    // The Points parser accepts several pairs, so the single point is checked here. Two pairs are
    // echoed back as, for example, "1,2 3,4".
    if (const auto points = args.get<std::vector<Point>>("--clone-source")) {
        if (points->size() != 1) {
            std::string text;
            for (const Point& p : *points)
                text += (text.empty() ? "" : " ") + std::to_string(p.x) + "," + std::to_string(p.y);
            badValue(err, "--clone-source", text, "one view point X,Y");
            return false;
        }
        options.cloneSource = points->front();
    }
    // The int is reinterpreted as unsigned, so -1 becomes 4294967295.
    if (const auto seed = args.get<int>("--seed"))
        options.seed = static_cast<std::uint32_t>(*seed);
    return true;
}

void applyPaintOptions(const PaintOptions& options, Paint& paint, PaintValues& values)
{
    if (options.effectId) {
        paint.effectId = *options.effectId;
        // A bitmap paint asked to run an effect stops stamping its images.
        if (*options.effectId != kBitmapPaintEffectId)
            paint.bitmapPaint = 0;
    }
    if (options.specialA)
        paint.specialA = *options.specialA;
    if (options.specialB)
        paint.specialB = *options.specialB;
    if (options.dirtiness)
        paint.dirtiness = *options.dirtiness;
    // "ff8000" arrives as 0xFF8000; the shifts and uint8 casts give red 0xFF, green 0x80 and blue
    // 0x00. The existing background's strength is kept.
    if (options.background) // RRGGBB as typed; the word keeps red in its low byte
        values.background = colourWord(static_cast<std::uint8_t>(*options.background >> 16),
                                       static_cast<std::uint8_t>(*options.background >> 8),
                                       static_cast<std::uint8_t>(*options.background), strengthOf(values.background));
    if (options.area)
        paint.areaMode = static_cast<std::uint8_t>(*options.area);
    if (options.areaLevel)
        paint.level = *options.areaLevel;
    // This comes after the effectId step, so a bitmap image always ends with the bitmap paint
    // effect. The images are unloaded so that loadBitmapPaintImages reads the new colour path.
    if (options.bitmapImage) {
        paint.unloadImages();
        paint.effectId = kBitmapPaintEffectId;
        paint.bitmapPaint = 1;
        paint.colourPath = *options.bitmapImage;
        paint.useImage[static_cast<std::size_t>(PaintImage::Colour)] = 1;
    }
    if (options.bitmapScale)
        values.bitmapPaintScale = *options.bitmapScale;
    if (options.seed)
        values.noiseSeed = *options.seed;
}

std::optional<CloneSource> pickCloneSource(const Scene& scene, Point at)
{
    const PickResult pick = pickSurface(scene, at.x, at.y);
    // A miss, or a face index past faceMaterial, gives nullopt.
    if (!pick.hit() || static_cast<std::size_t>(pick.face) >= scene.faceMaterial.size())
        return std::nullopt;
    const std::int32_t materialIndex = scene.faceMaterial[static_cast<std::size_t>(pick.face)];
    // Material index 0 is refused along with any index past the list.
    if (materialIndex < 1 || static_cast<std::size_t>(materialIndex) >= scene.materials.size())
        return std::nullopt;
    const Material& m = scene.materials[static_cast<std::size_t>(materialIndex)];
    // A clone source needs a textured material with a map of at least 1x1.
    if (!m.textured || m.mapWidth < 1 || m.mapHeight < 1)
        return std::nullopt;
    // The picked u and v are narrowed to 16 bits.
    return CloneSource{materialIndex, static_cast<std::uint16_t>(pick.u), static_cast<std::uint16_t>(pick.v)};
}

bool loadBitmapPaintImages(Session& session, std::ostream& err)
{
    Paint& paint = session.paints.currentPaint();
    // A paint that is not a bitmap paint, or whose images are already loaded, needs no work and
    // counts as success.
    if (!paint.isBitmapPaint() || paint.imagesLoaded)
        return true;
    std::string failed;
    // The daub:: qualifier calls the library's function of this name, not this one again. failed
    // receives the path that could not be read.
    if (!daub::loadBitmapPaintImages(paint, ImageLibrary(), &failed)) {
        err << "daubwerk-cli paint: cannot read the bitmap paint image '" << failed << "'\n";
        return false;
    }
    // Spacing is set only after a successful load, from the current bitmap scale and brush.
    applyBitmapPaintSpacing(paint, session.paintValues.bitmapPaintScale, session.brushes.currentBrush());
    return true;
}

} // namespace daub::cli

#pragma once
// The paint command's effect options: what they ask of the paint, checked before any
// file is opened, and how they are set on the current paint and the paint values.
// The paint used is the current paint with these fields set; the project keeps them
// as it keeps --colour (special A, special B and the seed are never stored).

#include "cli/command_line.h"
#include "model/scene.h"
#include "paint/clone_source.h"
#include "paint/paint.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace daub {
class Session;
}

namespace daub::cli {

struct PaintOptions {
    std::optional<std::int32_t> effectId;
    std::optional<int> specialA;
    std::optional<int> specialB;
    std::optional<int> dirtiness;
    std::optional<std::uint32_t> background; // RRGGBB as typed
    std::optional<AreaMode> area;
    std::optional<int> areaLevel;
    std::optional<std::string> bitmapImage; // the bitmap paint's colour image
    std::optional<float> bitmapScale;       // above 0
    std::optional<Point> cloneSource;       // a view point
    std::optional<std::uint32_t> seed;
};

// The id an --effect value names: a name of the effect list in any letter case
// ("default" or "<Default>" for the default effect), or a number the catalogue
// knows (0, 1-29, 5000). Empty for anything else.
std::optional<std::int32_t> effectIdFromText(std::string_view text);

// Reads the options from the paint command's arguments. False after one line on err
// that names the bad value and what it should look like (a usage error).
bool readPaintOptions(const ParsedArgs& args, PaintOptions& options, std::ostream& err);

// Sets the options' fields on a paint and the paint values (not the clone source,
// which needs the view, nor the bitmap image, which is read from disk).
void applyPaintOptions(const PaintOptions& options, Paint& paint, PaintValues& values);

// The source a clone tool picks at a view point of the last rendered frame: the
// material of the face hit and the low 16 bits of U and V, as a dab there would be
// placed. Empty off the model or on a material without maps.
std::optional<CloneSource> pickCloneSource(const Scene& scene, Point at);

// Loads the images a bitmap paint uses (each used image whose path is set) and gives
// the current brush the paint's spacing. A paint that is no bitmap paint, or whose
// images are in memory, is left as it is. False after saying on err which image
// could not be read; the paint is then left without images.
bool loadBitmapPaintImages(Session& session, std::ostream& err);

} // namespace daub::cli

#pragma once
// One brush stroke on the scene a batch session holds, from the paint command's
// options: what `paint` does between loading and saving, and what `serve` does for
// each line of its paint script.

#include "cli/batch_scene.h"
#include "cli/command_line.h"

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace daub::cli {

// Lays the stroke args describe (--stroke, --raw-events, --size, --view, --brush,
// --paint, --colour, --strength, --scale, --new-layer). Returns the dabs laid, or
// nullopt after saying why on err, prefixed with who.
std::optional<int> paintStroke(BatchSession& batch, const ParsedArgs& args, std::string_view who, std::ostream& err);

// A paint script: one stroke per line, written as the paint command's options
// without its files ("--stroke \"10,10 90,90\" --colour FF0000"); blank lines and
// lines starting with # are skipped. nullopt after naming the bad line on err.
std::optional<std::vector<ParsedArgs>> readPaintScript(std::string_view text, std::string_view who, std::ostream& err);

} // namespace daub::cli

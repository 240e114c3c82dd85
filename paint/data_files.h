#pragma once
// Loading and saving the Brushes and Paints data files.
//
// For now this is the seam the start-up and exit sequences call: a load succeeds
// only when the file exists and can be read, and then leaves the table unchanged
// (the records themselves are not decoded yet); a save writes nothing while the
// table holds only its default entry, which is the rule that keeps a start without
// data files from creating files of defaults.

#include "paint/brush.h"
#include "paint/paint.h"

#include <filesystem>

namespace daub {

enum class DataFileResult { Ok, Missing, Unreadable, NotWritten };

DataFileResult loadBrushFile(const std::filesystem::path& path, BrushTable& brushes);
DataFileResult loadPaintFile(const std::filesystem::path& path, PaintTable& paints);

// Ok also when nothing had to be written (only the default entry).
DataFileResult saveBrushFile(const std::filesystem::path& path, const BrushTable& brushes);
DataFileResult savePaintFile(const std::filesystem::path& path, const PaintTable& paints);

} // namespace daub

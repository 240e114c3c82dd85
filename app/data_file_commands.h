#pragma once
// Tools > Brushes and Tools > Paints: Load, Save and Merge of a data file the user
// chooses, with their file dialogs, status texts, wait cursor, merge dialog and
// messages, all through the session's UiServices. The front end refreshes its brush
// and paint controls afterwards.
//
//  Load: the file replaces the table (entry 0 becomes the fresh default and the
//    current entry). A file that does not read as a data file of its kind is
//    reported ("Problem reading " + path) and remembered (Session::dataFileFailed:
//    the exit then writes no profile and no data file); the table is kept as it was.
//  Save: the whole table over the chosen file, keeping the file's other sections;
//    nothing to write (only the default entry) or a failed write is reported
//    ("Problem writing " + path) and leaves the old file as it was.
//  Merge: lists the file's entries in the merge dialog and appends the selected ones
//    at the end of the table, up to the table's limits.

#include "io/data_files.h"

#include <string_view>

namespace daub {

class Session;

inline constexpr std::string_view kBrushFileFilter = "Daubwerk Brushes File (*.dat) |*.dat|All Files (*.*) |*.*||";
inline constexpr std::string_view kPaintFileFilter = "Daubwerk Paints File (*.dat) |*.dat|All Files (*.*) |*.*||";
inline constexpr std::string_view kDataFileExtension = "dat";

inline constexpr std::string_view kProblemReadingText = "Problem reading ";
inline constexpr std::string_view kProblemWritingText = "Problem writing ";
inline constexpr std::string_view kCannotMergeText = "Problem reading file.  Cannot merge.";
inline constexpr std::string_view kTooManySelectedText = "Too many items selected.  Try again with fewer items";
inline constexpr std::string_view kMergeBrushReadErrorText = "Error reading brush file";
inline constexpr std::string_view kMergePaintReadErrorText = "Error reading Paint file";

// Each returns true when the table changed (Load and Merge), or the file was written (Save).
bool loadDataFileCommand(Session& session, DataKind kind);
bool saveDataFileCommand(Session& session, DataKind kind);
bool mergeDataFileCommand(Session& session, DataKind kind);

} // namespace daub

#pragma once
// The Brushes and Paints data files: text files in the Windows profile format, one
// section per table entry ("Brush_1", "Paint_1", ...) and a "General" section with
// the count ("BrushCount", "PaintCount"). Entry 0 of a table, the built-in default,
// is never stored, so a file holds entries 1..count, count at most 99.
//
// Parse, check and install are apart: the read functions take a Profile already
// filled from bytes (or a path, read through platform/file_bytes), append records to
// a table and return whether the file was a data file of that kind; the caller says
// what the user sees. Input is hostile: counts are clamped to 0..99 and to the room
// left in the table, every missing or unreadable key takes its default, and a head
// that is not a well-formed structure of 961 bytes leaves the record's head as it
// was created (all zero).
//
// Writing over an existing file keeps its other sections and keys. Each section
// that is written is emptied first, so no key of the entry it replaces survives
// (a plain paint written over a bitmap paint does not inherit its tiling or paths).
// Files are replaced atomically: a failed write leaves the old file as it was.

#include "paint/brush.h"
#include "paint/paint.h"
#include "platform/profile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace daub {

enum class DataKind { Brushes, Paints };

// A file holds at most this many entries: a table of 100 less its default.
constexpr int kMaxDataFileEntries = 99;

inline constexpr std::string_view kDataGeneralSection = "General";
inline constexpr std::string_view kBrushCountKey = "BrushCount";
inline constexpr std::string_view kPaintCountKey = "PaintCount";
// The count that says the key is missing (the file is not a data file of the kind).
constexpr std::int32_t kMissingCount = -1;

// "Brush_7", "Paint_7".
std::string dataSectionName(DataKind kind, int entry);

// ---- The keys of a record, in the order they are written -------------------------
enum class FieldKind : std::uint8_t {
    Text, // a string, read up to 255 characters; "Name" defaults to the section name
    Word, // a signed 32-bit integer in decimal
    Byte, // an 8-bit field written in decimal; read as an integer and cut to 8 bits
    Head, // the brush's stored head as a profile structure
};

template <class Record>
struct DataField {
    std::string_view key;      // the file's key, exactly as the format names it
    std::string_view jsonName; // the name daubwerk-cli info prints
    FieldKind kind;
    std::int32_t fallback = 0; // for Word and Byte
    // Paints: written only for a bitmap paint (the tiling, use and path keys).
    bool bitmapGroup = false;
    std::string Record::* text = nullptr;            // Text
    std::int32_t (*get)(const Record&) = nullptr;    // Word and Byte
    void (*set)(Record&, std::int32_t) = nullptr;    // Word and Byte (Byte cuts to 8 bits)
};

std::span<const DataField<Brush>> brushFields();
std::span<const DataField<Paint>> paintFields();

// ---- Reading ------------------------------------------------------------------------
// The record of section "Brush_<entry>" / "Paint_<entry>", every key with its default.
Brush readBrushEntry(const platform::Profile& file, int entry);
Paint readPaintEntry(const platform::Profile& file, int entry);

// The count key; kMissingCount when it is missing. Any other value is as written.
std::int32_t dataFileCount(const platform::Profile& file, DataKind kind);

// Appends entries 1..count (count clamped to 0..99 and to the room left below the
// table's 100 entries). False, table unchanged, when the count key is missing.
bool readBrushes(const platform::Profile& file, BrushTable& table);
bool readPaints(const platform::Profile& file, PaintTable& table);

// One line of the merge list: the entry's name and the section number it came from.
struct DataFileEntry {
    std::string name;
    int section = 0;
};
// Every entry of the file in section order; empty optional when the count key is missing.
std::optional<std::vector<DataFileEntry>> listDataFileEntries(const platform::Profile& file, DataKind kind);

// Appends the entries of the given sections in the order given, each at the end of
// the table. After each one the merge stops once the table holds 99 entries, and it
// never grows the table beyond 100. False (table unchanged) when the count key is
// missing; section numbers outside 1..99 are skipped.
bool readSelectedBrushes(const platform::Profile& file, std::span<const int> sections, BrushTable& table);
bool readSelectedPaints(const platform::Profile& file, std::span<const int> sections, PaintTable& table);

// ---- Writing -----------------------------------------------------------------------
// Writes the count and entries 1..n-1 of the table (at most 99) into the profile,
// emptying each written section first. False, profile unchanged, when the table holds
// fewer than 2 entries.
bool writeBrushes(platform::Profile& file, const BrushTable& table);
bool writePaints(platform::Profile& file, const PaintTable& table);

// ---- Files ---------------------------------------------------------------------------
enum class DataFileResult {
    Ok,
    Missing,       // no such file
    Unreadable,    // not a regular file, no permission, or larger than the limit
    NotADataFile,  // read, but without the count key
    NothingToWrite, // the table holds only its default entry: nothing written
    WriteFailed,   // the old file (if any) is as it was
};

// Data files are read whole; a real one is a few hundred kilobytes.
constexpr std::size_t kMaxDataFileBytes = platform::Profile::kMaxFileBytes;

// Reads a file into a profile. Ok, Missing or Unreadable.
DataFileResult openDataFile(const std::filesystem::path& path, platform::Profile& file);

// Appends the file's entries to the table (see readBrushes).
DataFileResult loadBrushFile(const std::filesystem::path& path, BrushTable& brushes);
DataFileResult loadPaintFile(const std::filesystem::path& path, PaintTable& paints);

// Writes the table over the file, keeping the file's other sections. A file that
// exists but cannot be read whole is not replaced (WriteFailed): what could not be
// read could not be kept.
DataFileResult saveBrushFile(const std::filesystem::path& path, const BrushTable& brushes);
DataFileResult savePaintFile(const std::filesystem::path& path, const PaintTable& paints);

} // namespace daub

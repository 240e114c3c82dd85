/*
 * Loads and saves brush and paint tables as sectioned text profiles. kBrushFields and kPaintFields
 * describe each record as a list of keys, kinds, defaults and accessors, and readFields and
 * writeFields walk those lists for one section such as "Brush_3". A general section holds the
 * entry count, and a file without that count is treated as no data file at all. Loading goes
 * through openDataFile, then readAll or readSelected, which append to the table without clearing
 * it. Saving reopens any existing file so other sections survive, then writes table records from
 * index 1 on; index 0 is never written.
 */
#include "io/data_files.h"

#include "platform/file_bytes.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>

namespace daub {

namespace {

using K = FieldKind;

// Keeps only the low 8 bits, so an out-of-range value wraps rather than clamps: 300 becomes 44 and
// -1 becomes 255.
constexpr std::uint8_t low8(std::int32_t value) { return static_cast<std::uint8_t>(value); }

// Each Word or Byte entry reads and writes through its getter and setter lambdas, and Text entries
// go through a member pointer. The number after the kind is the fallback used when the key is
// absent, so a brush with no X_Size key gets 10. The Head entry has neither and is handled as a
// whole struct. Fields are read and written in this table's order.
constexpr DataField<Brush> kBrushFields[] = {
    {"Name", "name", K::Text, 0, false, &Brush::name},
    {"Notes", "notes", K::Text, 0, false, &Brush::notes},
    {"BrushHead", "head", K::Head},
    {"Bump", "bump", K::Byte, 0, false, nullptr, [](const Brush& b) -> std::int32_t { return b.bump; },
     [](Brush& b, std::int32_t v) { b.bump = low8(v); }},
    {"NumberOfDabs", "dab_count", K::Word, 0, false, nullptr, [](const Brush& b) { return b.dabCount; },
     [](Brush& b, std::int32_t v) { b.dabCount = v; }},
    {"DabSpacing", "spacing_mode", K::Word, 0, false, nullptr, [](const Brush& b) { return b.spacingMode; },
     [](Brush& b, std::int32_t v) { b.spacingMode = v; }},
    {"X Spacing", "x_spacing", K::Word, 0, false, nullptr, [](const Brush& b) { return b.xSpacing; },
     [](Brush& b, std::int32_t v) { b.xSpacing = v; }},
    {"Y Spacing", "y_spacing", K::Word, 0, false, nullptr, [](const Brush& b) { return b.ySpacing; },
     [](Brush& b, std::int32_t v) { b.ySpacing = v; }},
    {"AutoRepeat", "auto_repeat", K::Word, 0, false, nullptr, [](const Brush& b) { return b.autoRepeat; },
     [](Brush& b, std::int32_t v) { b.autoRepeat = v; }},
    {"TimeToFade", "fade_time", K::Word, 0, false, nullptr, [](const Brush& b) { return b.fadeTime; },
     [](Brush& b, std::int32_t v) { b.fadeTime = v; }},
    {"Rotation", "rotation", K::Word, 0, false, nullptr, [](const Brush& b) { return b.rotation; },
     [](Brush& b, std::int32_t v) { b.rotation = v; }},
    {"X_Size", "x_size", K::Word, 10, false, nullptr, [](const Brush& b) { return b.xSize; },
     [](Brush& b, std::int32_t v) { b.xSize = v; }},
    {"Y_Size", "y_size", K::Word, 10, false, nullptr, [](const Brush& b) { return b.ySize; },
     [](Brush& b, std::int32_t v) { b.ySize = v; }},
    {"Feathering", "feathering", K::Word, 4, false, nullptr, [](const Brush& b) { return b.feathering; },
     [](Brush& b, std::int32_t v) { b.feathering = v; }},
    {"Brush_Type", "head_type", K::Word, 1, false, nullptr, [](const Brush& b) { return b.headType; },
     [](Brush& b, std::int32_t v) { b.headType = v; }},
    {"Brush_Shape", "shape", K::Word, 1, false, nullptr, [](const Brush& b) { return b.shape; },
     [](Brush& b, std::int32_t v) { b.shape = v; }},
};

// Templates rather than lambdas so one definition per image index can fill the getter and setter
// slots. Image must be a valid index into Paint::useImage.
template <int Image>
constexpr std::int32_t useFlag(const Paint& p)
{
    return p.useImage[Image];
}
template <int Image>
constexpr void setUseFlag(Paint& p, std::int32_t v)
{
    p.useImage[Image] = low8(v);
}
// Turns a PaintImage into the int needed as the useFlag and setUseFlag template argument.
constexpr int imageIndex(PaintImage image) { return static_cast<int>(image); }

// Entries flagged true form the bitmap group: tiling, the use-image flags and the image paths.
// They are always read, but written only for paints where isBitmapPaint() holds.
constexpr DataField<Paint> kPaintFields[] = {
    {"Name", "name", K::Text, 0, false, &Paint::name},
    {"Notes", "notes", K::Text, 0, false, &Paint::notes},
    {"AOE Level", "level", K::Word, 0, false, nullptr, [](const Paint& p) { return p.level; },
     [](Paint& p, std::int32_t v) { p.level = v; }},
    {"Wash / Highlight", "area_mode", K::Byte, 0, false, nullptr, [](const Paint& p) -> std::int32_t { return p.areaMode; },
     [](Paint& p, std::int32_t v) { p.areaMode = low8(v); }},
    {"Colour Map", "colour_on", K::Word, 1, false, nullptr, [](const Paint& p) { return p.colourOn; },
     [](Paint& p, std::int32_t v) { p.colourOn = v; }},
    {"Self Illumination Map", "self_illum_on", K::Word, 0, false, nullptr, [](const Paint& p) { return p.selfIllumOn; },
     [](Paint& p, std::int32_t v) { p.selfIllumOn = v; }},
    {"Bump Map", "bump_on", K::Word, 0, false, nullptr, [](const Paint& p) { return p.bumpOn; },
     [](Paint& p, std::int32_t v) { p.bumpOn = v; }},
    {"Shininess Map", "shininess_on", K::Word, 0, false, nullptr, [](const Paint& p) { return p.shininessOn; },
     [](Paint& p, std::int32_t v) { p.shininessOn = v; }},
    {"Opacity Map", "opacity_on", K::Word, 0, false, nullptr, [](const Paint& p) { return p.opacityOn; },
     [](Paint& p, std::int32_t v) { p.opacityOn = v; }},
    {"Special Paint No.", "effect_id", K::Word, 0, false, nullptr, [](const Paint& p) { return p.effectId; },
     [](Paint& p, std::int32_t v) { p.effectId = v; }},
    {"Bitmap Paint", "bitmap_paint", K::Word, 0, false, nullptr, [](const Paint& p) { return p.bitmapPaint; },
     [](Paint& p, std::int32_t v) { p.bitmapPaint = v; }},
    {"Wetness", "wetness", K::Word, 0, false, nullptr, [](const Paint& p) { return p.wetness; },
     [](Paint& p, std::int32_t v) { p.wetness = v; }},
    {"Dirtiness", "dirtiness", K::Word, 0, false, nullptr, [](const Paint& p) { return p.dirtiness; },
     [](Paint& p, std::int32_t v) { p.dirtiness = v; }},
    // The two keys end in a colon and a space; profile readers trim key names, so
    // the file may spell them with or without the space.
    {"Special A: ", "special_a", K::Word, 0, false, nullptr, [](const Paint& p) { return p.specialA; },
     [](Paint& p, std::int32_t v) { p.specialA = v; }},
    {"Special B: ", "special_b", K::Word, 0, false, nullptr, [](const Paint& p) { return p.specialB; },
     [](Paint& p, std::int32_t v) { p.specialB = v; }},
    {"X Tiling", "x_tiling", K::Word, 1, true, nullptr, [](const Paint& p) { return p.xTiling; },
     [](Paint& p, std::int32_t v) { p.xTiling = v; }},
    {"Y Tiling", "y_tiling", K::Word, 1, true, nullptr, [](const Paint& p) { return p.yTiling; },
     [](Paint& p, std::int32_t v) { p.yTiling = v; }},
    {"Tile Sequence", "tile_order", K::Word, 0, true, nullptr, [](const Paint& p) { return p.tileOrder; },
     [](Paint& p, std::int32_t v) { p.tileOrder = v; }},
    {"Use Colour BitMap", "use_colour_image", K::Byte, 0, true, nullptr, useFlag<imageIndex(PaintImage::Colour)>,
     setUseFlag<imageIndex(PaintImage::Colour)>},
    {"Use Bump BitMap", "use_bump_image", K::Byte, 0, true, nullptr, useFlag<imageIndex(PaintImage::Bump)>,
     setUseFlag<imageIndex(PaintImage::Bump)>},
    {"Use Self Illum BitMap", "use_self_illum_image", K::Byte, 0, true, nullptr,
     useFlag<imageIndex(PaintImage::SelfIllum)>, setUseFlag<imageIndex(PaintImage::SelfIllum)>},
    {"Use Opacity BitMap", "use_opacity_image", K::Byte, 0, true, nullptr, useFlag<imageIndex(PaintImage::Opacity)>,
     setUseFlag<imageIndex(PaintImage::Opacity)>},
    {"Use Shininess BitMap", "use_shininess_image", K::Byte, 0, true, nullptr,
     useFlag<imageIndex(PaintImage::Shininess)>, setUseFlag<imageIndex(PaintImage::Shininess)>},
    {"Use Alpha BitMap", "use_alpha_image", K::Byte, 0, true, nullptr, useFlag<imageIndex(PaintImage::Alpha)>,
     setUseFlag<imageIndex(PaintImage::Alpha)>},
    {"Alpha From Top Left", "alpha_from_corner", K::Byte, 1, true, nullptr,
     [](const Paint& p) -> std::int32_t { return p.alphaFromCorner; },
     [](Paint& p, std::int32_t v) { p.alphaFromCorner = low8(v); }},
    {"Colour Path", "colour_path", K::Text, 0, true, &Paint::colourPath},
    {"Bump Path", "bump_path", K::Text, 0, true, &Paint::bumpPath},
    {"Self Illum Path", "self_illum_path", K::Text, 0, true, &Paint::selfIllumPath},
    {"Shininess Path", "shininess_path", K::Text, 0, true, &Paint::shininessPath},
    {"Opacity Path", "opacity_path", K::Text, 0, true, &Paint::opacityPath},
    {"Alpha Path", "alpha_path", K::Text, 0, true, &Paint::alphaPath},
};

// The Name field alone defaults to its section name, so an entry without a Name key reads as, say,
// "Paint_4".
constexpr std::string_view kNameKey = "Name";

// Any kind other than Brushes selects the paint count key.
std::string_view countKey(DataKind kind) { return kind == DataKind::Brushes ? kBrushCountKey : kPaintCountKey; }

// Reads every field, bitmap group included, so a field missing from the file takes its fallback
// rather than keeping a value already in the record.
template <class Record>
void readFields(const platform::Profile& file, const std::string& section, std::span<const DataField<Record>> fields,
                Record& record)
{
    for (const DataField<Record>& field : fields) {
        switch (field.kind) {
        case FieldKind::Text:
            // Text fields other than Name default to an empty string when absent.
            record.*field.text = file.getString(section, field.key, field.key == kNameKey ? section : "");
            break;
        case FieldKind::Word:
        case FieldKind::Byte:
            field.set(record, file.getInt(section, field.key, field.fallback));
            break;
        case FieldKind::Head:
            // Only Brush has a head member; the if constexpr keeps the Paint instantiation from
            // naming it.
            if constexpr (std::is_same_v<Record, Brush>)
                file.getStruct(section, field.key, record.head); // a bad head leaves it as created
            break;
        }
    }
}

template <class Record>
void writeFields(platform::Profile& file, const std::string& section, std::span<const DataField<Record>> fields,
                 const Record& record, bool withBitmapGroup)
{
    // Clearing first drops keys from an earlier save, for example the bitmap-group keys of a paint
    // that is no longer a bitmap paint.
    file.clearSection(section);
    for (const DataField<Record>& field : fields) {
        // Skipped fields are absent from the file and read back as their fallbacks.
        if (field.bitmapGroup && !withBitmapGroup)
            continue;
        switch (field.kind) {
        case FieldKind::Text:
            file.writeString(section, field.key, record.*field.text);
            break;
        case FieldKind::Word:
        case FieldKind::Byte:
            file.writeInt(section, field.key, field.get(record));
            break;
        case FieldKind::Head:
            if constexpr (std::is_same_v<Record, Brush>)
                file.writeStruct(section, field.key, record.head);
            break;
        }
    }
}

// How many file entries fit: the count clamped to 0..99 and to the table's room.
int entriesToRead(std::int32_t count, std::size_t tableSize, int tableLimit)
{
    // Room left in the table, never negative. With tableLimit 40 and 37 records held, room is 3,
    // so a count of 50 reads at most 3 entries. A negative count reads none.
    const int room = std::max(0, tableLimit - static_cast<int>(std::min<std::size_t>(tableSize, tableLimit)));
    return std::clamp<std::int32_t>(count, 0, std::min(kMaxDataFileEntries, room));
}

// Appends entries 1..n after the records already held. It returns false only when the count key is
// missing; entries beyond the table's room are silently left unread.
template <class Record, class ReadEntry>
bool readAll(const platform::Profile& file, DataKind kind, std::vector<std::unique_ptr<Record>>& records,
             int tableLimit, ReadEntry readEntry)
{
    const std::int32_t count = dataFileCount(file, kind);
    if (count == kMissingCount)
        return false;
    const int n = entriesToRead(count, records.size(), tableLimit);
    // Each entry is built by value through readEntry, then moved onto the heap, so a table keeps
    // stable record addresses as it grows.
    for (int entry = 1; entry <= n; ++entry)
        records.push_back(std::make_unique<Record>(readEntry(file, entry)));
    return true;
}

// Reads only the listed section numbers, in the order given. Numbers outside
// 1..kMaxDataFileEntries are skipped, and a number listed twice is read twice.
template <class Record, class ReadEntry>
bool readSelected(const platform::Profile& file, DataKind kind, std::span<const int> sections,
                  std::vector<std::unique_ptr<Record>>& records, int tableLimit, ReadEntry readEntry)
{
    if (dataFileCount(file, kind) == kMissingCount)
        return false;
    for (const int section : sections) {
        // Checked before each read, so a table already at its limit takes nothing.
        if (records.size() >= static_cast<std::size_t>(tableLimit))
            break;
        if (section < 1 || section > kMaxDataFileEntries)
            continue;
        records.push_back(std::make_unique<Record>(readEntry(file, section)));
        // A merge leaves the last place of a full table free, as it always has.
        if (records.size() >= static_cast<std::size_t>(kMaxDataFileEntries))
            break;
    }
    return true;
}

template <class Record>
int entriesToWrite(const std::vector<std::unique_ptr<Record>>& records)
{
    // One less than the table size because index 0 is not written. Callers ensure at least two
    // records, so the subtraction cannot wrap: 5 records give 4 entries.
    return static_cast<int>(std::min<std::size_t>(records.size() - 1, kMaxDataFileEntries));
}

// Open failures pass through unchanged. A readable file whose read callback fails, meaning it has
// no count key, reports NotADataFile.
DataFileResult loadInto(const std::filesystem::path& path, const std::function<bool(const platform::Profile&)>& read)
{
    platform::Profile file;
    if (const DataFileResult opened = openDataFile(path, file); opened != DataFileResult::Ok)
        return opened;
    return read(file) ? DataFileResult::Ok : DataFileResult::NotADataFile;
}

DataFileResult saveFrom(const std::filesystem::path& path, std::size_t tableSize,
                        const std::function<void(platform::Profile&)>& write)
{
    // Fewer than two records means only index 0, which is never saved; the file is not touched.
    if (tableSize < 2)
        return DataFileResult::NothingToWrite;
    platform::Profile file;
    const DataFileResult opened = openDataFile(path, file);
    // A missing file starts from an empty profile. An unreadable or oversized one is reported as a
    // write failure, not overwritten.
    if (opened != DataFileResult::Ok && opened != DataFileResult::Missing)
        return DataFileResult::WriteFailed;
    // The write callback's own result is ignored; the size check above already covers its only
    // failure case.
    write(file);
    return file.save(path) ? DataFileResult::Ok : DataFileResult::WriteFailed;
}

} // namespace

std::span<const DataField<Brush>> brushFields() { return kBrushFields; }
std::span<const DataField<Paint>> paintFields() { return kPaintFields; }

std::string dataSectionName(DataKind kind, int entry)
{
    // Entries are numbered from 1: Paints with entry 7 gives "Paint_7".
    return (kind == DataKind::Brushes ? "Brush_" : "Paint_") + std::to_string(entry);
}

Brush readBrushEntry(const platform::Profile& file, int entry)
{
    Brush brush;
    readFields<Brush>(file, dataSectionName(DataKind::Brushes, entry), kBrushFields, brush);
    return brush;
}

Paint readPaintEntry(const platform::Profile& file, int entry)
{
    Paint paint;
    readFields<Paint>(file, dataSectionName(DataKind::Paints, entry), kPaintFields, paint);
    return paint;
}

std::int32_t dataFileCount(const platform::Profile& file, DataKind kind)
{
    // kMissingCount marks an absent count key; every reader uses it to reject a file that is not a
    // data file.
    return file.getInt(kDataGeneralSection, countKey(kind), kMissingCount);
}

bool readBrushes(const platform::Profile& file, BrushTable& table)
{
    return readAll<Brush>(file, DataKind::Brushes, table.brushes, kMaxBrushes, readBrushEntry);
}

bool readPaints(const platform::Profile& file, PaintTable& table)
{
    return readAll<Paint>(file, DataKind::Paints, table.paints, kMaxPaints, readPaintEntry);
}

// Lists names and entry numbers without touching any table, for choosing sections to pass to
// readSelectedBrushes or readSelectedPaints. Unlike readAll, it ignores table room and clamps only
// to the file limit.
std::optional<std::vector<DataFileEntry>> listDataFileEntries(const platform::Profile& file, DataKind kind)
{
    const std::int32_t count = dataFileCount(file, kind);
    if (count == kMissingCount)
        return std::nullopt;
    std::vector<DataFileEntry> entries;
    const int n = std::clamp<std::int32_t>(count, 0, kMaxDataFileEntries);
    for (int entry = 1; entry <= n; ++entry) {
        const std::string section = dataSectionName(kind, entry);
        // Unnamed entries are listed under their section name, matching what readFields would give
        // them.
        entries.push_back({file.getString(section, kNameKey, section), entry});
    }
    return entries;
}

bool readSelectedBrushes(const platform::Profile& file, std::span<const int> sections, BrushTable& table)
{
    return readSelected<Brush>(file, DataKind::Brushes, sections, table.brushes, kMaxBrushes, readBrushEntry);
}

bool readSelectedPaints(const platform::Profile& file, std::span<const int> sections, PaintTable& table)
{
    return readSelected<Paint>(file, DataKind::Paints, sections, table.paints, kMaxPaints, readPaintEntry);
}

bool writeBrushes(platform::Profile& file, const BrushTable& table)
{
    // Same guard as saveFrom, for callers that write into a profile directly.
    if (table.brushes.size() < 2)
        return false;
    const int n = entriesToWrite(table.brushes);
    file.writeInt(kDataGeneralSection, kBrushCountKey, n);
    for (int entry = 1; entry <= n; ++entry)
        writeFields<Brush>(file, dataSectionName(DataKind::Brushes, entry), kBrushFields,
                           *table.brushes[static_cast<std::size_t>(entry)], false);
    return true;
}

bool writePaints(platform::Profile& file, const PaintTable& table)
{
    if (table.paints.size() < 2)
        return false;
    const int n = entriesToWrite(table.paints);
    file.writeInt(kDataGeneralSection, kPaintCountKey, n);
    for (int entry = 1; entry <= n; ++entry) {
        const Paint& paint = *table.paints[static_cast<std::size_t>(entry)];
        // A paint that stamps images by its effect id alone still needs its paths.
        writeFields<Paint>(file, dataSectionName(DataKind::Paints, entry), kPaintFields, paint,
                           paint.isBitmapPaint());
    }
    return true;
}

DataFileResult openDataFile(const std::filesystem::path& path, platform::Profile& file)
{
    std::string bytes;
    bool complete = false;
    // Reads at most kMaxDataFileBytes. Any failure other than a missing file counts as Unreadable.
    switch (platform::readFileStart(path, bytes, kMaxDataFileBytes, complete)) {
    case platform::FileReadError::None:
        break;
    case platform::FileReadError::NotFound:
        return DataFileResult::Missing;
    default:
        return DataFileResult::Unreadable;
    }
    // A file longer than the limit is rejected whole rather than parsed from a truncated start.
    if (!complete)
        return DataFileResult::Unreadable;
    file.loadText(bytes);
    return DataFileResult::Ok;
}

DataFileResult loadBrushFile(const std::filesystem::path& path, BrushTable& brushes)
{
    // The table is appended to, not replaced; callers wanting a fresh load must clear it first.
    return loadInto(path, [&](const platform::Profile& file) { return readBrushes(file, brushes); });
}

DataFileResult loadPaintFile(const std::filesystem::path& path, PaintTable& paints)
{
    return loadInto(path, [&](const platform::Profile& file) { return readPaints(file, paints); });
}

DataFileResult saveBrushFile(const std::filesystem::path& path, const BrushTable& brushes)
{
    // The write result is discarded because saveFrom has already checked the size that
    // writeBrushes tests.
    return saveFrom(path, brushes.brushes.size(), [&](platform::Profile& file) { writeBrushes(file, brushes); });
}

DataFileResult savePaintFile(const std::filesystem::path& path, const PaintTable& paints)
{
    return saveFrom(path, paints.paints.size(), [&](platform::Profile& file) { writePaints(file, paints); });
}

} // namespace daub

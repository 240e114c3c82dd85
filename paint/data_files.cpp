#include "paint/data_files.h"

#include <fstream>

namespace daub {

namespace {

DataFileResult checkReadable(const std::filesystem::path& path)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return DataFileResult::Missing;
    if (!std::filesystem::is_regular_file(path, ec))
        return DataFileResult::Unreadable;
    std::ifstream in(path, std::ios::binary);
    char probe;
    in.read(&probe, 1);
    // An empty file opens fine but holds no table either.
    return in.gcount() == 1 ? DataFileResult::Ok : DataFileResult::Unreadable;
}

} // namespace

DataFileResult loadBrushFile(const std::filesystem::path& path, BrushTable&)
{
    // The records are not decoded yet: the table keeps what it holds.
    return checkReadable(path);
}

DataFileResult loadPaintFile(const std::filesystem::path& path, PaintTable&)
{
    return checkReadable(path);
}

DataFileResult saveBrushFile(const std::filesystem::path&, const BrushTable& brushes)
{
    if (brushes.brushes.size() <= 1)
        return DataFileResult::Ok;
    // No encoder yet: report it rather than pretend the file was written.
    return DataFileResult::NotWritten;
}

DataFileResult savePaintFile(const std::filesystem::path&, const PaintTable& paints)
{
    if (paints.paints.size() <= 1)
        return DataFileResult::Ok;
    return DataFileResult::NotWritten;
}

} // namespace daub

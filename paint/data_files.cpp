#include "paint/data_files.h"

#include "platform/file_bytes.h"

namespace daub {

namespace {

DataFileResult checkReadable(const std::filesystem::path& path)
{
    std::string probe;
    bool complete = false;
    switch (platform::readFileStart(path, probe, 1, complete)) {
    case platform::FileReadError::None:
        // An empty file opens fine but holds no table either.
        return probe.empty() ? DataFileResult::Unreadable : DataFileResult::Ok;
    case platform::FileReadError::NotFound:
        return DataFileResult::Missing;
    default:
        return DataFileResult::Unreadable;
    }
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

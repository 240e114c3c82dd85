/*
 * Derives every format lookup and dialog text from the kModelFormats table, so each function walks
 * its rows in table order.
 */
#include "io/model_formats.h"

#include <algorithm>
#include <cctype>

namespace daub {

ModelFormat modelFormatOf(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    // Only the file name is searched, so dots in directory names are ignored; "car.Model.LWO"
    // gives "lwo", and "README" gives Unknown.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return ModelFormat::Unknown;
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const ModelFormatInfo& row : kModelFormats)
        if (row.extension == extension)
            return row.format;
    return ModelFormat::Unknown;
}

std::string_view modelFormatExtension(ModelFormat format)
{
    for (const ModelFormatInfo& row : kModelFormats)
        if (row.format == format)
            return row.extension;
    // Returned for a format with no row, such as Unknown.
    return "unknown";
}

std::string modelExtensionList()
{
    std::string text;
    for (const ModelFormatInfo& row : kModelFormats) {
        if (!text.empty())
            text += ", ";
        text += '.';
        text += row.extension;
    }
    return text;
}

std::string openFileFilter()
{
    std::string patterns;
    for (const ModelFormatInfo& row : kModelFormats) {
        if (!patterns.empty())
            patterns += ';';
        patterns += "*.";
        patterns += row.extension;
    }
    // The first pair joins every pattern, for example "All supported files (*.dwk;*.3ds)
    // |*.dwk;*.3ds|".
    std::string filter = "All supported files (" + patterns + ") |" + patterns + '|';
    for (const ModelFormatInfo& row : kModelFormats) {
        filter += row.description;
        filter += "|*.";
        filter += row.extension;
        filter += '|';
    }
    return filter + "All Files (*.*) |*.*||";
}

} // namespace daub

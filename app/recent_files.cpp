/*
 * Keeps the File menu's recent list: reads and writes the profile keys, puts a newly opened file
 * on top while counting how many front entries this run opened, and at exit merges that list with
 * the profile's current one, so files another program added are kept.
 */
#include "app/recent_files.h"

#include "app/document.h"

#include <algorithm>

namespace daub {

namespace {

// Index 0 gives "File1".
std::string keyFor(int i) { return "File" + std::to_string(i + 1); }

} // namespace

std::vector<std::string> readRecentFiles(const platform::Profile& profile)
{
    std::vector<std::string> files;
    for (int i = 0; i < kRecentFileCount; ++i) {
        std::string value = profile.getString(kRecentFileSection, keyFor(i), "");
        // Empty and repeated values are skipped, so the list can be shorter than kRecentFileCount.
        if (value.empty() || std::find(files.begin(), files.end(), value) != files.end())
            continue;
        files.push_back(std::move(value));
    }
    return files;
}

void writeRecentFiles(platform::Profile& profile, const std::vector<std::string>& files)
{
    for (int i = 0; i < kRecentFileCount; ++i) {
        const auto n = static_cast<std::size_t>(i);
        profile.writeString(kRecentFileSection, keyFor(i), n < files.size() ? files[n] : std::string());
    }
}

void addRecentFile(std::vector<std::string>& files, std::size_t& openedHere, const std::string& path)
{
    const auto found = std::find(files.begin(), files.end(), path);
    // A path already within the opened-here front keeps the count unchanged; for example [a,b,c]
    // with openedHere 1, adding c gives [c,a,b] and 2, and adding a then gives [a,c,b] and still
    // 2.
    const bool openedBefore = found != files.end() && static_cast<std::size_t>(found - files.begin()) < openedHere;
    if (found != files.end())
        files.erase(found);
    files.insert(files.begin(), path);
    if (!openedBefore)
        ++openedHere;
    if (files.size() > static_cast<std::size_t>(kRecentFileCount))
        files.resize(kRecentFileCount);
    // Clamped after truncation so the count never exceeds the list.
    openedHere = std::min(openedHere, files.size());
}

std::vector<std::string> mergeRecentFiles(const std::vector<std::string>& ours, std::size_t openedHere,
                                          const std::vector<std::string>& current)
{
    std::vector<std::string> merged;
    // Skips empty and repeated names and anything past the limit, so the earlier groups win.
    const auto take = [&merged](const std::string& file) {
        if (merged.size() < static_cast<std::size_t>(kRecentFileCount) && !file.empty() &&
            std::find(merged.begin(), merged.end(), file) == merged.end())
            merged.push_back(file);
    };
    const std::size_t opened = std::min(openedHere, ours.size());
    for (std::size_t i = 0; i < opened; ++i)
        take(ours[i]);
    for (const std::string& file : current)
        take(file);
    for (std::size_t i = opened; i < ours.size(); ++i)
        take(ours[i]);
    return merged;
}

} // namespace daub

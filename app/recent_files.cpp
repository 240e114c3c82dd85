#include "app/recent_files.h"

#include "app/document.h"

#include <algorithm>

namespace daub {

namespace {

std::string keyFor(int i) { return "File" + std::to_string(i + 1); }

} // namespace

std::vector<std::string> readRecentFiles(const platform::Profile& profile)
{
    std::vector<std::string> files;
    for (int i = 0; i < kRecentFileCount; ++i) {
        std::string value = profile.getString(kRecentFileSection, keyFor(i), "");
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

} // namespace daub

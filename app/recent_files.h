#pragma once
// The recent-file list of the File menu as it is kept in the profile: section
// "Recent File List", keys "File1".."File4", most recent first.

#include "platform/profile.h"

#include <string>
#include <string_view>
#include <vector>

namespace daub {

inline constexpr std::string_view kRecentFileSection = "Recent File List";

// The entries in order; empty and repeated values are skipped, at most
// kRecentFileCount entries.
std::vector<std::string> readRecentFiles(const platform::Profile& profile);

// Writes every key File1..File4; keys past the list's end are written empty so a
// shorter list does not leave old entries behind.
void writeRecentFiles(platform::Profile& profile, const std::vector<std::string>& files);

} // namespace daub

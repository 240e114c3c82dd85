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

// The program's list is most recent first, at most kRecentFileCount entries;
// openedHere counts the entries at its front that this program opened (the rest
// came from the profile at start-up).

// Puts path at the top (moving it up when listed) and drops the oldest past the limit.
void addRecentFile(std::vector<std::string>& files, std::size_t& openedHere, const std::string& path);

// The list to write back at exit. Another program sharing the home may have changed
// the profile's list since start-up ("current"), so the lists are merged rather
// than ours written over theirs: the files this program opened, most recent first,
// then the current list, then the rest of ours; repeats removed, at most
// kRecentFileCount.
std::vector<std::string> mergeRecentFiles(const std::vector<std::string>& ours, std::size_t openedHere,
                                          const std::vector<std::string>& current);

} // namespace daub

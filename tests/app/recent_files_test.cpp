#include "app/recent_files.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

TEST(RecentFiles, ReadSkipsGapsAndRepeatsAndWriteClearsTheRest)
{
    platform::Profile profile;
    // A hand-edited list: a gap at File2 and File4 repeating File1.
    profile.loadText("[Recent File List]\nFile1=/a.dwk\nFile2=\nFile3=/b.3ds\nFile4=/a.dwk\n");
    EXPECT_EQ(readRecentFiles(profile), (std::vector<std::string>{"/a.dwk", "/b.3ds"}));

    // A shorter list must not leave the old third and fourth entries behind.
    writeRecentFiles(profile, {"/c.lwo"});
    EXPECT_EQ(readRecentFiles(profile), std::vector<std::string>{"/c.lwo"});
    EXPECT_EQ(profile.getString("recent file list", "file3", "?"), "");

    // Four at most, most recent first, and paths with blanks survive.
    writeRecentFiles(profile, {"/1 a.dwk", "/2.dwk", "/3.dwk", "/4.dwk"});
    platform::Profile reread;
    reread.loadText(profile.text());
    EXPECT_EQ(readRecentFiles(reread), (std::vector<std::string>{"/1 a.dwk", "/2.dwk", "/3.dwk", "/4.dwk"}));
}

} // namespace
} // namespace daub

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

TEST(RecentFiles, TheFilesOpenedHereComeFirstAndTheOthersAreKept)
{
    // Started with /s1 /s2 from the profile, then opened /a and reopened /s2.
    std::vector<std::string> ours{"/s1.dwk", "/s2.dwk"};
    std::size_t openedHere = 0;
    addRecentFile(ours, openedHere, "/a.dwk");
    addRecentFile(ours, openedHere, "/s2.dwk");
    EXPECT_EQ(ours, (std::vector<std::string>{"/s2.dwk", "/a.dwk", "/s1.dwk"}));
    EXPECT_EQ(openedHere, 2u);
    addRecentFile(ours, openedHere, "/a.dwk"); // reopening one of ours does not count twice
    EXPECT_EQ(openedHere, 2u);

    struct Case {
        const char* what;
        std::vector<std::string> ours;
        std::size_t openedHere;
        std::vector<std::string> current; // the profile's list at exit
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"nobody else wrote: ours unchanged", {"/a", "/s1", "/s2"}, 1, {"/s1", "/s2"}, {"/a", "/s1", "/s2"}},
        {"theirs follow ours, repeats once", {"/a", "/s1"}, 1, {"/b", "/a", "/s1"}, {"/a", "/b", "/s1"}},
        {"a full list of ours still keeps what the other opened",
         {"/a1", "/a2", "/s1", "/s2"}, 2, {"/b", "/s1", "/s2", "/s3"}, {"/a1", "/a2", "/b", "/s1"}},
        {"nothing opened here: the other's order wins", {"/s1", "/s2"}, 0, {"/b", "/s1"}, {"/b", "/s1", "/s2"}},
        {"the other emptied the list: ours stay", {"/a", "/s1"}, 1, {}, {"/a", "/s1"}},
        {"an opened-here count past the list is clamped", {"/a"}, 9, {"/b"}, {"/a", "/b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mergeRecentFiles(c.ours, c.openedHere, c.current), c.expected) << c.what;
}

} // namespace
} // namespace daub

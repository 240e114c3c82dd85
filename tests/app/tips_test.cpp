/*
 * Tests the tip-of-the-day reader, which takes tip lines from a text file in order and skips
 * blank, indented, tabbed and ';' lines. A TipOfTheDay is built from a profile and the file's path
 * and hands out tips through nextTip, wrapping to the first after the last. close(bool) records
 * the start-up choice in the profile's Tip section, which also holds TimeStamp and FilePos so that
 * the next dialog resumes where this one stopped. A stored place that comes with a different
 * TimeStamp is dropped, and reading starts again from the top.
 */
#include "app/tips.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

// Three tips among lines that are never shown: indented, tabbed, blank (LF and
// CRLF) and ';' comments. The last line has no line end.
const char* const kTips = "; comment\n"
                          "First tip.\r\n"
                          "  indented continuation\n"
                          "\tTabbed\n"
                          "\r\n"
                          "\n"
                          "Second tip.\n"
                          ";another comment\n"
                          "Third tip.";

TEST(TipOfTheDay, ShowsTipLinesInOrderWrapsAndRemembersThePlace)
{
    test::TempDir dir;
    const auto file = dir / "tips.txt";
    test::writeFile(file, kTips);
    platform::Profile profile;
    EXPECT_TRUE(tipsShownAtStartUp(profile)); // "StartUp" 0 by default: shown

    {
        TipOfTheDay tips(profile, file);
        ASSERT_TRUE(tips.fileFound());
        EXPECT_EQ(tips.nextTip(), "First tip.");
        EXPECT_EQ(tips.nextTip(), "Second tip.");
        // Closing with true keeps tips on at start-up, and the stamp and place stored here let the
        // next reader resume at the third tip.
        tips.close(true);
    }
    EXPECT_FALSE(profile.getString("Tip", "TimeStamp", "").empty());
    EXPECT_TRUE(tipsShownAtStartUp(profile));
    {
        TipOfTheDay tips(profile, file);
        EXPECT_EQ(tips.nextTip(), "Third tip.");
        EXPECT_EQ(tips.nextTip(), "First tip."); // wrapped to the top
        tips.close(false);
    }
    EXPECT_EQ(profile.getInt("Tip", "StartUp", -1), 1); // stored inverted
    EXPECT_FALSE(tipsShownAtStartUp(profile));
}

TEST(TipOfTheDay, ANewFileStartsFromTheTop)
{
    test::TempDir dir;
    const auto file = dir / "tips.txt";
    test::writeFile(file, kTips);
    platform::Profile profile;
    profile.writeString("Tip", "TimeStamp", "some other time");
    profile.writeInt("Tip", "FilePos", 40);
    // The stamp does not match the file, so FilePos 40 is ignored and the reader starts with the
    // first tip.
    TipOfTheDay tips(profile, file);
    EXPECT_EQ(tips.nextTip(), "First tip.");
}

TEST(TipOfTheDay, DamagedPlacesAndFilesNeverHang)
{
    test::TempDir dir;
    const auto file = dir / "tips.txt";
    struct Row {
        const char* fault;
        std::string text;
        std::int32_t filePos;
        std::string expected;
    };
    const Row rows[] = {
        {"a place past the end wraps", kTips, 100000, "First tip."},
        {"a negative place starts at the top", kTips, -7, "First tip."},
        {"a file without any tip line", ";only\n  comments\n\n", 0, std::string(kTipsTroubleText)},
        {"an empty file", "", 0, std::string(kTipsTroubleText)},
        {"an overlong line is cut", std::string(5000, 'x') + "\nnext\n", 0, std::string(kMaxTipLength, 'x')},
    };
    for (const Row& r : rows) {
        test::writeFile(file, r.text);
        platform::Profile profile;
        TipOfTheDay first(profile, file); // records the time stamp
        // FilePos is written only after the first reader has stored the file's time stamp, so the
        // second reader accepts the damaged place instead of treating the file as new and starting
        // from the top.
        profile.writeInt("Tip", "FilePos", r.filePos);
        TipOfTheDay tips(profile, file);
        // Each row must still yield a tip or the trouble text: a wrapped or reset place, a file
        // with no tip line, or a line cut to kMaxTipLength characters.
        EXPECT_EQ(tips.nextTip(), r.expected) << r.fault;
    }
}

TEST(TipOfTheDay, MissingFileShowsTheMessageAsTheTip)
{
    test::TempDir dir;
    platform::Profile profile;
    TipOfTheDay tips(profile, dir / "tips.txt");
    EXPECT_FALSE(tips.fileFound());
    EXPECT_EQ(tips.nextTip(), "I can't find the tips file (TIPS.TXT) in the Daubwerk root directory, check to make "
                              "sure it's there.");
    tips.close(true);
    EXPECT_EQ(profile.getInt("Tip", "StartUp", -1), 0);
}

TEST(TipOfTheDay, ShippedTipsFileHasTips)
{
    platform::Profile profile;
    TipOfTheDay tips(profile, std::filesystem::path(DAUB_SOURCE_DIR) / "data" / "tips.txt");
    ASSERT_TRUE(tips.fileFound());
    const std::string first = tips.nextTip();
    EXPECT_NE(first, kTipsTroubleText);
    int count = 1;
    // The cap of 100 ends the loop if the first tip never comes round again, so a broken reader
    // fails the test instead of hanging.
    while (tips.nextTip() != first && count < 100)
        ++count;
    EXPECT_GT(count, 1) << "every line of the shipped file must be a tip line, not only the first";
}

} // namespace
} // namespace daub

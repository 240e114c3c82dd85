/*
 * Checks how preferences are read from and written to profile text, and how the map-path editor
 * enforces its limit. Each test builds its Preferences through readFrom, which sets the defaults
 * before reading, so a key the text lacks keeps its default value. Out-of-range values fall back
 * to their defaults. The map-path count is clamped to 32, and a missing entry stops the read with
 * one message. Writing clamps the list to 32 and leaves unrelated sections untouched, and the
 * written text reads back to the same values.
 */
#include "app/map_paths.h"
#include "session/preferences_profile.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

namespace daub {
namespace {

// Reads the way the program does: defaults first, then the profile on top. Any message the read
// raises is collected by ui.
Preferences readFrom(const std::string& profileText, test::ScriptedUi& ui)
{
    platform::Profile profile;
    profile.loadText(profileText);
    Preferences prefs;
    setPreferenceDefaults(prefs);
    readPreferences(prefs, profile, ui);
    return prefs;
}

// Declares count paths but writes only entries lines. For example, (3, 2) gives MapPathCount=3,
// MapPath0=/maps/p0 and MapPath1=/maps/p1, so the count and the real entries can disagree on
// purpose.
std::string mapPathsProfile(int count, int entries)
{
    std::string text = "[Map Paths]\nMapPathCount=" + std::to_string(count) + "\n";
    for (int i = 0; i < entries; ++i)
        text += "MapPath" + std::to_string(i) + "=/maps/p" + std::to_string(i) + "\n";
    return text;
}

// The key table and the struct's member initialisers must agree, so a default-constructed
// Preferences is checked against each row's defaultValue.
TEST(Preferences, StructDefaultsAgreeWithTheKeyTable)
{
    const Preferences fresh;
    for (const PreferenceKey& row : kPreferenceKeys)
        EXPECT_EQ(preferenceValue(fresh, row), row.defaultValue) << row.key;
}

// An empty text behaves like a missing profile. Every value comes from setPreferenceDefaults and
// nothing is reported.
TEST(Preferences, MissingProfileGivesDefaultsAndNoMessage)
{
    test::ScriptedUi ui;
    const Preferences prefs = readFrom("", ui);
    EXPECT_EQ(prefs.stillRenderLevel, 4);
    EXPECT_EQ(prefs.ambientLevel, 12288);
    EXPECT_EQ(prefs.backgroundColour, 144);
    EXPECT_EQ(prefs.bufferSizeMegabytes, 256); // a new profile gets room for long strokes
    EXPECT_TRUE(prefs.mapPaths.empty());
    EXPECT_TRUE(ui.messages.empty());
}

// CRLF line ends, differing letter case in section and key names, and key names containing blanks
// all still resolve. The fields read here are of different integer widths.
TEST(Preferences, ReadsEveryWidthFromAWindowsProfile)
{
    test::ScriptedUi ui;
    const Preferences prefs = readFrom("[general preferences]\r\nToolLock=1\r\nSTILLRENDERLEVEL=1\r\n"
                                       "MoveRenderLevel=0\r\nIconCursors=0\r\nBeepOnWarning=0\r\n"
                                       "[LIGHTING]\r\nAmbientLevel=20000\r\nBackgroundColour=30\r\n"
                                       "[Undo]\r\nUse Undo=0\r\nBuffer Size=8\r\n",
                                       ui);
    EXPECT_EQ(prefs.toolLock, 1);
    EXPECT_EQ(prefs.stillRenderLevel, 1);
    EXPECT_EQ(prefs.moveRenderLevel, 0);
    EXPECT_EQ(prefs.iconCursors, 0);
    EXPECT_EQ(prefs.beepOnWarning, 0);
    EXPECT_EQ(prefs.ambientLevel, 20000);
    EXPECT_EQ(prefs.diffuseLevel, 53248); // missing: default
    EXPECT_EQ(prefs.backgroundColour, 30);
    EXPECT_EQ(prefs.useUndo, 0);
    EXPECT_EQ(prefs.bufferSizeMegabytes, 8);
}

TEST(Preferences, AbsurdValuesFallBackToDefaults)
{
    // Exactly one of the three member pointers is set in each row, matching the width of the field
    // that row targets.
    struct Row {
        const char* line;
        std::int32_t Preferences::*i32;
        std::int8_t Preferences::*i8;
        std::uint8_t Preferences::*u8;
        int expected;
    };
    // Each row holds one out-of-range line and the value expected after reading. For example,
    // StillRenderLevel=99 reads back as the default 4. Buffer Size=1 is kept while -3 and 100000
    // fall back to 256.
    const Row rows[] = {
        {"[General Preferences]\nStillRenderLevel=99", nullptr, &Preferences::stillRenderLevel, nullptr, 4},
        {"[General Preferences]\nMoveRenderLevel=-1", nullptr, &Preferences::moveRenderLevel, nullptr, 4},
        {"[Lighting]\nBackgroundColour=300", nullptr, nullptr, &Preferences::backgroundColour, 144},
        {"[Lighting]\nAmbientLevel=999999", &Preferences::ambientLevel, nullptr, nullptr, 12288},
        {"[Undo]\nBuffer Size=100000", &Preferences::bufferSizeMegabytes, nullptr, nullptr, 256},
        {"[Undo]\nBuffer Size=-3", &Preferences::bufferSizeMegabytes, nullptr, nullptr, 256},
        {"[Undo]\nBuffer Size=1", &Preferences::bufferSizeMegabytes, nullptr, nullptr, 1}, // a stored size is kept
        {"[Undo]\nUse Undo=garbage", nullptr, nullptr, &Preferences::useUndo, 0}, // no digits reads 0
    };
    for (const Row& r : rows) {
        test::ScriptedUi ui;
        const Preferences prefs = readFrom(r.line, ui);
        // Reads whichever member pointer is set, checked in the order i32, i8, u8, and widens the
        // value to int for the comparison.
        const int got = r.i32 ? prefs.*r.i32 : r.i8 ? prefs.*r.i8 : prefs.*r.u8;
        EXPECT_EQ(got, r.expected) << r.line;
    }
}

TEST(MapPaths, CountIsClampedAndEntriesTrimmed)
{
    struct Row {
        const char* fault;
        std::string profile;
        std::size_t paths;
    };
    // A count of a million with 32 entries reads all 32 without a message. Reading stops at the
    // clamp, before MapPath32 could be found missing. A count with no digits reads as 0, so
    // MapPath0 is ignored.
    const Row rows[] = {
        {"40 entries read as 32", mapPathsProfile(40, 40), 32},
        {"a count of a million reads 32 entries and stops", mapPathsProfile(1000000, 32), 32},
        {"a negative count is no paths", mapPathsProfile(-5, 3), 0},
        {"a count of garbage is no paths", "[Map Paths]\nMapPathCount=lots\nMapPath0=/a\n", 0},
    };
    for (const Row& r : rows) {
        test::ScriptedUi ui;
        const Preferences prefs = readFrom(r.profile, ui);
        EXPECT_EQ(prefs.mapPaths.size(), r.paths) << r.fault;
        EXPECT_TRUE(ui.messages.empty()) << r.fault;
    }

    test::ScriptedUi ui;
    // A trailing separator of either kind is trimmed. A lone "/" is kept as it is.
    const Preferences prefs =
        readFrom("[Map Paths]\nMapPathCount=3\nMapPath0=C:\\Maps\\\nMapPath1=/srv/maps/\nMapPath2=/\n", ui);
    EXPECT_EQ(prefs.mapPaths, (std::vector<std::string>{"C:\\Maps", "/srv/maps", "/"}));
}

TEST(MapPaths, MissingEntryStopsReadingWithTheMessage)
{
    test::ScriptedUi ui;
    // MapPath1 is absent, so reading stops after MapPath0 and MapPath2 is never read, even though
    // it exists.
    const Preferences prefs = readFrom("[Map Paths]\nMapPathCount=3\nMapPath0=/maps\nMapPath2=/never/read\n", ui);
    EXPECT_EQ(prefs.mapPaths, std::vector<std::string>{"/maps"});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "MapPath1 does not exist in INI file.  No further Map Paths loaded.");

    test::ScriptedUi emptyUi;
    // An entry that is present but empty counts as missing.
    readFrom("[Map Paths]\nMapPathCount=1\nMapPath0=\n", emptyUi);
    EXPECT_EQ(emptyUi.messageTexts(),
              std::vector<std::string>{"MapPath0 does not exist in INI file.  No further Map Paths loaded."});
}

TEST(MapPaths, WriteClampsTo32AndRoundTrips)
{
    Preferences prefs;
    for (int i = 0; i < 40; ++i)
        prefs.mapPaths.push_back("/maps/" + std::to_string(i));
    prefs.stillRenderLevel = 2;
    platform::Profile profile;
    // The existing lower-case mappathcount=3 must be replaced rather than duplicated, and the
    // [Other] section must survive the write.
    profile.loadText("[Map Paths]\nmappathcount=3\n[Other]\nkept=yes\n");
    writePreferences(prefs, profile);
    EXPECT_EQ(profile.getInt("Map Paths", "MapPathCount", 0), 32);
    EXPECT_EQ(profile.getString("Map Paths", "MapPath31", ""), "/maps/31");
    // Only MapPath0 to MapPath31 are written out of the 40 paths.
    EXPECT_FALSE(profile.hasKey("Map Paths", "MapPath32"));
    EXPECT_EQ(profile.getString("Other", "kept", ""), "yes");

    test::ScriptedUi ui;
    // Reading the written text back through a fresh profile gives the same values and raises no
    // message.
    const Preferences back = readFrom(profile.text(), ui);
    EXPECT_EQ(back.mapPaths.size(), 32u);
    EXPECT_EQ(back.stillRenderLevel, 2);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(MapPathEditor, AddsBrowsesDeletesAndRefusesThe33rd)
{
    test::ScriptedUi ui;
    MapPathEditor editor({});
    EXPECT_FALSE(editor.addNew("", ui)); // empty edit field adds nothing
    EXPECT_TRUE(editor.addNew("/maps/wood", ui));
    // The extent grows with the longest path added. "/maps/wood" has 10 characters, giving
    // (10*5-5)*2 = 90.
    EXPECT_EQ(editor.horizontalExtent(), (10 * 5 - 5) * 2);
    ui.files.push_back(std::string("/maps/stone"));
    EXPECT_TRUE(editor.browse(ui));
    ui.files.push_back(std::nullopt); // chooser cancelled
    EXPECT_FALSE(editor.browse(ui));
    EXPECT_TRUE(editor.remove(0));
    EXPECT_FALSE(editor.remove(5)); // no selection
    EXPECT_EQ(editor.paths(), std::vector<std::string>{"/maps/stone"});
    EXPECT_EQ(editor.horizontalExtent(), (11 * 5 - 5) * 2); // the longest added, not shrinking
    EXPECT_TRUE(ui.messages.empty());

    // "/maps/stone" is already in the list, so adding from 1 up to kMaxMapPaths fills it to 32.
    for (int i = 1; i < kMaxMapPaths; ++i)
        ASSERT_TRUE(editor.addNew("/p" + std::to_string(i), ui));
    ASSERT_EQ(editor.paths().size(), 32u);
    // The request count is taken now so the test can show that browse on a full list never opens
    // the chooser.
    const auto requestsBefore = ui.fileRequests.size();
    EXPECT_FALSE(editor.addNew("/one/more", ui));
    EXPECT_FALSE(editor.addNew("/and/another", ui));
    ui.files.push_back(std::string("/never/used"));
    EXPECT_FALSE(editor.browse(ui));
    EXPECT_EQ(ui.fileRequests.size(), requestsBefore) << "the chooser does not open on a full list";
    EXPECT_EQ(editor.paths().size(), 32u);
    // Three refusals each show the same stop message: two from addNew and one from browse.
    ASSERT_EQ(ui.messages.size(), 3u);
    for (const auto& m : ui.messages) {
        EXPECT_EQ(m.text, "Cant have more than 32 map paths defined.  Sorry.");
        EXPECT_EQ(m.title, "Too many Map Paths");
        EXPECT_EQ(m.icon, MessageIcon::Stop);
    }
}

} // namespace
} // namespace daub

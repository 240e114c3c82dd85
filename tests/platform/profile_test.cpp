/*
 * Tests Profile, a store of sections and keys read from text. loadText or load fills it, hasKey,
 * getString and getInt look up names without regard to letter case, writeString and writeInt edit
 * it in place, and text or save render it back. A table of read cases runs first as a
 * parameterised suite. The other tests cover integer parsing, in-place edits, names that are
 * refused, value round trips, garbage input and saving to disk. The last test shows that a failed
 * or truncated load leaves the profile unwritable until loadText replaces its content.
 */
#include "platform/profile.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <sys/stat.h>

namespace daub::platform {
namespace {

using namespace std::string_literals;

// One row of the read table: the raw file text, the section and key looked up, and the value
// expected back.
struct ReadCase {
    // PrintTo prints this as the row's name, and each failed expectation repeats it.
    const char* fault; // what the row guards against
    // A std::string rather than a C string, so a row built with the s suffix can hold a NUL byte
    // and keep the lines after it.
    std::string file;
    const char* section;
    const char* key;
    std::optional<std::string> value; // nullopt: the key reads as missing
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.fault; }

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

// Each row gets a fresh Profile, so no row sees keys from another.
TEST_P(ProfileRead, ReadsAsTheWindowsFunctionsWould)
{
    const ReadCase& c = GetParam();
    Profile p;
    p.loadText(c.file);
    // hasKey must agree with the table: true exactly when a value is expected.
    EXPECT_EQ(p.hasKey(c.section, c.key), c.value.has_value()) << c.fault;
    // When the key reads as missing, getString must hand back the caller's default, here the
    // "<default>" marker.
    EXPECT_EQ(p.getString(c.section, c.key, "<default>"), c.value.value_or("<default>")) << c.fault;
}

// The longest value kept whole. The rows that cut longer values expect exactly these 255
// characters.
const std::string k255(255, 'a');

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(
        ReadCase{"CRLF and odd letter case from a Windows editor",
                 "[GENERAL preferences]\r\nstillRENDERlevel=2\r\nToolLock=1\r\n", "General Preferences",
                 "StillRenderLevel", "2"},
        ReadCase{"a key name with trailing spaces is found trimmed", "[Keys]\nSpecial A:   = x \n", "Keys",
                 "Special A: ", "x"},
        ReadCase{"enclosing quotes are dropped, inner spaces kept", "[S]\nName = \"  padded \"  \n", "S", "Name",
                 "  padded "},
        ReadCase{"a value of exactly 255 characters is whole", "[S]\nV=" + k255 + "\n", "S", "V", k255},
        ReadCase{"a longer value is cut to 255", "[S]\nV=" + k255 + "bcd\n", "S", "V", k255},
        ReadCase{"a 10 000-character value is cut to 255", "[S]\nV=" + std::string(10000, 'a') + "\n", "S", "V",
                 k255},
        ReadCase{"a duplicated key reads as its first occurrence", "[S]\nK=first\nK=second\n", "S", "K", "first"},
        ReadCase{"a key in another section is not found", "[A]\nK=1\n[B]\n", "B", "K", std::nullopt},
        ReadCase{"a half-written last line is dropped, earlier lines kept", "[Lighting]\nAmbientLevel=4096\nDiffu",
                 "Lighting", "AmbientLevel", "4096"},
        ReadCase{"a NUL in the middle does not hide the lines after it", "\x01\x02\n[Tip]\0StartUp=1\n"s, "Tip",
                 "StartUp", "1"},
        ReadCase{"a UTF-8 byte order mark does not spoil the first section", "\xEF\xBB\xBF[Undo]\nUse Undo=0\n",
                 "undo", "use undo", "0"},
        ReadCase{"a value holding control characters is garbage, dropped", "[S]\nK=a\x02z\n", "S", "K",
                 std::nullopt}));

TEST(Profile, IntegersFollowTheWindowsRules)
{
    struct Row {
        const char* value;
        std::int32_t expected;
    };
    // Leading spaces are skipped and parsing stops at the first non-digit. A value with no digits
    // reads 0, not the default. Out-of-range values saturate to INT32_MIN or INT32_MAX.
    const Row rows[] = {
        {"12", 12},          {"  -12xyz", -12},  {"+7", 7},
        {"abc", 0},          {"-", 0},           {"0x10", 0}, // no hexadecimal
        {"99999999999", INT32_MAX},              {"-99999999999", INT32_MIN},
        {"2147483647", INT32_MAX},               {"-2147483648", INT32_MIN},
        {"\"42\"", 42}, // read through the string rules, quotes dropped
    };
    for (const Row& r : rows) {
        Profile p;
        // For the row "  -12xyz" this builds "[S]\nK=  -12xyz\n", and getInt must return -12.
        p.loadText("[S]\nK="s + r.value + "\n");
        EXPECT_EQ(p.getInt("S", "K", 77), r.expected) << r.value;
    }
    Profile p;
    p.loadText("[S]\nEmpty=\n");
    EXPECT_EQ(p.getInt("S", "Empty", 77), 77); // empty value: the default
    // A key that is absent also gives the default.
    EXPECT_EQ(p.getInt("S", "Missing", -3), -3);
}

TEST(Profile, WritingKeepsEverythingElseAndReplacesInPlace)
{
    Profile p;
    // The input mixes CRLF line ends, a comment line and lower-case names that the writes below
    // address in other cases.
    p.loadText("; a comment\r\n[undo]\r\nuse undo=0\r\n[Other]\r\nx=1\r\n[Tip]\r\nFilePos=12\r\n");
    // Writing "Use Undo" must overwrite the existing "use undo" entry rather than add a second
    // key.
    ASSERT_TRUE(p.writeInt("Undo", "Use Undo", 1));
    // The section does not exist yet, so this write must create it.
    ASSERT_TRUE(p.writeString("Map Paths", "MapPath0", "/textures"));
    const std::string text = p.text();
    EXPECT_NE(text.find("; a comment"), std::string::npos);
    // Checks run on a lower-cased copy because the writer may keep either spelling of the names.
    std::string lower = text;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto first = lower.find("use undo=");
    ASSERT_NE(first, std::string::npos) << text;
    // The 10 characters from the match must read "use undo=1", so the old 0 was replaced.
    EXPECT_EQ(lower.substr(first, 10), "use undo=1");
    EXPECT_EQ(lower.find("use undo=", first + 1), std::string::npos) << "no second copy under another case";
    EXPECT_EQ(lower.find("[undo]", lower.find("[undo]") + 1), std::string::npos);
    // The LF-only search shows that the saved text uses "\n" line ends even though the input used
    // CRLF.
    EXPECT_NE(text.find("[Other]\nx=1"), std::string::npos);
    EXPECT_NE(text.find("FilePos=12"), std::string::npos);

    // Reloading the rendered text checks that both edits survive and are found in any case.
    Profile again;
    again.loadText(text);
    EXPECT_EQ(again.getString("map paths", "mappath0", ""), "/textures");
    EXPECT_EQ(again.getInt("UNDO", "USE UNDO", 5), 1);
}

TEST(Profile, RefusesNamesTheFileCannotHoldAndFlattensLineBreaks)
{
    Profile p;
    // An empty key, a key holding '=', and a section or key holding a bracket or a line break are
    // all refused.
    EXPECT_FALSE(p.writeString("S", "", "v"));
    EXPECT_FALSE(p.writeString("S", "a=b", "v"));
    EXPECT_FALSE(p.writeString("S]\n[T", "k", "v"));
    EXPECT_FALSE(p.writeString("S", "k\nx", "v"));
    // Line breaks in a value are allowed but flattened. Each CR and each LF becomes one space, so
    // "\r\n" turns into two spaces.
    ASSERT_TRUE(p.writeString("S", "k", "one\r\n[Injected]\nx=2"));
    Profile reread;
    reread.loadText(p.text());
    EXPECT_EQ(reread.getString("S", "k", ""), "one  [Injected] x=2");
    // The flattened text stays inside the value, so no [Injected] section appears.
    EXPECT_FALSE(reread.hasKey("Injected", "x"));
}

TEST(Profile, WrittenValuesReadBackUnchanged)
{
    // The reader trims spaces and drops enclosing quotes, as in the read table. Each of these
    // values must still read back exactly as written.
    for (const char* value : {"plain", "  padded  ", "\"quoted\"", "'single'", "\"\"\"\"", "a \"middle\" b", "\""}) {
        Profile p;
        ASSERT_TRUE(p.writeString("S", "K", value));
        Profile reread;
        reread.loadText(p.text());
        EXPECT_EQ(reread.getString("S", "K", "<missing>"), value);
    }
}

TEST(Profile, GarbageLoadsWithoutCrashingAndSavesClean)
{
    std::string garbage;
    // 4096 bytes from a fixed formula, so every run loads the same mix, control characters
    // included.
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<char>((i * 131 + 7) % 256));
    // A valid section placed after the garbage must still be found.
    garbage += "\n[General Preferences]\nToolLock=1\n";
    Profile p;
    p.loadText(garbage);
    EXPECT_EQ(p.getInt("General Preferences", "ToolLock", 0), 1);
    // The saved text may hold no byte below 0x20 other than newline and tab.
    for (const char c : p.text()) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u >= 0x20 || c == '\n' || c == '\t') << "control byte " << int(u) << " in saved text";
    }
}

TEST(Profile, SavesAtomicallyAndLoadsBack)
{
    test::TempDir dir;
    const auto path = dir / "daubwerk.ini";
    Profile missing;
    // A file that does not exist reports Missing and leaves the profile empty.
    EXPECT_EQ(missing.load(path), Profile::LoadResult::Missing);
    EXPECT_EQ(missing.text(), "");

    test::writeFile(path, "[Keep]\r\nMe=yes\r\n");
    Profile p;
    ASSERT_EQ(p.load(path), Profile::LoadResult::Loaded);
    p.writeInt("Lighting", "BackgroundColour", 200);
    ASSERT_TRUE(p.save(path));
    // Only the profile itself remains: no temporary file left beside it.
    int files = 0;
    // The directory must hold only the profile after saving. A temporary file written beside it
    // and renamed over it would otherwise show up in this count.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);

    Profile back;
    ASSERT_EQ(back.load(path), Profile::LoadResult::Loaded);
    EXPECT_EQ(back.getString("keep", "me", ""), "yes");
    EXPECT_EQ(back.getInt("Lighting", "BackgroundColour", 0), 200);

    // Saving into a directory that does not exist must fail, not create the directory.
    EXPECT_FALSE(p.save(dir / "no-such-dir" / "daubwerk.ini"));
}

// A profile that cannot be read, or not read whole, is never written back: the
// write would replace the keys that were not read.
TEST(Profile, OneThatWasNotReadWholeIsNotWrittenBack)
{
    const test::HangGuard guard;
    test::TempDir dir;

    const auto fifo = dir / "fifo.ini";
    // A FIFO is not a regular file. Opening one to read can block until a writer appears, and load
    // must report it as Unreadable.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Profile special;
    EXPECT_EQ(special.load(fifo), Profile::LoadResult::Unreadable);
    special.writeInt("Tip", "StartUp", 1);
    EXPECT_FALSE(special.save(fifo));
    // The failed save must not replace the FIFO with a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo)) << "not replaced";

    // Our keys at the top, then enough comment lines to pass the limit, then a
    // section of someone else's that must survive.
    const auto big = dir / "big.ini";
    std::string text = "[General Preferences]\nToolLock=1\n";
    // Each filler line is 1024 bytes: the ';', 1022 dashes and a newline. The loop stops once the
    // text passes kMaxFileBytes.
    const std::string filler = ";" + std::string(1022, '-') + "\n";
    while (text.size() <= Profile::kMaxFileBytes)
        text += filler;
    text += "[Theirs]\nLate=kept\n";
    test::writeFile(big, text);
    Profile cut;
    // The text is too large, yet the keys before the limit are still loaded.
    EXPECT_EQ(cut.load(big), Profile::LoadResult::TooLarge);
    EXPECT_EQ(cut.getInt("General Preferences", "ToolLock", 0), 1) << "what was read is used";
    EXPECT_FALSE(cut.hasKey("Theirs", "Late"));
    cut.writeInt("General Preferences", "ToolLock", 0);
    // Writes after a truncated load leave the profile unwritable.
    EXPECT_FALSE(cut.writable());
    EXPECT_FALSE(cut.save(big));
    // A save refused after a partial read must leave the file byte for byte as it was.
    EXPECT_TRUE(test::readFile(big) == text) << "the file is left as it was";

    // Replacing the content makes it a profile of its own again.
    cut.loadText("[A]\nB=1\n");
    // loadText replaced the whole content, so saving over the same path is allowed again.
    EXPECT_TRUE(cut.save(big));
}

} // namespace
} // namespace daub::platform

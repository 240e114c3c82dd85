/*
 * Tests the brush and paint data files: writing tables into an in-memory profile and reading them
 * back, the exact text of written sections, how malformed or oversized files are read, merging
 * chosen entries into a table under its size limit, saving and loading on disk, and the starter
 * set kept in the source tree. Every table starts from resetToDefault, which leaves one default
 * entry at index 0. Entries read from a file go at index 1 upward, so section Brush_n or Paint_n
 * becomes entry n. The later checks lean on that layout: sizes are always one more than the file's
 * entries, and comparisons skip index 0.
 */
#include "io/data_files.h"

#include "paint/effect_catalogue.h"
#include "platform/durable_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace daub {
namespace {

namespace fs = std::filesystem;

// Every stored field of a paint, so two paints compare as the file sees them.
auto storedFields(const Paint& p)
{
    // std::tuple compares element by element, so EXPECT_EQ on two of these checks each listed
    // field; a Paint field left out of this list is never compared.
    return std::tuple(p.name, p.notes, p.colourPath, p.bumpPath, p.selfIllumPath, p.shininessPath, p.opacityPath,
                      p.alphaPath, p.areaMode, p.level, p.colourOn, p.selfIllumOn, p.bumpOn, p.shininessOn,
                      p.opacityOn, p.effectId, p.bitmapPaint, p.wetness, p.dirtiness, p.xTiling, p.yTiling,
                      p.tileOrder, p.useImage, p.alphaFromCorner, p.specialA, p.specialB);
}

// Entry 1 carries edge values: a name with '=', notes with leading blanks, a negative dab count
// and rotation, sizes of 0 and 100000, and head bytes i * 7 cast to 8 bits, so byte 37 holds 259 -
// 256 = 3.
BrushTable sampleBrushes()
{
    BrushTable table;
    table.resetToDefault();
    Brush speckle;
    speckle.name = "Speckle = dots";       // '=' inside a value
    speckle.notes = "  leading blanks kept"; // stored quoted
    for (std::size_t i = 0; i < speckle.head.size(); ++i)
        speckle.head[i] = static_cast<std::uint8_t>(i * 7);
    speckle.bump = 2;
    speckle.dabCount = -3;
    speckle.spacingMode = 2;
    speckle.xSpacing = 12;
    speckle.ySpacing = 9;
    speckle.autoRepeat = 1;
    speckle.fadeTime = 40;
    speckle.rotation = -45;
    speckle.xSize = 0;
    speckle.ySize = 100000;
    speckle.feathering = 0;
    speckle.headType = 2;
    speckle.shape = 0;
    table.brushes.push_back(std::make_unique<Brush>(speckle));
    Brush plain;
    plain.name = "Plain";
    table.brushes.push_back(std::make_unique<Brush>(plain));
    return table;
}

// Three entries follow the default: a bitmap paint with its whole bitmap group set, a non-bitmap
// paint whose bitmap fields are dropped on write, and one that is a bitmap paint by its effect id
// alone, with bitmapPaint left at its default.
PaintTable samplePaints()
{
    PaintTable table;
    table.resetToDefault();
    Paint stamp;
    stamp.name = "Stamp";
    stamp.notes = "tiles of a brick wall";
    stamp.colourPath = "C:\\Maps\\Brick.bmp";
    stamp.alphaPath = "/maps/brick alpha.png";
    stamp.areaMode = 2;
    stamp.level = 128;
    stamp.colourOn = 0;
    stamp.bumpOn = 1;
    stamp.effectId = kBitmapPaintEffectId;
    stamp.bitmapPaint = 1;
    stamp.wetness = 3;
    stamp.dirtiness = 200;
    stamp.xTiling = 4;
    stamp.yTiling = 2;
    stamp.tileOrder = 1;
    // Positions 0 and 5 are set; the expected text in the section test shows them as Use Colour
    // BitMap=1 and Use Alpha BitMap=1.
    stamp.useImage = {1, 0, 0, 0, 0, 1};
    stamp.alphaFromCorner = 0;
    stamp.specialA = 17;
    stamp.specialB = 255;
    table.paints.push_back(std::make_unique<Paint>(stamp));
    Paint marble;
    marble.name = "Marble";
    marble.effectId = 28;
    marble.specialA = 40;
    marble.specialB = 90;
    // Not a bitmap paint: these are not written and read back as their defaults.
    marble.xTiling = 5;
    marble.colourPath = "lost.bmp";
    marble.alphaFromCorner = 0;
    table.paints.push_back(std::make_unique<Paint>(marble));
    // Stamps images by its effect id alone: its image keys must be kept all the same.
    Paint byEffect;
    byEffect.name = "By Effect";
    byEffect.effectId = kBitmapPaintEffectId;
    byEffect.colourPath = "tiles.bmp";
    byEffect.useImage[static_cast<int>(PaintImage::Colour)] = 1;
    table.paints.push_back(std::make_unique<Paint>(byEffect));
    return table;
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; on failure
// the caller still gets a table to compare.
template <class Table, class Write, class Read>
Table roundTrip(const Table& table, Write write, Read read)
{
    platform::Profile file;
    EXPECT_TRUE(write(file, table));
    platform::Profile reread;
    // Reloading from the text makes the read go through the parser rather than the writer's
    // in-memory sections.
    reread.loadText(file.text());
    Table back;
    back.resetToDefault();
    EXPECT_TRUE(read(reread, back));
    return back;
}

TEST(DataFiles, BrushesAndPaintsReadBackAsWritten)
{
    const BrushTable brushes = sampleBrushes();
    const BrushTable brushesBack = roundTrip(brushes, writeBrushes, readBrushes);
    // Three is the default entry plus the two sample brushes; Brush has its own operator==, so
    // each whole brush is compared.
    ASSERT_EQ(brushesBack.brushes.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_EQ(*brushesBack.brushes[i], *brushes.brushes[i]) << "brush " << i;

    const PaintTable paints = samplePaints();
    const PaintTable paintsBack = roundTrip(paints, writePaints, readPaints);
    ASSERT_EQ(paintsBack.paints.size(), 4u);
    // Entries 1 and 3 must come back unchanged, so entry 3 keeps its colour path and image keys
    // through its effect id alone.
    EXPECT_EQ(storedFields(*paintsBack.paints[1]), storedFields(*paints.paints[1]));
    EXPECT_EQ(storedFields(*paintsBack.paints[3]), storedFields(*paints.paints[3]));

    // The plain paint gets the bitmap group's defaults: tiling 1, corner alpha 1,
    // the rest 0 or empty.
    Paint expected = *paints.paints[2];
    expected.xTiling = 1;
    expected.colourPath.clear();
    expected.alphaFromCorner = 1;
    EXPECT_EQ(storedFields(*paintsBack.paints[2]), storedFields(expected));
}

// The exact text of a section: key names with their spelling, the order of the
// format, the head as upper-case hexadecimal with its checksum, and the bitmap group
// only where it belongs.
TEST(DataFiles, SectionsAreWrittenKeyByKeyInTheFormatsOrder)
{
    BrushTable brushes;
    brushes.resetToDefault();
    Brush brush;
    brush.name = "Tiny";
    brush.head[0] = 0xAB;
    // The head is 961 bytes, indices 0 to 960, and is written as 1922 hex digits followed by two
    // checksum digits.
    brush.head[960] = 0x01;
    brushes.brushes.push_back(std::make_unique<Brush>(brush));
    platform::Profile file;
    ASSERT_TRUE(writeBrushes(file, brushes));
    // 0xAB + 0x01 = 0xAC is the checksum.
    const std::string head = "AB" + std::string(959 * 2, '0') + "01" + "AC";
    // Only file entries are counted (BrushCount=1), keys the brush leaves alone carry Brush's
    // defaults such as X_Size=10 and Feathering=4, and two blank lines follow the General section.
    EXPECT_EQ(file.text(), "[General]\nBrushCount=1\n\n\n"
                           "[Brush_1]\nName=Tiny\nNotes=\nBrushHead=" + head + "\nBump=0\nNumberOfDabs=0\n"
                           "DabSpacing=0\nX Spacing=0\nY Spacing=0\nAutoRepeat=0\nTimeToFade=0\nRotation=0\n"
                           "X_Size=10\nY_Size=10\nFeathering=4\nBrush_Type=1\nBrush_Shape=1\n");

    PaintTable paints = samplePaints();
    // Keeping the default and Stamp only; the text shows kBitmapPaintEffectId written as 5000 and
    // the bitmap group written after the map switches.
    paints.paints.resize(2);
    platform::Profile paintFile;
    ASSERT_TRUE(writePaints(paintFile, paints));
    EXPECT_EQ(paintFile.text(),
              "[General]\nPaintCount=1\n\n\n"
              "[Paint_1]\nName=Stamp\nNotes=tiles of a brick wall\nAOE Level=128\nWash / Highlight=2\n"
              "Colour Map=0\nSelf Illumination Map=0\nBump Map=1\nShininess Map=0\nOpacity Map=0\n"
              "Special Paint No.=5000\nBitmap Paint=1\nWetness=3\nDirtiness=200\nSpecial A:=17\nSpecial B:=255\n"
              "X Tiling=4\nY Tiling=2\nTile Sequence=1\nUse Colour BitMap=1\nUse Bump BitMap=0\n"
              "Use Self Illum BitMap=0\nUse Opacity BitMap=0\nUse Shininess BitMap=0\nUse Alpha BitMap=1\n"
              "Alpha From Top Left=0\nColour Path=C:\\Maps\\Brick.bmp\nBump Path=\nSelf Illum Path=\n"
              "Shininess Path=\nOpacity Path=\nAlpha Path=/maps/brick alpha.png\n");
}

// One hostile brush file: its text, whether readBrushes should call it a brush file, how many
// entries it should add, and the name expected for entry 1.
struct HostileCase {
    const char* fault;
    std::string text;
    bool isBrushFile;
    std::size_t entries;  // read into a table holding only its default
    std::string firstName; // of entry 1, when there is one
};

class HostileBrushFile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBrushFile, LoadsWhatTheFormatSays)
{
    const HostileCase& c = GetParam();
    platform::Profile file;
    file.loadText(c.text);
    BrushTable table;
    table.resetToDefault();
    // The return value says whether the file is a brush file; it does not depend on how many
    // entries load, as the negative-count case shows.
    EXPECT_EQ(readBrushes(file, table), c.isBrushFile);
    // One more than the expected entries, because the default stays at index 0.
    ASSERT_EQ(table.brushes.size(), 1 + c.entries);
    if (c.entries > 0) {
        EXPECT_EQ(table.brushes[1]->name, c.firstName);
    }
}

// Sections numbered from..to, each named B followed by its number, for counts that point past or
// before the sections present.
std::string sections(int from, int to)
{
    std::string text;
    for (int n = from; n <= to; ++n)
        text += "[Brush_" + std::to_string(n) + "]\nName=B" + std::to_string(n) + "\n";
    return text;
}

// The string starts with a NUL byte, so the case builds its std::string from sizeof minus the
// terminator rather than stopping at the first NUL.
constexpr char kBinary[] = "\x00\xff\n[General]\nBrushCount=1\n\x01\x02\x03\n[Brush_1]\nName=Ok\n\xfe";

// Counts are capped at 99 file entries, and counted sections that are missing load with the
// section's own name. A count of -1 counts as a missing key, while -5 still makes a brush file
// with no entries. The name generator returns "case" plus the row index because the fault texts
// contain characters gtest does not allow in test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileBrushFile,
    ::testing::Values(
        HostileCase{"no count key: not a brush file", "[Brush_1]\nName=A\n", false, 0, ""},
        HostileCase{"a count of -1 reads as a missing key", "[General]\nBrushCount=-1\n", false, 0, ""},
        HostileCase{"a paint file is not a brush file", "[General]\nPaintCount=3\n", false, 0, ""},
        HostileCase{"negative count: no entries, not a negative table size", "[General]\nBrushCount=-5\n", true, 0, ""},
        HostileCase{"150 loads 99", "[General]\nBrushCount=150\n" + sections(1, 150), true, 99, "B1"},
        HostileCase{"2^31 saturates and loads 99", "[General]\nBrushCount=2147483648\n", true, 99, "Brush_1"},
        HostileCase{"missing Name: the section name", "[General]\nBrushCount=1\n[Brush_1]\nBump=1\n", true, 1,
                    "Brush_1"},
        HostileCase{"a section past the count is not read", "[General]\nBrushCount=1\n" + sections(200, 200), true,
                    1, "Brush_1"},
        HostileCase{"duplicate sections: the first value wins",
                    "[General]\nBrushCount=1\n[Brush_1]\nName=First\n[Brush_1]\nName=Second\n", true, 1, "First"},
        HostileCase{"Windows file: CRLF, any letter case",
                    "[GENERAL]\r\nbrushcount=1\r\n[brush_1]\r\nNAME=Soft Round\r\n", true, 1, "Soft Round"},
        HostileCase{"a 1 MB name is read up to 255 characters",
                    "[General]\nBrushCount=1\n[Brush_1]\nName=" + std::string(1 << 20, 'n') + "\n", true, 1,
                    std::string(255, 'n')},
        HostileCase{"binary bytes around the lines that parse",
                    std::string(kBinary, sizeof kBinary - 1), true, 1, "Ok"}),
    [](const ::testing::TestParamInfo<HostileCase>& row) { return "case" + std::to_string(row.index); });

// Values are read as their leading integer (12abc gives 12), an empty value takes the field's
// default, and keys match in any letter case and with or without a blank before '='.
TEST(DataFiles, FieldsAreReadAsTheWindowsFunctionsReadThem)
{
    platform::Profile file;
    file.loadText("[General]\nBrushCount=1\nPaintCount=1\n"
                  "[Brush_1]\nBump=300\nX_Size=0\nY_Size=100000\nRotation=12abc\nFeathering=\nDabSpacing=x\n"
                  "[Paint_1]\nSpecial A: =7\nspecial b:=8\nUse Alpha BitMap=257\n");
    const Brush brush = readBrushEntry(file, 1);
    EXPECT_EQ(brush.bump, 44) << "8-bit field: 300 mod 256";
    EXPECT_EQ(brush.xSize, 0);
    EXPECT_EQ(brush.ySize, 100000) << "sizes are kept; the head mask bounds them";
    EXPECT_EQ(brush.rotation, 12);
    EXPECT_EQ(brush.feathering, 4) << "an empty value takes the default";
    EXPECT_EQ(brush.spacingMode, 0) << "a value without digits is 0";
    EXPECT_EQ(brush.headType, 1);
    const Paint paint = readPaintEntry(file, 1);
    EXPECT_EQ(paint.specialA, 7) << "the key written with its trailing space";
    EXPECT_EQ(paint.specialB, 8) << "and without it, in another case";
    // 257 in an 8-bit field keeps 257 - 256 = 1.
    EXPECT_EQ(paint.useImage[static_cast<int>(PaintImage::Alpha)], 1);
    // Paint_1 has no effect key, so the effect id stays 0.
    EXPECT_EQ(paint.effectId, 0) << "a missing effect id paints as the default effect";
}

// Every malformed value must leave the whole head as created, with no bytes copied in part, so
// both the first byte and the last are checked.
TEST(DataFiles, ABadHeadLeavesTheHeadAsCreated)
{
    // 1920 zeros fill bytes 0 to 959, "ff" is byte 960, and the checksum "FF" equals their sum of
    // 255, which also shows that lower-case digits are accepted.
    const std::string good = std::string(960 * 2, '0') + "ff" + "FF"; // last byte 255, checksum 255
    const struct {
        const char* fault;
        std::string value;
        bool read;
    } cases[] = {
        {"well formed, lower-case digits", good, true},
        {"one digit short (odd length)", good.substr(1), false},
        {"one byte short", good.substr(2), false},
        {"a non-hex digit", "g" + good.substr(1), false},
        {"wrong checksum", good.substr(0, good.size() - 2) + "FE", false},
        {"1 MB of digits", std::string(1 << 20, '0'), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        platform::Profile file;
        file.loadText("[Brush_1]\nBrushHead=" + c.value + "\n");
        const Brush brush = readBrushEntry(file, 1);
        EXPECT_EQ(brush.head[960], c.read ? 255 : 0) << c.fault;
        EXPECT_EQ(brush.head[0], 0) << c.fault;
    }
}

// listDataFileEntries lists every counted section, including absent ones under their section name
// (Brush_2 here), and gives an empty result when the file's count key belongs to the other kind.
TEST(DataFiles, MergeListsEveryEntryAndStopsAtTheTableLimits)
{
    platform::Profile file;
    file.loadText("[General]\nBrushCount=3\n[Brush_1]\nName=One\n[Brush_3]\nName=Three\n");
    const auto entries = listDataFileEntries(file, DataKind::Brushes);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    EXPECT_EQ((*entries)[1].name, "Brush_2");
    EXPECT_EQ((*entries)[2].section, 3);
    EXPECT_FALSE(listDataFileEntries(file, DataKind::Paints));

    // Pads a table with default-constructed brushes until it holds size entries, the default one
    // included.
    auto tableOf = [](std::size_t size) {
        BrushTable table;
        table.resetToDefault();
        while (table.brushes.size() < size)
            table.brushes.push_back(std::make_unique<Brush>());
        return table;
    };
    // Section numbers from the file, appended in this order rather than in section order.
    const int selection[] = {3, 1, 2};
    BrushTable small = tableOf(1);
    ASSERT_TRUE(readSelectedBrushes(file, selection, small));
    ASSERT_EQ(small.brushes.size(), 4u);
    EXPECT_EQ(small.brushes[1]->name, "Three") << "appended in list order";
    EXPECT_EQ(small.brushes[2]->name, "One");

    const struct {
        std::size_t before, after;
    } limits[] = {{97, 99}, {98, 99}, {99, 100}, {100, 100}};
    for (const auto& l : limits) {
        BrushTable table = tableOf(l.before);
        EXPECT_TRUE(readSelectedBrushes(file, selection, table));
        EXPECT_EQ(table.brushes.size(), l.after) << "merging into " << l.before;
    }

    // A file without BrushCount is refused and the table is left untouched.
    platform::Profile notBrushes;
    notBrushes.loadText("[General]\nPaintCount=3\n");
    BrushTable unchanged = tableOf(1);
    EXPECT_FALSE(readSelectedBrushes(notBrushes, selection, unchanged));
    EXPECT_EQ(unchanged.brushes.size(), 1u);
}

// The table holds six entries before a file counting 99 paints is loaded, and the result stops at
// 100.
TEST(DataFiles, ALoadNeverGrowsATableBeyondItsLimit)
{
    platform::Profile file;
    file.loadText("[General]\nPaintCount=99\n");
    PaintTable table;
    table.resetToDefault();
    for (int i = 0; i < 5; ++i)
        table.paints.push_back(std::make_unique<Paint>());
    ASSERT_TRUE(readPaints(file, table));
    EXPECT_EQ(table.paints.size(), 100u);
}

// Each test gets its own temporary directory, and the data file sits at a fixed name inside it.
class DataFileOnDisk : public ::testing::Test {
protected:
    fs::path path() const { return dir / "Paints.Dat"; }
    test::TempDir dir;
};

TEST_F(DataFileOnDisk, SavingFewerEntriesKeepsTheOtherSections)
{
    // CRLF lines, a foreign section and a foreign key in General, plus ten paint sections with
    // bitmap keys: the save must keep whatever it does not own.
    std::string old = "[Mine]\r\nKeep=this\r\n[General]\r\nPaintCount=10\r\nAuthor=someone\r\n";
    for (int n = 1; n <= 10; ++n)
        old += "[Paint_" + std::to_string(n) + "]\r\nName=Old" + std::to_string(n) +
               "\r\nX Tiling=7\r\nColour Path=old.bmp\r\n";
    test::writeFile(path(), old);

    PaintTable three;
    three.resetToDefault();
    for (const char* name : {"A", "B", "C"}) {
        three.paints.push_back(std::make_unique<Paint>());
        three.paints.back()->name = name;
    }
    // Writing three entries over a file that counts ten: PaintCount becomes 3, Paint_1 to Paint_3
    // are replaced whole, and Paint_4 to Paint_10 stay in the file.
    ASSERT_EQ(savePaintFile(path(), three), DataFileResult::Ok);

    platform::Profile written;
    ASSERT_EQ(written.load(path()), platform::Profile::LoadResult::Loaded);
    EXPECT_EQ(written.getInt("General", "PaintCount", -1), 3);
    EXPECT_EQ(written.getString("General", "Author", ""), "someone");
    EXPECT_EQ(written.getString("Mine", "Keep", ""), "this");
    for (int n = 4; n <= 10; ++n)
        EXPECT_EQ(written.getString("Paint_" + std::to_string(n), "Name", ""), "Old" + std::to_string(n));
    // A rewritten section keeps nothing of the bitmap paint it replaced.
    EXPECT_FALSE(written.hasKey("Paint_1", "X Tiling"));
    EXPECT_FALSE(written.hasKey("Paint_1", "Colour Path"));

    PaintTable back;
    back.resetToDefault();
    ASSERT_EQ(loadPaintFile(path(), back), DataFileResult::Ok);
    // Sections 4 to 10 are still present but lie past the count, so they are not read.
    ASSERT_EQ(back.paints.size(), 4u) << "only the 3 counted are read back";
    EXPECT_EQ(back.paints[3]->name, "C");
    // Entry 1 is not a bitmap paint, so it gets the bitmap group's default tiling of 1 and not the
    // old section's 7.
    EXPECT_EQ(back.paints[1]->xTiling, 1);
}

TEST_F(DataFileOnDisk, FailedOrPointlessWritesLeaveTheOldFile)
{
    const std::string old = "[General]\nPaintCount=1\n[Paint_1]\nName=Old\n";
    test::writeFile(path(), old);

    PaintTable onlyDefault;
    onlyDefault.resetToDefault();
    // A table holding only its default has nothing to save; the old file is kept, and no file is
    // created at a new path.
    EXPECT_EQ(savePaintFile(path(), onlyDefault), DataFileResult::NothingToWrite);
    EXPECT_EQ(savePaintFile(dir / "new.dat", onlyDefault), DataFileResult::NothingToWrite);
    EXPECT_FALSE(fs::exists(dir / "new.dat"));

    // The temporary beside the file cannot be created: the write fails whole.
    fs::path temporary = path();
    temporary += platform::savingSuffix();
    // A non-empty directory at the temporary's path keeps the save from creating its temporary
    // there.
    fs::create_directories(temporary / "occupied");
    EXPECT_EQ(savePaintFile(path(), samplePaints()), DataFileResult::WriteFailed);
    EXPECT_EQ(test::readFile(path()), old);
    fs::remove_all(temporary);

    // A file that cannot be read whole is not replaced by one that lost its sections.
    ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);
    EXPECT_EQ(savePaintFile(dir / "fifo.dat", samplePaints()), DataFileResult::WriteFailed);
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.dat"));
    PaintTable table;
    table.resetToDefault();
    EXPECT_EQ(loadPaintFile(dir / "fifo.dat", table), DataFileResult::Unreadable);
    EXPECT_EQ(loadPaintFile(dir / "none.dat", table), DataFileResult::Missing);
    test::writeFile(dir / "brushes.dat", "[General]\nBrushCount=2\n");
    // A file counting brushes is not a paint file.
    EXPECT_EQ(loadPaintFile(dir / "brushes.dat", table), DataFileResult::NotADataFile);
    // None of the failed loads changed the table, which still holds only its default.
    EXPECT_EQ(table.paints.size(), 1u);

    ASSERT_EQ(savePaintFile(path(), samplePaints()), DataFileResult::Ok);
    ASSERT_EQ(loadPaintFile(path(), table), DataFileResult::Ok);
    // Default plus the three sample paints; this load follows the failed ones and still gives 4
    // entries.
    EXPECT_EQ(table.paints.size(), 4u);
}

} // namespace
} // namespace daub

namespace daub {
namespace {

// The starter set the program copies into a new home: every brush and paint reads,
// the paints cover each effect of the catalogue once plus the stamp paint, names are
// distinct, and the files read back unchanged after the program rewrites them.
TEST(StarterSet, ReadsWholeAndCoversEveryEffect)
{
    // DAUB_SOURCE_DIR is given at build time; the starter files sit in its data directory.
    const fs::path data = fs::path(DAUB_SOURCE_DIR) / "data";
    BrushTable brushes;
    brushes.resetToDefault();
    ASSERT_EQ(loadBrushFile(data / "Brushes.Dat", brushes), DataFileResult::Ok);
    PaintTable paints;
    paints.resetToDefault();
    ASSERT_EQ(loadPaintFile(data / "Paints.Dat", paints), DataFileResult::Ok);

    EXPECT_GE(brushes.brushes.size(), 11u);
    std::set<std::string> names;
    // This loop includes the default brush at index 0, so no starter brush may share its name.
    for (const auto& brush : brushes.brushes)
        EXPECT_TRUE(names.insert(brush->name).second) << brush->name;
    // Finds a brush whose head is stored in the file rather than generated, and that head must
    // have at least one nonzero byte.
    auto stored = std::ranges::find_if(brushes.brushes, [](const auto& b) {
        return b->headType != static_cast<std::int32_t>(HeadType::Generated);
    });
    ASSERT_NE(stored, brushes.brushes.end());
    EXPECT_TRUE(std::ranges::any_of((*stored)->head, [](std::uint8_t v) { return v != 0; }))
        << "a stored-head brush has its head";

    std::multiset<std::int32_t> effects;
    names.clear();
    // Starts at 1: the default paint's effect and name are not part of the starter set.
    for (std::size_t i = 1; i < paints.paints.size(); ++i) {
        effects.insert(paints.paints[i]->effectId);
        EXPECT_TRUE(names.insert(paints.paints[i]->name).second) << paints.paints[i]->name;
    }
    // A multiset makes a duplicated or missing effect a mismatch: the stamp effect once, then each
    // other catalogue effect once.
    std::multiset<std::int32_t> expected{kBitmapPaintEffectId};
    for (const EffectInfo& effect : effectList())
        if (effect.id != EffectId::BitmapPaint)
            expected.insert(static_cast<std::int32_t>(effect.id));
    EXPECT_EQ(effects, expected);
    for (const auto& paint : paints.paints)
        if (paint->isBitmapPaint()) {
            // A bitmap paint's colour path is taken relative to the data directory.
            EXPECT_TRUE(fs::is_regular_file(data / paint->colourPath)) << paint->colourPath;
        }

    // Written by the program and read again: the same tables.
    platform::Profile rewritten;
    // Brushes and paints go into one profile; they share General through their separate count
    // keys.
    ASSERT_TRUE(writeBrushes(rewritten, brushes));
    ASSERT_TRUE(writePaints(rewritten, paints));
    BrushTable brushesBack;
    brushesBack.resetToDefault();
    PaintTable paintsBack;
    paintsBack.resetToDefault();
    ASSERT_TRUE(readBrushes(rewritten, brushesBack));
    ASSERT_TRUE(readPaints(rewritten, paintsBack));
    ASSERT_EQ(brushesBack.brushes.size(), brushes.brushes.size());
    for (std::size_t i = 1; i < brushes.brushes.size(); ++i)
        EXPECT_EQ(*brushesBack.brushes[i], *brushes.brushes[i]);
    ASSERT_EQ(paintsBack.paints.size(), paints.paints.size());
    for (std::size_t i = 1; i < paints.paints.size(); ++i)
        EXPECT_EQ(storedFields(*paintsBack.paints[i]), storedFields(*paints.paints[i]));
}

} // namespace
} // namespace daub

/*
 * Checks that readFileBytes and readFileStart read only regular files, and reach them through
 * symlinks when needed. FIFOs, directories and devices come back as CannotOpen, and absent targets
 * as NotFound. It also checks that the size limits are inclusive, and what the complete flag means
 * at those limits.
 */
#include "platform/file_bytes.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace daub::platform {
namespace {

namespace fs = std::filesystem;

// Whatever sits in place of a file must be refused without blocking: a FIFO with
// no writer blocks a plain open() for ever, and /dev/zero never ends.
TEST(FileBytes, OnlyRegularFilesAreReadAndNothingBlocks)
{
    // Made first so it covers every read below, including the opens of the FIFO.
    const test::HangGuard guard;
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
    // "gone" is never created, so this link resolves to nothing and must count as missing.
    fs::create_symlink(dir / "gone", dir / "dangling");
    test::writeFile(dir / "real", "bytes");
    // The only entry expected to read: a link to a regular file is followed to its five bytes.
    fs::create_symlink(dir / "real", dir / "link-to-real");

    struct Case {
        fs::path path;
        FileReadError expected;
    };
    // A path under a regular file is NotFound, the same as a missing file, not CannotOpen.
    const Case cases[] = {
        {dir / "fifo", FileReadError::CannotOpen},
        {dir / "link-to-fifo", FileReadError::CannotOpen},
        {dir / "folder", FileReadError::CannotOpen},
        {"/dev/zero", FileReadError::CannotOpen},
        {dir / "missing", FileReadError::NotFound},
        {dir / "dangling", FileReadError::NotFound},
        {dir / "real" / "under-a-file", FileReadError::NotFound},
        {dir / "link-to-real", FileReadError::None},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(readFileBytes(c.path, bytes), c.expected) << c.path;
        std::string text;
        bool complete = true;
        EXPECT_EQ(readFileStart(c.path, text, 100, complete), c.expected) << c.path;
        // A refused read must leave the text empty, never holding part of something.
        EXPECT_EQ(text, c.expected == FileReadError::None ? "bytes" : "") << c.path;
    }
}

TEST(FileBytes, StartOfAFileSaysWhetherItWasAllOfIt)
{
    test::TempDir dir;
    test::writeFile(dir / "five", "12345");
    test::writeFile(dir / "empty", "");
    struct Case {
        const char* file;
        std::size_t maxBytes;
        std::string bytes;
        bool complete;
    };
    // Complete means nothing was left unread, so a zero limit is complete only for the empty file.
    const Case cases[] = {
        {"five", 5, "12345", true},  // exactly the limit is whole
        {"five", 4, "1234", false},  // one byte over is not
        {"five", 0, "", false},
        {"empty", 0, "", true},
    };
    for (const Case& c : cases) {
        std::string text;
        // Starts opposite to the expected value, so the check fails unless readFileStart sets the
        // flag.
        bool complete = !c.complete;
        ASSERT_EQ(readFileStart(dir / c.file, text, c.maxBytes, complete), FileReadError::None);
        EXPECT_EQ(text, c.bytes) << c.file << " " << c.maxBytes;
        EXPECT_EQ(complete, c.complete) << c.file << " " << c.maxBytes;
    }

    std::vector<std::uint8_t> bytes;
    // A limit of 4 refuses the 5-byte file and leaves the vector empty; 5 is accepted.
    EXPECT_EQ(readFileBytes(dir / "five", bytes, 4), FileReadError::TooLarge);
    EXPECT_TRUE(bytes.empty());
    ASSERT_EQ(readFileBytes(dir / "five", bytes, 5), FileReadError::None);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "12345");
}

} // namespace
} // namespace daub::platform

#include "platform/link_transport.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace daub::platform {
namespace {

// A pid that belonged to a process which has ended: a child that exited at once.
pid_t deadPid()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST(AtomTable, AddFindRemoveIsReferenceCountedPerProcess)
{
    test::TempDir dir;
    AtomTable mine(dir.path());
    EXPECT_FALSE(mine.find(kRunningAtomName));
    ASSERT_TRUE(mine.add(kRunningAtomName));
    ASSERT_TRUE(mine.add(kRunningAtomName)); // a second add by the same process is one reference
    EXPECT_TRUE(std::filesystem::exists(dir / "DaubLink:Running"));
    EXPECT_TRUE(mine.find(kRunningAtomName));

    // Another live process (our parent stands in for it) holds it too.
    AtomTable other(dir.path());
    other.setOwnPid(getppid());
    ASSERT_TRUE(other.add(kRunningAtomName));
    ASSERT_TRUE(mine.remove(kRunningAtomName));
    EXPECT_TRUE(mine.find(kRunningAtomName)) << "still held by the other process";
    EXPECT_FALSE(mine.remove(kRunningAtomName)) << "this process holds no reference any more";
    ASSERT_TRUE(other.remove(kRunningAtomName));
    EXPECT_FALSE(mine.find(kRunningAtomName));
    EXPECT_FALSE(std::filesystem::exists(dir / "DaubLink:Running"));
}

TEST(AtomTable, MarkerOfAKilledProcessIsStale)
{
    test::TempDir dir;
    AtomTable killed(dir.path());
    killed.setOwnPid(deadPid());
    ASSERT_TRUE(killed.add(kRunningAtomName));
    AtomTable observer(dir.path());
    EXPECT_FALSE(observer.find(kRunningAtomName));
    EXPECT_FALSE(std::filesystem::exists(dir / "DaubLink:Running")) << "the stale marker is cleaned up";

    // A marker holding garbage is not a running program either.
    test::writeFile(dir / "DaubLink:Running", "not a pid\n\x01\x02");
    EXPECT_FALSE(observer.find(kRunningAtomName));
}

TEST(AtomTable, RefusesNamesThatEscapeTheDirectory)
{
    test::TempDir dir;
    AtomTable table(dir.path());
    for (const char* name : {"", ".", "..", "../evil", "a/b", "line\nbreak"})
        EXPECT_FALSE(table.add(name)) << name;
    EXPECT_FALSE(table.add(std::string(201, 'x')));
    EXPECT_TRUE(table.add(std::string(200, 'x')));
}

TEST(LinkRuntimeDirectory, IsPrivateAndRefusedWhenNot)
{
    test::TempDir runtime;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);

    const auto dir = linkRuntimeDirectory();
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(*dir, runtime / "daubwerk-link");
    struct stat st{};
    ASSERT_EQ(stat(dir->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Opened up by someone: no longer trusted.
    chmod(dir->c_str(), 0777);
    EXPECT_FALSE(linkRuntimeDirectory().has_value());
    // A symlink planted in its place is not followed.
    std::filesystem::remove(*dir);
    test::TempDir elsewhere;
    chmod(elsewhere.path().c_str(), 0700);
    std::filesystem::create_directory_symlink(elsewhere.path(), *dir);
    EXPECT_FALSE(linkRuntimeDirectory().has_value());

    // Without XDG_RUNTIME_DIR: a directory named with the uid in the temp directory,
    // refused when someone else made it first.
    unsetenv("XDG_RUNTIME_DIR");
    test::TempDir temp;
    const char* savedTmp = std::getenv("TMPDIR");
    const std::string savedTmpValue = savedTmp ? savedTmp : "";
    setenv("TMPDIR", temp.path().c_str(), 1);
    const auto fallback = linkRuntimeDirectory();
    ASSERT_TRUE(fallback.has_value());
    EXPECT_EQ(*fallback, temp / ("daubwerk-link-" + std::to_string(getuid())));
    if (getuid() == 0) {
        ASSERT_EQ(chown(fallback->c_str(), 4321, 4321), 0);
        EXPECT_FALSE(linkRuntimeDirectory().has_value()) << "a directory of another user is not used";
    }

    if (savedTmp)
        setenv("TMPDIR", savedTmpValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
    if (saved)
        setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace daub::platform

#include "platform/link_transport.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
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

// Field 22 of /proc/PID/stat, read here without the program's parser.
std::uint64_t startTimeOf(pid_t pid)
{
    const std::string stat = test::readFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        fields >> field;
    return std::stoull(field);
}

// A pid in a marker may since have been given to an unrelated process: the start
// time recorded beside it tells them apart. Lines of a pid alone (older markers)
// are still honoured by the pid.
TEST(AtomTable, AReusedPidIsNotAHolder)
{
    test::TempDir dir;
    const auto marker = dir / "DaubLink:Running";
    AtomTable mine(dir.path());
    ASSERT_TRUE(mine.add(kRunningAtomName));
    EXPECT_EQ(test::readFile(marker), std::to_string(getpid()) + " " + std::to_string(startTimeOf(getpid())) + "\n");
    ASSERT_TRUE(mine.remove(kRunningAtomName));

    // Our parent is alive and stands in for the process that got the pid.
    const pid_t other = getppid();
    const std::string pid = std::to_string(other);
    struct Case {
        const char* what;
        std::string marker;
        bool running;
    };
    const Case cases[] = {
        {"the holder itself", pid + " " + std::to_string(startTimeOf(other)) + "\n", true},
        {"another process with the holder's pid", pid + " " + std::to_string(startTimeOf(other) + 1) + "\n", false},
        {"an older marker without start time", pid + "\n", true},
        {"a start time that is not a number", pid + " soon\n", false},
    };
    AtomTable observer(dir.path());
    for (const Case& c : cases) {
        test::writeFile(marker, c.marker);
        EXPECT_EQ(observer.find(kRunningAtomName), c.running) << c.what;
        EXPECT_EQ(std::filesystem::exists(marker), c.running) << c.what << ": a stale marker is removed";
    }

    // A line of our own pid left by an earlier process is taken over, not doubled.
    test::writeFile(marker, std::to_string(getpid()) + " 1\n");
    ASSERT_TRUE(mine.add(kRunningAtomName));
    EXPECT_EQ(test::readFile(marker), std::to_string(getpid()) + " " + std::to_string(startTimeOf(getpid())) + "\n");
    EXPECT_EQ(processStartTime(getpid()), startTimeOf(getpid()));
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

    // Opened up by someone: no longer trusted, and the refusal says why.
    chmod(dir->c_str(), 0777);
    std::string refusal;
    EXPECT_FALSE(linkRuntimeDirectory(&refusal).has_value());
    EXPECT_EQ(refusal, "the link directory " + dir->string() + " is open to other users (mode 0777)");
    // A symlink planted in its place is not followed.
    std::filesystem::remove(*dir);
    test::TempDir elsewhere;
    chmod(elsewhere.path().c_str(), 0700);
    std::filesystem::create_directory_symlink(elsewhere.path(), *dir);
    EXPECT_FALSE(linkRuntimeDirectory(&refusal).has_value());
    EXPECT_EQ(refusal, "the link directory " + dir->string() + " is a symbolic link");
    // A file in its place.
    std::filesystem::remove(*dir);
    test::writeFile(*dir, "");
    EXPECT_FALSE(linkRuntimeDirectory(&refusal).has_value());
    EXPECT_EQ(refusal, "the link directory " + dir->string() + " is not a directory");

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

// A child process that runs fn and is then killed (ends without cleaning up).
template <typename Fn>
void inKilledChild(Fn&& fn)
{
    const pid_t child = fork();
    if (child == 0) {
        fn();
        _exit(0); // no destructors: whatever it made stays behind, as after a kill
    }
    int status = 0;
    waitpid(child, &status, 0);
}

TEST(LinkWindow, PostsNamedMessagesAndFailsQuietlyToTheDead)
{
    test::TempDir dir;
    auto painter = LinkWindow::open(dir.path());
    auto host = LinkWindow::open(dir.path());
    ASSERT_TRUE(painter && host);
    EXPECT_NE(painter->id(), host->id());
    EXPECT_TRUE(std::filesystem::exists(linkWindowPath(dir.path(), host->id())));

    EXPECT_FALSE(painter->receive().has_value());
    ASSERT_TRUE(host->post(painter->id(), {"DaubLink:MaxCalling", host->id(), 0}));
    ASSERT_TRUE(host->post(painter->id(), {"DaubLink:DaubLinkMaxMesh", 0xFFFFFFFF, 0x80000001}));
    const auto first = painter->wait(std::chrono::seconds(5));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "DaubLink:MaxCalling");
    EXPECT_EQ(first->wParam, host->id());
    const auto second = painter->receive();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->wParam, 0xFFFFFFFFu);
    EXPECT_EQ(second->lParam, 0x80000001u);

    // Garbage from a stranger is dropped, not taken for a message.
    const int raw = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, linkWindowPath(dir.path(), painter->id()).c_str());
    ASSERT_EQ(sendto(raw, "DLM1xx", 6, 0, reinterpret_cast<sockaddr*>(&address), sizeof address), 6);
    close(raw);
    EXPECT_FALSE(painter->receive().has_value());

    // A window that closed, or whose process was killed, takes nothing and says so
    // only by the result; the killed one's socket is cleaned up.
    const LinkWindowId closed = host->id();
    host.reset();
    EXPECT_FALSE(painter->post(closed, {"DaubLink:DaubLinkReplying", 1, 0}));
    LinkWindowId killed = 0;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    inKilledChild([&] {
        auto window = LinkWindow::open(dir.path());
        const LinkWindowId id = window ? window->id() : 0;
        (void)!write(pipeFds[1], &id, sizeof id);
        _exit(0);
    });
    ASSERT_EQ(read(pipeFds[0], &killed, sizeof killed), static_cast<ssize_t>(sizeof killed));
    close(pipeFds[0]);
    close(pipeFds[1]);
    ASSERT_NE(killed, 0u);
    EXPECT_TRUE(std::filesystem::exists(linkWindowPath(dir.path(), killed)));
    EXPECT_FALSE(painter->post(killed, {"DaubLink:DaubLinkReplying", 1, 0}));
    EXPECT_FALSE(std::filesystem::exists(linkWindowPath(dir.path(), killed)));
}

TEST(LinkWindow, BroadcastReachesEveryLiveWindowButItsOwn)
{
    test::TempDir dir;
    auto host = LinkWindow::open(dir.path());
    auto a = LinkWindow::open(dir.path());
    auto b = LinkWindow::open(dir.path());
    ASSERT_TRUE(host && a && b);
    inKilledChild([&] {
        auto window = LinkWindow::open(dir.path());
        _exit(window ? 0 : 1); // killed while its window is open
    });
    EXPECT_EQ(host->broadcast({"DaubLink:SICalling", host->id(), 0}), 2);
    for (const auto* window : {&*a, &*b}) {
        const auto got = window->wait(std::chrono::seconds(5));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->name, "DaubLink:SICalling");
        EXPECT_EQ(got->wParam, host->id());
    }
    EXPECT_FALSE(host->receive().has_value());
    int sockets = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        sockets += entry.path().filename().string().starts_with("window-") ? 1 : 0;
    EXPECT_EQ(sockets, 3) << "the killed process's socket was removed by the broadcast";
}

bool systemObjectExists(const std::filesystem::path& dir)
{
    return std::filesystem::exists("/dev/shm" + SharedBlock::systemName(dir, kLinkMappingName));
}

TEST(SharedBlock, OneMappingOfTheNameAtATime)
{
    test::TempDir dir;
    SharedBlock::Error error{};
    SharedBlock sender = SharedBlock::create(dir.path(), kLinkMappingName, 4096, error);
    ASSERT_EQ(error, SharedBlock::Error::None);
    ASSERT_EQ(sender.view().size(), 4096u);
    EXPECT_EQ(sender.view()[100], 0) << "fresh memory is zero";
    sender.view()[100] = 42;
    struct stat st{};
    ASSERT_EQ(stat(("/dev/shm" + SharedBlock::systemName(dir.path(), kLinkMappingName)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    sender.unmap();
    EXPECT_TRUE(sender.held());

    // While the sender holds it, nobody can create another one of the name.
    SharedBlock second = SharedBlock::create(dir.path(), kLinkMappingName, 4096, error);
    EXPECT_EQ(error, SharedBlock::Error::AlreadyExists);
    EXPECT_FALSE(second.held());
    // Another runtime directory is another namespace.
    test::TempDir otherDir;
    SharedBlock elsewhere = SharedBlock::create(otherDir.path(), kLinkMappingName, 16, error);
    EXPECT_EQ(error, SharedBlock::Error::None);

    SharedBlock receiver = SharedBlock::open(dir.path(), kLinkMappingName, error);
    ASSERT_EQ(error, SharedBlock::Error::None);
    ASSERT_EQ(receiver.view().size(), 4096u);
    EXPECT_EQ(receiver.view()[100], 42);
    // The sender lets go first; the receiver's view stays good until it is done.
    sender.release();
    EXPECT_FALSE(systemObjectExists(dir.path()));
    EXPECT_EQ(receiver.view()[100], 42);
    receiver.release();

    SharedBlock gone = SharedBlock::open(dir.path(), kLinkMappingName, error);
    EXPECT_EQ(error, SharedBlock::Error::OpenFailed);
    SharedBlock empty = SharedBlock::create(dir.path(), kLinkMappingName, 0, error);
    EXPECT_EQ(error, SharedBlock::Error::CreateFailed);
    EXPECT_FALSE(systemObjectExists(dir.path())) << "a failed create leaves nothing";
}

TEST(SharedBlock, MappingOfAKilledSenderIsStale)
{
    test::TempDir dir;
    inKilledChild([&] {
        SharedBlock::Error error{};
        SharedBlock block = SharedBlock::create(dir.path(), kLinkMappingName, 64, error);
        _exit(block.held() ? 0 : 1); // killed while it holds the mapping
    });
    ASSERT_TRUE(systemObjectExists(dir.path()));
    SharedBlock::Error error{};
    SharedBlock fresh = SharedBlock::create(dir.path(), kLinkMappingName, 128, error);
    EXPECT_EQ(error, SharedBlock::Error::None);
    EXPECT_EQ(fresh.view().size(), 128u);
    fresh.release();
    EXPECT_FALSE(systemObjectExists(dir.path()));
}

} // namespace
} // namespace daub::platform

// The host link between real processes: daubwerk-host on one side, daubwerk-cli serve
// on the other, talking only over the link transport. Each test has its own home and
// runtime directory, so parallel runs never meet, and the link's timers run at a
// twentieth of their length.

#include "platform/link_transport.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Declared so that posix_spawn can hand each child this process's environment, including
// DAUBWERK_LINK_TIME_SCALE and whatever home.use() sets.
extern char** environ;

namespace daub {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = fs::path(DAUB_SOURCE_DIR) / "samples";

// The programs are found from the test binary's own path: two directories up, then bin. For
// example, /build/tests/link_e2e_test resolves to /build/bin.
fs::path programDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin"; }
std::string cliProgram() { return (programDir() / "daubwerk-cli").string(); }
std::string hostProgram() { return (programDir() / "daubwerk-host").string(); }

// The status holds the exit code or 128 plus the signal, as waitFor makes it. It stays -1 until
// run fills it in.
struct Finished {
    int status = -1;
    std::string out, err;
};

// Starts a program with its output in files under dir; returns its pid.
pid_t start(const std::vector<std::string>& args, const fs::path& outFile, const fs::path& errFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are reopened in the child with truncation, so each file holds only that
    // run's output.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The strings are copied because argv needs non-const char*. The copy keeps them alive until
    // posix_spawn returns.
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // This is posix_spawn, not posix_spawnp, so argv[0] is used as a path with no PATH search and
    // args[0] must name the program fully.
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Gives -1 when the spawn fails.
    return result == 0 ? pid : -1;
}

int waitFor(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    // For example, exit code 3 gives 3, and a child killed by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct LinkRoundTrip : ::testing::Test {
    test::IsolatedHome home;
    test::TempDir work;
    test::HangGuard guard{120};
    // Numbers each run's output files (out0/err0, out1/err1, …) so that no run overwrites
    // another's.
    int runs = 0;

    void SetUp() override
    {
        home.use();
        // Set in the environment so every spawned program inherits it. TearDown removes it so
        // later tests in the same process do not.
        setenv("DAUBWERK_LINK_TIME_SCALE", "0.05", 1);
    }
    void TearDown() override { unsetenv("DAUBWERK_LINK_TIME_SCALE"); }

    // Reads XDG_RUNTIME_DIR on every call, so the variable must be set when this is called.
    fs::path linkDir() const { return fs::path(std::getenv("XDG_RUNTIME_DIR")) / "daubwerk-link"; }

    Finished run(const std::vector<std::string>& args)
    {
        const auto out = work / ("out" + std::to_string(runs));
        // Only the second use increments, so out and err of one run share the same number.
        const auto err = work / ("err" + std::to_string(runs++));
        Finished r;
        r.status = waitFor(start(args, out, err));
        r.out = test::readFile(out);
        r.err = test::readFile(err);
        return r;
    }

    // The painter in the background, as a host would start it, with its output kept.
    pid_t serve(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args{cliProgram(), "serve"};
        args.insert(args.end(), extra.begin(), extra.end());
        // Every serve call in a test writes to the same serve.out and serve.err, truncating them.
        const pid_t pid = start(args, work / "serve.out", work / "serve.err");
        // Up once its marker is there.
        for (int i = 0; i < 200 && !platform::AtomTable(linkDir()).find(platform::kRunningAtomName); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Polls at most 200 times at 10 ms, about 2 s. The pid is returned whether or not the
        // marker appeared.
        return pid;
    }

    bool mappingLeft() const
    {
        // POSIX shared memory appears under /dev/shm on Linux. A true result means the link's
        // mapping outlived its use.
        return fs::exists("/dev/shm" + platform::SharedBlock::systemName(linkDir(), platform::kLinkMappingName));
    }
};

// Takes the text after "key": up to the next comma or closing brace. For {"face_count":12,…} the
// key's length plus 3 (two quotes and the colon) skips to "12". A missing key gives an empty
// string.
std::string numberAfter(const std::string& text, const std::string& key)
{
    const auto at = text.find("\"" + key + "\":");
    return at == std::string::npos ? "" : text.substr(at + key.size() + 3, text.find_first_of(",}", at) - at - key.size() - 3);
}

TEST_F(LinkRoundTrip, AModelSentAsEitherHostKindComesBackAsThePainterMakesIt)
{
    const fs::path model = kSamples / "teapot.3ds";
    const Finished info = run({cliProgram(), "info", model.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    // The maps the painter makes of the same file opened directly.
    const Finished exported = run({cliProgram(), "export-maps", model.string(), work.path().string()});
    ASSERT_EQ(exported.status, 0) << exported.err;

    for (const std::string kind : {"max", "softimage"}) {
        SCOPED_TRACE(kind);
        const fs::path back = work / ("back-" + kind);
        fs::create_directory(back);
        // With --start, the host launches a painter for this send, and --once makes that painter
        // exit after one scene.
        const Finished host = run({hostProgram(), "send", model.string(), "--as", kind, "--start",
                              cliProgram() + " serve --once", "--receive", back.string()});
        ASSERT_EQ(host.status, 0) << host.err;
        EXPECT_NE(host.out.find("sent " + model.string() + ": " + numberAfter(info.out, "object_count") + " objects, " +
                                numberAfter(info.out, "face_count") + " faces, " +
                                numberAfter(info.out, "material_count") + " materials"),
                  std::string::npos)
            << host.out;
        // Unpainted, every map returns exactly as the painter made it from the file.
        EXPECT_EQ(test::readFile(back / "BODY_colour.png"), test::readFile(work / "BRICK.png"));
        // Stops the equality above from passing when both files are missing or empty.
        EXPECT_FALSE(test::readFile(back / "BODY_colour.png").empty());
        EXPECT_EQ(test::readFile(back / "LID_colour.png"), test::readFile(work / "CHECKER.png"));
        // The painter started for this call ends once its scene has gone back.
        for (int i = 0; i < 200 && platform::AtomTable(linkDir()).find(platform::kRunningAtomName); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(platform::AtomTable(linkDir()).find(platform::kRunningAtomName));
        EXPECT_FALSE(mappingLeft());
    }
}

TEST_F(LinkRoundTrip, PaintedTexelsComeBackAsTheSameStrokeLaysThemInAProject)
{
    const fs::path model = kSamples / "teapot.3ds";
    const std::string stroke = "300,200 360,260";
    // The script carries the same stroke options that the paint command below is given, so both
    // paths should lay identical texels.
    test::writeFile(work / "script.txt", "# one red stroke\n--stroke \"" + stroke + "\" --colour FF0000 --strength 255\n");
    const pid_t painter = serve({"--once", "--paint-script", (work / "script.txt").string()});
    const fs::path back = work / "back";
    fs::create_directory(back);
    const Finished host = run({hostProgram(), "send", model.string(), "--receive", back.string()});
    ASSERT_EQ(host.status, 0) << host.err;
    // The --once painter must exit 0 by itself after its single scene.
    EXPECT_EQ(waitFor(painter), 0) << test::readFile(work / "serve.err");
    EXPECT_NE(test::readFile(work / "serve.out").find("painted "), std::string::npos);

    // The same stroke laid by the paint command on the file itself.
    const fs::path project = work / "painted.dwk";
    ASSERT_EQ(run({cliProgram(), "paint", model.string(), project.string(), "--stroke", stroke, "--colour", "FF0000",
                   "--strength", "255"})
                  .status,
              0);
    const fs::path maps = work / "maps";
    fs::create_directory(maps);
    ASSERT_EQ(run({cliProgram(), "export-maps", project.string(), maps.string()}).status, 0);
    const fs::path plain = work / "plain";
    fs::create_directory(plain);
    // An unpainted export gives the baseline that the painted map must differ from.
    ASSERT_EQ(run({cliProgram(), "export-maps", model.string(), plain.string()}).status, 0);
    const std::string painted = test::readFile(back / "BODY_colour.png");
    EXPECT_EQ(painted, test::readFile(maps / "BRICK.png"));
    EXPECT_NE(painted, test::readFile(plain / "BRICK.png")) << "the stroke changed the map";
    EXPECT_FALSE(mappingLeft());
}

TEST_F(LinkRoundTrip, APainterThatHangsTimesOutAndTheNextCallStartsAnother)
{
    const pid_t hung = serve();
    ASSERT_GT(hung, 0);
    // SIGSTOP freezes the painter with its running marker still present, so the host waits until
    // its scaled timeout.
    kill(hung, SIGSTOP);
    const Finished timedOut = run({hostProgram(), "send", (kSamples / "vase.lwo").string()});
    EXPECT_EQ(timedOut.status, 1);
    EXPECT_NE(timedOut.err.find("Time Out error.  Daubwerk didn't respond.  Trying again may help."), std::string::npos)
        << timedOut.err;
    // After the timeout, the marker must still be on disk.
    EXPECT_FALSE(fs::exists(linkDir() / "DaubLink:Running")) << "the host took the painter for dead";

    // The frozen painter still holds its marker, yet this send must succeed by starting a fresh
    // painter.
    const Finished next = run({hostProgram(), "send", (kSamples / "vase.lwo").string(), "--start", cliProgram() + " serve --once",
                          "--receive", work.path().string()});
    EXPECT_EQ(next.status, 0) << next.err;
    // SIGKILL ends even a stopped process, and waitFor then reaps it.
    kill(hung, SIGKILL);
    waitFor(hung);
    EXPECT_FALSE(mappingLeft());
}

TEST_F(LinkRoundTrip, AKilledPainterLeavesNothingThatStopsTheNext)
{
    const pid_t killed = serve();
    // SIGKILL gives the painter no chance to remove its marker or mapping.
    kill(killed, SIGKILL);
    waitFor(killed);
    // Its marker and window are still on disk, but they belong to a dead process.
    const Finished next = run({hostProgram(), "send", (kSamples / "vase.lwo").string(), "--as", "softimage", "--start",
                          cliProgram() + " serve --once", "--receive", work.path().string()});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_FALSE(mappingLeft());

    // With no --start and no live painter, the host must fail with status 1.
    const Finished noPainter = run({hostProgram(), "send", (kSamples / "vase.lwo").string()});
    EXPECT_EQ(noPainter.status, 1);
    EXPECT_NE(noPainter.err.find("Unable to start Daubwerk."), std::string::npos) << noPainter.err;
    // A file that is not a model gives status 3, and a send with no file gives status 2.
    const Finished badModel = run({hostProgram(), "send", (kSamples / "BRICK.PNG").string()});
    EXPECT_EQ(badModel.status, 3);
    EXPECT_EQ(run({hostProgram(), "send"}).status, 2);
}

} // namespace
} // namespace daub

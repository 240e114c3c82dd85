// daubwerk-host: a host application over the link library, for testing, scripting
// and as a reference for writers of host plug-ins.
//
//   daubwerk-host send MODEL [--as max|softimage] [--start PAINTER] [--receive DIR]
//
// Reads MODEL with the painter's own importers, finds a running painter (or starts
// PAINTER, a command line split at blanks, when none runs), sends the scene as a host
// of the given kind would and waits until the painter has collected it. With
// --receive it then waits for the painted maps and writes each one as a PNG file in
// DIR named after its material and map type.
//
// Exit status: 0 done, 1 the link failed (the host's message is on stderr), 2 bad
// usage, 3 the model cannot be read.

#include "app/batch_ui.h"
#include "app/document.h"
#include "hosts/host_scene.h"
#include "link/host_link.h"
#include "link/link_loop.h"
#include "platform/cdib.h"

#include <csignal>
#include <iostream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace daub;

constexpr int kStatusDone = 0;
constexpr int kStatusLinkFailed = 1;
constexpr int kStatusUsage = 2;
constexpr int kStatusBadModel = 3;
constexpr std::string_view kWho = "daubwerk-host";
constexpr std::string_view kUsage =
    "usage: daubwerk-host send MODEL [--as max|softimage] [--start PAINTER] [--receive DIR]\n";

volatile std::sig_atomic_t g_stopRequested = 0;
extern "C" void requestStop(int) { g_stopRequested = 1; }

struct Options {
    std::filesystem::path model;
    link::HostKind kind = link::HostKind::Max;
    std::string painterCommand;
    std::optional<std::filesystem::path> receiveDir;
};

std::optional<Options> parse(const std::vector<std::string>& args, std::ostream& err)
{
    if (args.empty() || args[0] != "send") {
        err << kUsage;
        return std::nullopt;
    }
    Options options;
    bool haveModel = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                err << kWho << ": " << a << " needs a value\n" << kUsage;
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == "--as") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            if (*v != "max" && *v != "softimage") {
                err << kWho << ": bad --as '" << *v << "' (expected max or softimage)\n" << kUsage;
                return std::nullopt;
            }
            options.kind = *v == "softimage" ? link::HostKind::SoftImage : link::HostKind::Max;
        } else if (a == "--start") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            options.painterCommand = *v;
        } else if (a == "--receive") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            options.receiveDir = *v;
        } else if (!a.empty() && a[0] == '-') {
            err << kWho << ": unknown option " << a << '\n' << kUsage;
            return std::nullopt;
        } else if (!haveModel) {
            options.model = a;
            haveModel = true;
        } else {
            err << kWho << ": one model only\n" << kUsage;
            return std::nullopt;
        }
    }
    if (!haveModel) {
        err << kWho << ": no MODEL given\n" << kUsage;
        return std::nullopt;
    }
    return options;
}

// Starts the painter as its own process; it outlives this host.
bool startPainter(const std::string& command)
{
    std::istringstream words(command);
    std::vector<std::string> argv;
    for (std::string w; words >> w;)
        argv.push_back(w);
    if (argv.empty())
        return false;
    std::vector<char*> pointers;
    for (std::string& w : argv)
        pointers.push_back(w.data());
    pointers.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group: a Ctrl-C meant for the host does not end the painter.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int result = posix_spawnp(&pid, pointers[0], nullptr, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return result == 0;
}

bool writeMap(const link::LinkMap& map, const std::filesystem::path& path)
{
    CDIB image;
    const bool colour = map.bitsPerPixel == link::kColourBitsPerPixel;
    if (!(colour ? image.createColour(map.width, map.height) : image.createGrey(map.width, map.height)))
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(map.width) * (colour ? 3 : 1);
    for (int y = 0; y < map.height; ++y)
        std::copy_n(map.pixels.data() + rowBytes * static_cast<std::size_t>(y), rowBytes, image.row(y));
    return saveImageByExtension(image, path);
}

// Checks, while the maps are awaited, that the painter still runs.
constexpr int kPainterWatchTimer = 100;
constexpr std::chrono::milliseconds kPainterWatchPeriod{500};

int run(const std::vector<std::string>& args)
{
    const auto options = parse(args, std::cerr);
    if (!options)
        return kStatusUsage;
    BatchUi ui(std::cerr);
    std::string reason;
    auto scene = hostSceneOfModel(options->model, options->kind, ui, reason);
    if (!scene) {
        std::cerr << kWho << ": cannot send " << options->model.string() << ": " << reason << '\n';
        return kStatusBadModel;
    }
    std::vector<std::string> materialNames;
    for (const auto& m : scene->mesh.materials)
        materialNames.push_back(m.name);
    const std::size_t objectCount = scene->mesh.objects.size();
    const std::int32_t faceCount = scene->mesh.faceCount;
    if (options->receiveDir && !std::filesystem::is_directory(*options->receiveDir)) {
        std::cerr << kWho << ": --receive " << options->receiveDir->string() << " is not a directory\n";
        return kStatusUsage;
    }

    std::string refusal;
    const auto dir = platform::linkRuntimeDirectory(&refusal);
    if (!dir) {
        std::cerr << kWho << ": " << refusal << '\n';
        return kStatusLinkFailed;
    }
    auto window = platform::LinkWindow::open(*dir);
    if (!window) {
        std::cerr << kWho << ": cannot open a link window in " << dir->string() << '\n';
        return kStatusLinkFailed;
    }

    link::LinkLoop loop(*window);
    enum class Phase { Sending, Receiving, Done, Failed } phase = Phase::Sending;
    int status = kStatusDone;
    link::HostLink::Events events;
    events.startPainter = [&] { return !options->painterCommand.empty() && startPainter(options->painterCommand); };
    events.message = [](std::string_view text) { std::cerr << kWho << ": " << text << '\n'; };
    events.failed = [&] {
        phase = Phase::Failed;
        status = kStatusLinkFailed;
    };
    events.meshCollected = [&] {
        std::cout << "sent " << options->model.string() << ": " << objectCount << " objects, " << faceCount << " faces, "
                  << materialNames.size() << " materials" << std::endl;
        phase = options->receiveDir ? Phase::Receiving : Phase::Done;
        if (phase == Phase::Receiving)
            loop.start(kPainterWatchTimer, kPainterWatchPeriod);
    };
    events.returned = [&](const link::LinkReturn& block) {
        std::set<std::string> used;
        for (std::size_t k = 0; k < block.materials.size(); ++k)
            for (int i = 0; i < link::kLinkMapCount; ++i) {
                const link::LinkMap& map = block.materials[k].maps[static_cast<std::size_t>(i)];
                if (!map.present)
                    continue;
                std::string name = returnedMapFileName(materialNames[k], static_cast<link::LinkMapKind>(i));
                for (int n = 2; used.count(name); ++n)
                    name = returnedMapFileName(materialNames[k] + "_" + std::to_string(n), static_cast<link::LinkMapKind>(i));
                used.insert(name);
                const auto path = *options->receiveDir / name;
                if (!writeMap(map, path)) {
                    std::cerr << kWho << ": cannot write " << path.string() << '\n';
                    status = kStatusLinkFailed;
                    continue;
                }
                std::cout << "received " << path.string() << std::endl;
            }
        if (phase == Phase::Receiving)
            phase = status == kStatusDone ? Phase::Done : Phase::Failed;
    };
    link::HostLink host(*window, *dir, options->kind, loop, link::linkTimingsFromEnvironment(), std::move(events));

    struct sigaction action{};
    action.sa_handler = requestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    host.paint(std::move(scene->mesh));
    // Waiting for the maps has no time limit (painting takes as long as it takes), but
    // a painter that has ended will send nothing: its running marker tells.
    const auto onTimer = [&](int t) {
        if (t != kPainterWatchTimer) {
            host.onTimer(t);
        } else if (phase == Phase::Receiving && !platform::AtomTable(*dir).find(platform::kRunningAtomName)) {
            std::cerr << kWho << ": the painter ended before it sent the maps back\n";
            phase = Phase::Failed;
            status = kStatusLinkFailed;
        }
    };
    loop.run([&](const platform::LinkMessage& m) { host.onMessage(m); }, onTimer,
             [&] { return phase == Phase::Done || phase == Phase::Failed; }, std::chrono::milliseconds::max(),
             &g_stopRequested);
    if (g_stopRequested && phase != Phase::Done && phase != Phase::Failed) {
        std::cerr << kWho << ": stopped before the link was done\n";
        return kStatusLinkFailed;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    return run(std::vector<std::string>(argv + 1, argv + argc));
}

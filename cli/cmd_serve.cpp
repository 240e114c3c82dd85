// daubwerk-cli serve: the painter's end of the host link without a window. It holds
// the running marker, answers every host's call, builds each scene a host sends as
// the painting program does, applies the paint script's strokes to it and sends the
// maps straight back. --once ends after the first scene has gone back and the host
// has collected it (or did not in time).

#include "app/painter_link.h"
#include "cli/batch_scene.h"
#include "cli/commands.h"
#include "cli/paint_stroke.h"
#include "link/link_loop.h"
#include "platform/file_bytes.h"

#include <csignal>
#include <ostream>

namespace daub::cli {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0; // set by SIGINT/SIGTERM only

extern "C" void requestStop(int) { g_stopRequested = 1; }

constexpr std::string_view kWho = "daubwerk-cli serve";
// The painter's own timer is PainterLink::kReturnTimer; this one waits for the name.
constexpr int kSendTimer = 2;
constexpr std::chrono::milliseconds kSendPoll{20};

int runServe(const ParsedArgs& args, std::ostream& out, std::ostream& err)
{
    std::vector<ParsedArgs> script;
    if (const auto scriptPath = args.get<std::string>("--paint-script")) {
        std::vector<std::uint8_t> bytes;
        if (platform::readFileBytes(*scriptPath, bytes) != platform::FileReadError::None) {
            err << kWho << ": cannot read the paint script " << *scriptPath << '\n';
            return kStatusFailed;
        }
        auto lines = readPaintScript(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), kWho, err);
        if (!lines)
            return kStatusFailed;
        script = std::move(*lines);
    }
    const bool once = args.flag("--once");

    std::string refusal;
    const auto dir = platform::linkRuntimeDirectory(&refusal);
    if (!dir) {
        err << kWho << ": " << refusal << '\n';
        return kStatusFailed;
    }
    auto window = platform::LinkWindow::open(*dir);
    if (!window) {
        err << kWho << ": cannot open a link window in " << dir->string() << '\n';
        return kStatusFailed;
    }

    BatchSession batch(err);
    Session& session = batch.session();
    link::LinkLoop loop(*window);
    bool finished = false;
    int status = 0;
    int sendWaits = 0;
    PainterLink::Events events;
    events.sceneReceived = [&] {
        const Scene& scene = session.scene;
        out << "received " << scene.objectCount << " objects, " << scene.faceCount << " faces, " << scene.materialCount
            << " materials" << std::endl;
        for (const ParsedArgs& line : script) {
            const auto dabs = paintStroke(batch, line, kWho, err);
            if (!dabs) {
                status = kStatusFailed;
                break;
            }
            out << "painted " << *dabs << " dabs" << std::endl;
        }
        // The host lets go of its mesh block when our acknowledgement reaches it, which
        // may be after this; the one name is free for the return block only then.
        sendWaits = 0;
        loop.start(kSendTimer, kSendPoll);
    };
    events.returnCollected = [&] {
        // The painted work has gone to its host: it is not lost with the next scene.
        session.documentChanged = false;
        out << "collected" << std::endl;
        finished = once;
    };
    events.returnTimedOut = [&] {
        if (once) {
            finished = true;
            status = kStatusFailed;
        }
    };
    const link::LinkTimings timings = link::linkTimingsFromEnvironment();
    PainterLink painter(session, *window, *dir, loop, timings, std::move(events));
    const int maxSendWaits = static_cast<int>(timings.returnTimeout / kSendPoll) + 1;
    const auto onTimer = [&](int timer) {
        if (timer != kSendTimer) {
            painter.onTimer(timer);
            return;
        }
        if (platform::SharedBlock::heldByCreator(*dir, platform::kLinkMappingName) && ++sendWaits < maxSendWaits)
            return;
        loop.stop(kSendTimer);
        if (painter.sendReturn()) {
            out << "returned the maps" << std::endl;
        } else if (once) {
            finished = true;
            status = kStatusFailed;
        }
    };

    struct sigaction action{};
    action.sa_handler = requestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    platform::AtomTable atoms(*dir);
    if (!atoms.add(platform::kRunningAtomName)) {
        err << kWho << ": cannot add the running marker in " << dir->string() << '\n';
        return kStatusFailed;
    }
    out << "serving as window " << window->id() << std::endl;
    loop.run([&](const platform::LinkMessage& m) { painter.onMessage(m); }, onTimer,
             [&] { return finished; }, std::chrono::milliseconds::max(), &g_stopRequested);
    atoms.remove(platform::kRunningAtomName);
    return status;
}

constexpr OptionSpec kServeOptions[] = {
    {.name = "--paint-script", .kind = ValueKind::Text, .placeholder = "FILE",
     .help = "strokes to lay on every received scene before it goes back: one line of paint options each\n"
             "(--stroke, --colour, --view, ... as the paint command takes them, without its files)"},
    {.name = "--once", .help = "end after the first scene has gone back and the host has collected it"},
};

} // namespace

constexpr Command kServeCommand{
    .name = "serve",
    .summary = "Be the painter for host applications: receive scenes, paint them by script, send the maps back",
    .options = kServeOptions,
    .run = &runServe,
    .notes = "Runs until SIGINT or SIGTERM (or, with --once, until one scene has gone back). Without a paint\n"
             "script the maps go back as they were received.",
};

} // namespace daub::cli

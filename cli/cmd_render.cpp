// daubwerk-cli render FILE --out IMAGE [options]: opens the file as convert does, sets
// the view (a standard view, then Zoom Extents), renders one frame with the
// program's own renderer and writes it.

#include "app/document.h"
#include "cli/batch_scene.h"
#include "cli/commands.h"
#include "interaction/bookmarks.h"
#include "interaction/camera.h"
#include "render/renderer.h"

#include <ostream>

namespace daub::cli {

int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    constexpr std::string_view kUsage =
        "usage: daubwerk-cli render FILE --out IMAGE [--size WxH] [--level 0-4] "
        "[--view Front|Back|Left|Right|Top|Bottom] [--rotate X,Y,Z] [--light A,B,C] [--two-sided] "
        "[--dual-light] [--ambient N] [--diffuse N] [--map-path DIR]...\n";
    std::string file, output;
    int level = 4;
    BatchViewOptions view;
    std::optional<std::array<int, 3>> rotate, light;
    std::optional<int> ambient, diffuse;
    bool twoSided = false, dualLight = false;
    BatchLoadOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        bool bad = false;
        if (takeSharedOption(args, i, options, &view, err, bad)) {
            if (bad)
                return kStatusUsage;
        } else if (arg == "--two-sided") {
            twoSided = true;
        } else if (arg == "--dual-light") {
            dualLight = true;
        } else if (arg == "--out" && hasValue) {
            output = args[++i];
        } else if ((arg == "--level" || arg == "--ambient" || arg == "--diffuse") && hasValue) {
            const auto v = parseInt(args[++i]);
            if (!v || (arg == "--level" && (*v < 0 || *v > 4)) || (arg != "--level" && (*v < 0 || *v > 65536))) {
                err << "daubwerk-cli render: bad value for " << arg << '\n';
                return kStatusUsage;
            }
            (arg == "--level" ? level : arg == "--ambient" ? ambient.emplace() : diffuse.emplace()) = *v;
        } else if ((arg == "--rotate" || arg == "--light") && hasValue) {
            const auto v = parseTriple(args[++i]);
            if (!v) {
                err << "daubwerk-cli render: " << arg << " takes three integers a,b,c\n";
                return kStatusUsage;
            }
            (arg == "--rotate" ? rotate : light) = *v;
        } else if (!arg.empty() && arg[0] != '-' && file.empty()) {
            file = arg;
        } else {
            err << kUsage;
            return kStatusUsage;
        }
    }
    if (file.empty() || output.empty() || !findStandardView(view.viewName)) {
        err << kUsage;
        return kStatusUsage;
    }

    BatchSession batch(err);
    Session& session = batch.session();
    if (!batch.load(file, options))
        return kStatusFailed;
    Preferences& prefs = session.prefs;
    if (twoSided)
        prefs.forceTwoSided = 1;
    if (dualLight)
        prefs.dualLight = 1;
    if (ambient)
        prefs.ambientLevel = *ambient;
    if (diffuse)
        prefs.diffuseLevel = *diffuse;

    Renderer renderer;
    if (!batch.setUpView(renderer, view, level, rotate, light)) {
        err << "daubwerk-cli render: cannot make a " << view.width << "x" << view.height << " frame\n";
        return kStatusFailed;
    }
    const Scene& scene = session.scene;
    if (!saveImageByExtension(scene.backBuffer, output)) {
        err << "Error saving " << output << '\n';
        return kStatusFailed;
    }
    out << output << '\n';
    return 0;
}

} // namespace daub::cli

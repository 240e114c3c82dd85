// daubwerk-cli paint IN OUT.dwk --stroke "x,y x,y ...": opens IN as convert does (or a
// project as it is), sets the view as render does, presses the brush at the first
// point, drags along the path through the others (as a steady mouse reports it, or
// only the given points with --raw-events), releases at the last and saves the project.

#include "app/document.h"
#include "cli/batch_scene.h"
#include "cli/commands.h"
#include "paint/layer_commands.h"
#include "tools/brush_tool.h"
#include "view3d/bookmarks.h"
#include "view3d/camera.h"
#include "view3d/view_interaction.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>

namespace daub::cli {

namespace {

// Renders whole frames when the camera or the interaction asks.
class BatchView : public ViewDisplay {
public:
    BatchView(Session& session, Renderer& renderer) : m_session(session), m_renderer(renderer) {}
    void renderView() override
    {
        m_renderer.renderView(m_session.scene, static_cast<int>(m_session.renderLevel),
                              renderSettingsFrom(m_session.prefs));
    }
    void redrawScreen() override { renderView(); }
    void drawRubberBand(const BandRect&) override {}
    void eraseRubberBand(const BandRect&) override {}

private:
    Session& m_session;
    Renderer& m_renderer;
};

// A mouse moved steadily reports a position about every this many view pixels; the
// stroke's points are joined by positions this far apart so that a brush sees a drag
// as it would from a hand, not a jump from one end to the other.
constexpr int kPointerStepPixels = 4;

// The positions a pointer reports going through the points in turn: the first, then
// along each segment at most kPointerStepPixels apart, each segment ending exactly on
// its point.
std::vector<std::pair<int, int>> pointerPath(const std::vector<std::pair<int, int>>& points)
{
    std::vector<std::pair<int, int>> path{points.front()};
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto [x0, y0] = points[i - 1];
        const auto [x1, y1] = points[i];
        const double dx = static_cast<double>(x1) - x0;
        const double dy = static_cast<double>(y1) - y0;
        const auto steps = std::max<long long>(1, static_cast<long long>(std::ceil(std::hypot(dx, dy) / kPointerStepPixels)));
        for (long long k = 1; k <= steps; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(steps);
            path.emplace_back(static_cast<int>(std::lround(x0 + dx * t)), static_cast<int>(std::lround(y0 + dy * t)));
        }
    }
    return path;
}

std::optional<std::vector<std::pair<int, int>>> parseStroke(const std::string& text)
{
    std::vector<std::pair<int, int>> points;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        const auto comma = token.find(',');
        if (comma == std::string::npos)
            return std::nullopt;
        const auto x = parseInt(std::string_view(token).substr(0, comma));
        const auto y = parseInt(std::string_view(token).substr(comma + 1));
        if (!x || !y)
            return std::nullopt;
        points.emplace_back(*x, *y);
    }
    if (points.empty())
        return std::nullopt;
    return points;
}

template <typename Table>
bool selectByName(Table& records, int& current, const std::string& name)
{
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i]->name == name) {
            current = static_cast<int>(i);
            return true;
        }
    return false;
}

} // namespace

int runPaint(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    constexpr std::string_view kUsage =
        "usage: daubwerk-cli paint IN OUT.dwk --stroke \"x,y x,y ...\" [--raw-events] [--size WxH] [--view NAME] "
        "[--brush NAME] [--paint NAME] [--colour RRGGBB] [--strength S] [--scale N] [--new-layer] [--map-path DIR]...\n";
    std::vector<std::string> files;
    std::string strokeText, brushName, paintName;
    int scale = 1;
    BatchViewOptions view{640, 480, "Front"};
    std::optional<std::uint32_t> colour;
    std::optional<int> strength;
    bool newLayerFirst = false;
    bool rawEvents = false;
    BatchLoadOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        bool bad = false;
        if (takeSharedOption(args, i, options, &view, err, bad)) {
            if (bad)
                return kStatusUsage;
        } else if (arg == "--new-layer") {
            newLayerFirst = true;
        } else if (arg == "--raw-events") {
            rawEvents = true;
        } else if (arg == "--stroke" && hasValue) {
            strokeText = args[++i];
        } else if (arg == "--brush" && hasValue) {
            brushName = args[++i];
        } else if (arg == "--paint" && hasValue) {
            paintName = args[++i];
        } else if (arg == "--colour" && hasValue) {
            const std::string& hex = args[++i];
            std::uint32_t rgb = 0;
            const auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
            if (hex.size() != 6 || ec != std::errc() || end != hex.data() + hex.size()) {
                err << "daubwerk-cli paint: --colour takes RRGGBB\n";
                return kStatusUsage;
            }
            colour = rgb;
        } else if ((arg == "--strength" || arg == "--scale") && hasValue) {
            const auto v = parseInt(args[++i]);
            const bool ok = v && (arg == "--strength" ? (*v >= 0 && *v <= 255) : (*v >= 1 && *v <= 4));
            if (!ok) {
                err << "daubwerk-cli paint: bad value for " << arg << '\n';
                return kStatusUsage;
            }
            (arg == "--strength" ? strength.emplace() : scale) = *v;
        } else if (!arg.empty() && arg[0] != '-') {
            files.push_back(arg);
        } else {
            err << kUsage;
            return kStatusUsage;
        }
    }
    auto stroke = parseStroke(strokeText);
    if (files.size() != 2 || !stroke || !findStandardView(view.viewName)) {
        err << kUsage;
        return kStatusUsage;
    }

    BatchSession batch(err);
    Session& session = batch.session();
    if (!batch.load(files[0], options))
        return kStatusFailed;
    if (!brushName.empty() && !selectByName(session.brushes.brushes, session.brushes.current, brushName)) {
        err << "daubwerk-cli paint: no brush named '" << brushName << "'\n";
        return kStatusFailed;
    }
    if (!paintName.empty() && !selectByName(session.paints.paints, session.paints.current, paintName)) {
        err << "daubwerk-cli paint: no paint named '" << paintName << "'\n";
        return kStatusFailed;
    }
    std::uint32_t& fg = session.paintValues.foreground;
    if (colour) // RRGGBB as typed; the word keeps red in its low byte
        fg = (fg & 0xFF000000u) | ((*colour >> 16) & 0xFF) | (*colour & 0xFF00) | ((*colour & 0xFF) << 16);
    if (strength)
        fg = (fg & 0x00FFFFFFu) | static_cast<std::uint32_t>(*strength) << 24;
    session.brushScale = scale;
    session.headMask.build(session.brushes.currentBrush(), scale);
    session.currentTool = Tool::Brush;
    session.scene.interactionMode = 0;

    Renderer renderer;
    if (!batch.setUpView(renderer, view, static_cast<int>(session.renderLevel))) {
        err << "daubwerk-cli paint: cannot make a " << view.width << "x" << view.height << " frame\n";
        return kStatusFailed;
    }
    Scene& scene = session.scene;

    if (newLayerFirst) {
        const PickResult pick = pickSurface(scene, stroke->front().first, stroke->front().second);
        if (pick.hit()) {
            Material& m = scene.materials[static_cast<std::size_t>(scene.faceMaterial[static_cast<std::size_t>(pick.face)])];
            newLayer(batch.ui(), m, MapType::Colour, std::string(mapTypeInfo(MapType::Colour).newLayerName));
        }
    }

    if (!rawEvents)
        *stroke = pointerPath(*stroke);
    BatchView display(session, renderer);
    Camera camera(session, display);
    BrushTool brush(session, renderer, {});
    ViewInteraction interaction(session, camera, display, brush);
    interaction.press({stroke->front().first, stroke->front().second});
    for (std::size_t i = 1; i < stroke->size(); ++i)
        interaction.move({(*stroke)[i].first, (*stroke)[i].second});
    interaction.release({stroke->back().first, stroke->back().second});

    if (!saveDocumentTo(session, files[1]))
        return kStatusFailed;
    out << session.documentPath << '\n' << brush.dabsPainted() << " dabs\n";
    return 0;
}

} // namespace daub::cli

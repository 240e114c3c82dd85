#include "cli/batch_scene.h"

#include "app/document.h"
#include "app/preferences_profile.h"
#include "app/startup.h"
#include "platform/profile.h"
#include "view3d/bookmarks.h"
#include "view3d/camera.h"
#include "view3d/renderer.h"

#include <ostream>

#include <charconv>

namespace daub::cli {

namespace {
constexpr int kMaxImageSide = 16384;
}

std::optional<int> parseInt(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::pair<int, int>> parseSize(std::string_view text)
{
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto w = parseInt(text.substr(0, x));
    const auto h = parseInt(text.substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxImageSide || *h > kMaxImageSide)
        return std::nullopt;
    return std::pair{*w, *h};
}

std::optional<std::array<int, 3>> parseTriple(std::string_view text)
{
    std::array<int, 3> out{};
    for (int i = 0; i < 3; ++i) {
        const auto comma = text.find(',');
        if ((i < 2) == (comma == std::string_view::npos))
            return std::nullopt;
        const auto v = parseInt(text.substr(0, comma));
        if (!v)
            return std::nullopt;
        out[static_cast<std::size_t>(i)] = *v;
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    return out;
}

bool takeSharedOption(const std::vector<std::string>& args, std::size_t& i, BatchLoadOptions& load,
                      BatchViewOptions* view, std::ostream& err, bool& bad)
{
    const std::string& arg = args[i];
    const bool shared = arg == "--map-path" || arg == "--texture-size" || (view && (arg == "--size" || arg == "--view"));
    if (!shared)
        return false;
    if (i + 1 >= args.size()) {
        err << "daubwerk-cli: " << arg << " needs a value\n";
        bad = true;
        return true;
    }
    const std::string& value = args[++i];
    if (arg == "--map-path") {
        load.mapPaths.emplace_back(value);
    } else if (arg == "--view") {
        view->viewName = value;
    } else if (const auto size = parseSize(value)) {
        if (arg == "--size") {
            view->width = size->first;
            view->height = size->second;
        } else {
            load.textureWidth = size->first;
            load.textureHeight = size->second;
        }
    } else {
        err << "daubwerk-cli: bad " << arg << " '" << value << "' (expected WxH)\n";
        bad = true;
    }
    return true;
}

BatchSession::BatchSession(std::ostream& messages) : m_ui(messages), m_session(m_ui)
{
    platform::Profile profile;
    profile.load(defaultProgramPaths().profile());
    readPreferences(m_session.prefs, profile, m_ui);
    m_session.recordsUndo = false;
}

bool BatchSession::load(const std::filesystem::path& path, const BatchLoadOptions& options)
{
    m_ui.setTextureSize(options.textureWidth, options.textureHeight);
    OpenOptions open;
    open.askForMaps = false;
    open.extraMapDirectories.push_back(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
    open.extraMapDirectories.insert(open.extraMapDirectories.end(), options.mapPaths.begin(), options.mapPaths.end());
    return openDocument(m_session, path, open);
}

bool BatchSession::setUpView(Renderer& renderer, const BatchViewOptions& options, int level,
                             const std::optional<std::array<int, 3>>& rotate,
                             const std::optional<std::array<int, 3>>& light)
{
    const StandardView* standard = findStandardView(options.viewName);
    if (!standard)
        return false;
    Scene& scene = m_session.scene;
    scene.viewWidth = options.width;
    scene.viewHeight = options.height;
    scene.view = standardViewBookmark(*standard, scene.view).view;
    if (rotate)
        std::copy(rotate->begin(), rotate->end(), scene.view.rotation);
    if (light)
        std::copy(light->begin(), light->end(), scene.view.light);
    zoomExtents(scene);
    renderer.resizeView(scene, options.width, options.height, level, renderSettingsFrom(m_session.prefs));
    return scene.backBuffer.created();
}

} // namespace daub::cli

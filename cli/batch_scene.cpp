#include "cli/batch_scene.h"

#include "app/document.h"
#include "app/preferences_profile.h"
#include "app/startup.h"
#include "platform/profile.h"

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

BatchSession::BatchSession(std::ostream& messages) : m_ui(messages), m_session(m_ui)
{
    platform::Profile profile;
    profile.load(defaultProgramPaths().profile());
    readPreferences(m_session.prefs, profile, m_ui);
    m_session.prefs.useUndo = 0;
}

bool BatchSession::load(const std::filesystem::path& path, const BatchLoadOptions& options)
{
    m_ui.setTextureSize(options.textureWidth, options.textureHeight);
    OpenOptions open;
    open.askForMaps = false;
    open.extraMapDirectories.push_back(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
    open.extraMapDirectories.insert(open.extraMapDirectories.end(), options.mapPaths.begin(), options.mapPaths.end());
    const bool ok = openDocument(m_session, path, open);
    m_session.prefs.useUndo = 0;
    return ok;
}

} // namespace daub::cli

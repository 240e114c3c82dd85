#pragma once
// What several commands share: their common options, and loading a file into a
// session the way the painting program opens it, without dialogs.

#include "app/batch_ui.h"
#include "cli/command_line.h"
#include "interaction/bookmarks.h"
#include "session/session.h"

#include <filesystem>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace daub {
class Renderer;
}

namespace daub::cli {

// The options of every command that opens a model: where its maps are searched and
// the size of layers made from a material's colour.
inline constexpr OptionSpec kMapPathOption{
    .name = "--map-path",
    .kind = ValueKind::Text,
    .placeholder = "DIR",
    .help = "also look for maps in DIR, after the profile's map paths and the model's own\ndirectory",
    .repeats = true,
};
inline constexpr OptionSpec kTextureSizeOption{
    .name = "--texture-size",
    .kind = ValueKind::Size,
    .placeholder = "WxH",
    .help = "the size of the base layer made for a material without maps",
    .fallback = "512x512",
};

// The standard views a command that renders may start from.
inline constexpr auto kViewNames = [] {
    std::array<std::string_view, kStandardViews.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = kStandardViews[i].name;
    return names;
}();

struct BatchLoadOptions {
    std::vector<std::filesystem::path> mapPaths; // searched last
    Size textureSize{512, 512};                  // for maps made from a colour; as --texture-size's fallback
};

// From kMapPathOption and kTextureSizeOption, which the command's table must hold.
BatchLoadOptions loadOptionsFrom(const ParsedArgs& args);

// The view of the commands that render: frame size and standard view.
struct BatchViewOptions {
    Size frame;
    std::string viewName;
};

// From the command's --size (Size) and --view (Choice of kViewNames) options.
BatchViewOptions viewOptionsFrom(const ParsedArgs& args);

// A session for batch work: the profile's settings and map paths are read (never
// written), nothing is recorded for undo (the settings keep the profile's values, so
// saved projects carry them), and questions take their non-interactive answers.
class BatchSession {
public:
    explicit BatchSession(std::ostream& messages);
    Session& session() { return m_session; }
    BatchUi& ui() { return m_ui; }

    // Opens a project or a model; models get their maps from the profile's map paths,
    // then the model's own directory, then options.mapPaths. False after the failure
    // was reported on the messages stream.
    bool load(const std::filesystem::path& path, const BatchLoadOptions& options);

    // Sizes the frame, sets the standard view (then rotate/light overrides when given),
    // fits the model into the frame and renders it once. False for an unknown view name
    // or a frame that cannot be made.
    bool setUpView(Renderer& renderer, const BatchViewOptions& view, int level,
                   const std::optional<std::array<int, 3>>& rotate = {},
                   const std::optional<std::array<int, 3>>& light = {});

private:
    BatchUi m_ui;
    Session m_session;
};

} // namespace daub::cli

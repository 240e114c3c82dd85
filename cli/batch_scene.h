#pragma once
// What several commands share: reading their options, and loading a file into a
// session the way the painting program opens it, without dialogs.

#include "app/batch_ui.h"
#include "app/session.h"

#include <filesystem>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace daub {
class Renderer;
}

namespace daub::cli {

constexpr int kStatusFailed = 1;
constexpr int kStatusUsage = 2;

// "512x256" -> {512, 256}; both at least 1 and at most 16384.
std::optional<std::pair<int, int>> parseSize(std::string_view text);
// "a,b,c" -> three integers.
std::optional<std::array<int, 3>> parseTriple(std::string_view text);
std::optional<int> parseInt(std::string_view text);

struct BatchLoadOptions {
    std::vector<std::filesystem::path> mapPaths; // --map-path, searched last
    int textureWidth = 512;                      // --texture-size for maps made from a colour
    int textureHeight = 512;
};

// The view of the commands that render: frame size and standard view.
struct BatchViewOptions {
    int width = 1024;
    int height = 768;
    std::string viewName = "Front";
};

// Takes args[i] (and its value) when it is one of the shared options: --map-path,
// --texture-size, --size, --view. Returns false when args[i] is none of them; sets
// bad (after a message) when its value is missing or wrong.
bool takeSharedOption(const std::vector<std::string>& args, std::size_t& i, BatchLoadOptions& load,
                      BatchViewOptions* view, std::ostream& err, bool& bad);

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

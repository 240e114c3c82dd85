/*
 * Builds the batch option structs from parsed arguments and implements BatchSession. Construction
 * reads the profile's preferences and turns off undo recording. load opens a file with the model's
 * directory and the --map-path directories as extra map directories. setUpView then works on
 * whatever scene load left: it sizes the frame, picks the view, fits the model and sizes the back
 * buffer.
 */
#include "cli/batch_scene.h"

#include "app/document.h"
#include "session/preferences_profile.h"
#include "app/startup.h"
#include "platform/profile.h"
#include "interaction/bookmarks.h"
#include "interaction/camera.h"
#include "render/renderer.h"

#include <ostream>


namespace daub::cli {

BatchLoadOptions loadOptionsFrom(const ParsedArgs& args)
{
    BatchLoadOptions load;
    for (const std::string& path : args.getAll<std::string>(kMapPathOption.name))
        load.mapPaths.emplace_back(path);
    // value() throws std::bad_optional_access if the command's table lacks the option.
    load.textureSize = args.get<Size>(kTextureSizeOption.name).value();
    return load;
}

BatchViewOptions viewOptionsFrom(const ParsedArgs& args)
{
    return {args.get<Size>("--size").value(), args.get<std::string>("--view").value()};
}

// m_ui is declared before m_session, so it is built first and can be handed to the session.
BatchSession::BatchSession(std::ostream& messages) : m_ui(messages), m_session(m_ui)
{
    platform::Profile profile;
    profile.load(defaultProgramPaths().profile());
    readPreferences(m_session.prefs, profile, m_ui);
    m_session.recordsUndo = false;
}

bool BatchSession::load(const std::filesystem::path& path, const BatchLoadOptions& options)
{
    m_ui.setTextureSize(options.textureSize.width, options.textureSize.height);
    OpenOptions open;
    open.askForMaps = false;
    // A bare file name has an empty parent, which is replaced by "." so that the current directory
    // is searched. The model's directory comes before options.mapPaths.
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
    scene.viewWidth = options.frame.width;
    scene.viewHeight = options.frame.height;
    // The standard view replaces the whole view, and only then are the rotate and light overrides
    // copied in.
    scene.view = standardViewBookmark(*standard, scene.view).view;
    if (rotate)
        std::copy(rotate->begin(), rotate->end(), scene.view.rotation);
    if (light)
        std::copy(light->begin(), light->end(), scene.view.light);
    // The model is fitted to the new frame size before the view is resized and drawn.
    zoomExtents(scene);
    renderer.resizeView(scene, options.frame.width, options.frame.height, level, renderSettingsFrom(m_session.prefs));
    return scene.backBuffer.created();
}

} // namespace daub::cli

#pragma once
// The painter's end of the host link: it answers every host's call, turns a mesh
// block into the session's scene (through the same install path as a model file),
// and sends the painted maps back when the user asks ("Go!" in the 3D Out! panel).
//
// Event driven like the host's end (link/host_link.h): the front end (the Qt main
// frame, or the headless serve command over link/link_loop.h) feeds it the
// messages that reach the painter's link window and the ticks of its timer, and
// hears back through Events. Everything the user sees goes through the session's
// UiServices with the system's texts.
//
// State: the host kind of the last call, the host window of the last mesh block
// (kept for the rest of the program's life once known), and the return block while
// it waits for the host to collect it (timer kReturnTimer runs meanwhile).

#include "link/link_block.h"
#include "link/link_messages.h"
#include "platform/link_transport.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace daub {

class Session;

constexpr std::string_view kGettingSceneText = "Getting 3D Scene  -  Please wait...";
constexpr std::string_view kSceneBuildFailedText = "Daubwerk experienced problems loading file:  - 3D Scene";
constexpr std::string_view kMeshOpenFailedText = "Error 2 creating Memory share";
constexpr std::string_view kMeshMapFailedText = "Error 1 creating Memory share";
constexpr std::string_view kCommunicationsLostText = "Cant send these materials to 3D Host.\nCommunications lost?";
constexpr std::string_view kReturnNotCollectedText = "3D Host didn't collect last materials.\nAttempting to recover.";
constexpr std::string_view kReturnCreateFailedText =
    "Error 3 creating Memory share.\nTrying again may work.  Also,  freeing up memory may help.";
constexpr std::string_view kReturnExistsText = "Error 1 creating Memory share.\nDaubwerk may need to be restarted";
constexpr std::string_view kReturnMapFailedText = "Error 2 creating Memory share.\nTrying again may work.";
constexpr std::string_view kReturnFillFailedText = "Error getting Material details ready";
constexpr std::string_view kReturnTimeOutText = "Time Out error.  3D Host didn't respond";
constexpr std::string_view kRenderLayerWarningText =
    "Warning!  One or more of the materials has 'Render Layer On Object'\nContinuing may give you unexpected results "
    "(possible loss of textures)\nAre you SURE you want to continue?";
constexpr std::string_view kRenderLayerWarningTitle = "Render Layer On Object warning";
// The document a received scene becomes.
constexpr std::string_view kUntitledDocument = "Untitled";

// The return block of the session's scene: per material (1..count) whether it is
// textured, and for a textured one each map type whose stack holds more than the
// renderer layer, that renderer layer (the composite the user sees). The pixel spans
// point into the scene's layer images (or, where their rows are padded, into
// storage), which must outlive the block's use.
struct ReturnContent {
    link::LinkReturn block;
    std::vector<std::vector<std::uint8_t>> unpadded;
    bool renderLayerOnObject = false; // some material shows a single layer
};
ReturnContent returnContentOf(const Session& session);

class PainterLink {
public:
    static constexpr int kReturnTimer = 1;

    struct Events {
        std::function<void()> bringToFront;      // show the main window and raise it
        std::function<void()> closeFloatingPanel; // before the scene is replaced
        std::function<void()> sceneReceived;     // a received scene is installed (redraw, scripts)
        std::function<void()> sceneLost;         // the build failed: the scene is empty now
        std::function<void()> returnCollected;   // the host took the return block
        std::function<void()> returnTimedOut;    // it did not, within the return time-out
    };

    PainterLink(Session& session, const platform::LinkWindow& window, std::filesystem::path directory,
                link::LinkTimers& timers, link::LinkTimings timings, Events events);
    ~PainterLink();

    void onMessage(const platform::LinkMessage& message);
    void onTimer(int timer);

    // Go!: stores nothing (the caller has put the panel's choices into the
    // preferences) and sends the return block. True when a block was posted.
    bool sendReturn();

    link::HostKind hostKind() const { return m_hostKind; }
    platform::LinkWindowId hostWindow() const { return m_hostWindow; }
    bool awaitingCollection() const { return m_returnBlock.held(); }

private:
    void receiveMesh(platform::LinkWindowId host, std::uint32_t hostBase);
    bool buildScene(const link::MeshBlockView& mesh);

    Session& m_session;
    const platform::LinkWindow& m_window;
    std::filesystem::path m_dir;
    link::LinkTimers& m_timers;
    link::LinkTimings m_timings;
    Events m_events;
    link::HostKind m_hostKind = link::HostKind::Max;
    platform::LinkWindowId m_hostWindow = 0;
    platform::SharedBlock m_returnBlock;
};

} // namespace daub

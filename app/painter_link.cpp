/*
 * Runs the painter's side of the host link. onMessage answers a host's calling message and records
 * the host kind it implies, hands a mesh message that carries a window to receiveMesh, and takes
 * one without a window as the host's collection of the return block. receiveMesh opens the shared
 * block, acknowledges it at once and replaces the scene through buildScene, which reads the model,
 * installs it, produces the layers and sets up the view. sendReturn fills a new shared block from
 * returnContentOf, posts it to the host window kept from the last mesh and starts kReturnTimer;
 * the collection message or the timer's tick then releases it.
 */
#include "app/painter_link.h"

#include "app/layer_production.h"
#include "app/link_scene.h"
#include "app/model_import.h"
#include "app/unsaved_changes.h"
#include "interaction/camera.h"
#include "session/session.h"

#include <cstring>
#include <utility>

namespace daub {

namespace {

// The painter's map types in the block's LinkMap order.
constexpr MapType kTypeOfLinkMap[link::kLinkMapCount] = {
    MapType::Colour, MapType::Opacity, MapType::Bump, MapType::Shininess, MapType::SelfIllum,
};

// The name installModel shows in its status text for a received scene.
constexpr std::string_view kReceivedSceneName = "3D Scene";

} // namespace

// Scene materials count from 1 and block entries from 0, so material k fills entry k-1; an empty
// scene gives an empty list.
ReturnContent returnContentOf(const Session& session)
{
    ReturnContent content;
    const Scene& scene = session.scene;
    const int count = scene.empty() ? 0 : scene.materialCount;
    content.block.overwrite = static_cast<std::uint8_t>(session.prefs.overwriteBitmaps != 0 ? 1 : 0);
    content.block.prefix = session.prefs.bitmapNamePrefix.substr(0, link::kPrefixLength);
    content.block.materials.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (int k = 1; k <= count; ++k) {
        const Material& m = scene.materials[static_cast<std::size_t>(k)];
        link::LinkMaterial& out = content.block.materials[static_cast<std::size_t>(k - 1)];
        // Gathered over every material before the textured test, so an untextured material can
        // still raise the warning in sendReturn.
        content.renderLayerOnObject = content.renderLayerOnObject || m.renderLayerOnObject != 0;
        if (!m.textured)
            continue;
        out.textured = 1;
        for (int i = 0; i < link::kLinkMapCount; ++i) {
            const MapType type = kTypeOfLinkMap[i];
            const LayerStack& stack = m.stack(type);
            // One byte per channel: a one-channel map gives 8 bits, a three-channel map 24.
            const int bits = layerChannels(type) * 8;
            const CDIB* image = stack.images[0].get();
            // Only stacks the user painted in (more than the renderer layer) go back,
            // and only a renderer layer that has the map's size and depth.
            if (stack.layerCount <= 1 || !imageFitsMap(image, m, bits))
                continue;
            link::LinkMap& map = out.maps[static_cast<std::size_t>(i)];
            map.present = true;
            map.width = image->width();
            map.height = image->height();
            map.bitsPerPixel = bits;
            // With no row padding the span points straight at the image; for example width 10 with
            // 3 channels gives 30 bytes, and a stride of 32 means each row is copied into a packed
            // buffer kept in content.unpadded.
            const std::size_t rowBytes = static_cast<std::size_t>(map.width) * static_cast<std::size_t>(layerChannels(type));
            if (rowBytes == image->stride()) {
                map.pixels = {image->bits(), rowBytes * static_cast<std::size_t>(map.height)};
                continue;
            }
            std::vector<std::uint8_t>& rows = content.unpadded.emplace_back(rowBytes * static_cast<std::size_t>(map.height));
            for (int y = 0; y < map.height; ++y)
                std::memcpy(rows.data() + rowBytes * static_cast<std::size_t>(y), image->row(y), rowBytes);
            map.pixels = rows;
        }
    }
    return content;
}

PainterLink::PainterLink(Session& session, const platform::LinkWindow& window, std::filesystem::path directory,
                         link::LinkTimers& timers, link::LinkTimings timings, Events events)
    : m_session(session), m_window(window), m_dir(std::move(directory)), m_timers(timers), m_timings(timings),
      m_events(std::move(events))
{
}

// Stopping the timer here keeps a pending tick from reaching a destroyed link.
PainterLink::~PainterLink() { m_timers.stop(kReturnTimer); }

void PainterLink::onMessage(const platform::LinkMessage& message)
{
    // The reply goes to the window named in wParam and carries our window id; each call overwrites
    // the host kind that buildScene passes to the model reader.
    if (message.name == link::kMaxCallingMessage || message.name == link::kSICallingMessage) {
        m_hostKind = message.name == link::kSICallingMessage ? link::HostKind::SoftImage : link::HostKind::Max;
        m_window.post(message.wParam, {std::string(link::kReplyingMessage), m_window.id(),
                                       static_cast<std::uint32_t>(link::ReplyCode::Answer)});
        return;
    }
    if (message.name != link::kMeshMessage)
        return;
    // A non-zero wParam names the host window, and lParam is the host's base address of the mesh
    // block.
    if (message.wParam != 0) {
        receiveMesh(message.wParam, message.lParam);
        return;
    }
    // The host collected the return block.
    if (!m_returnBlock.held())
        return;
    // The timer is stopped first so a later tick cannot report a time-out for a block that was
    // collected.
    m_timers.stop(kReturnTimer);
    m_returnBlock.release();
    if (m_events.returnCollected)
        m_events.returnCollected();
}

void PainterLink::onTimer(int timer)
{
    // Other timers are ignored; the timer is stopped on its tick, so a time-out is reported at
    // most once per posted block.
    if (timer != kReturnTimer)
        return;
    m_timers.stop(kReturnTimer);
    if (!m_returnBlock.held())
        return;
    m_returnBlock.release();
    m_session.ui().message(kReturnTimeOutText, "", MessageIcon::Stop);
    if (m_events.returnTimedOut)
        m_events.returnTimedOut();
}

// The host window is remembered even when the block cannot be opened, so sendReturn has a target
// afterwards.
void PainterLink::receiveMesh(platform::LinkWindowId host, std::uint32_t hostBase)
{
    UiServices& ui = m_session.ui();
    m_hostWindow = host;
    platform::SharedBlock::Error error{};
    platform::SharedBlock block = platform::SharedBlock::open(m_dir, platform::kLinkMappingName, error);
    if (error == platform::SharedBlock::Error::OpenFailed) {
        ui.message(kMeshOpenFailedText, "", MessageIcon::Stop);
        return;
    }
    if (error != platform::SharedBlock::Error::None) {
        ui.message(kMeshMapFailedText, "", MessageIcon::Stop);
        return;
    }
    // Acknowledged before the build, so the host is free at once; our view keeps
    // the memory while we read.
    m_window.post(m_hostWindow, {std::string(link::kReplyingMessage), link::viewBase(block.view().data()),
                                 static_cast<std::uint32_t>(link::ReplyCode::Collected)});

    // Painted work is not thrown away unasked, whoever sends the next scene.
    if (!confirmDiscardChanges(m_session))
        return;
    if (m_events.closeFloatingPanel)
        m_events.closeFloatingPanel();
    // The scene is freed before the block is checked, so a bad block ends in an empty scene and
    // sceneLost.
    m_session.freeScene();
    ui.setStatusText(kGettingSceneText);
    if (m_events.bringToFront)
        m_events.bringToFront();

    // The block's contents are checked against the base address the host sent.
    const link::MeshCheck checked = link::checkMeshBlock(block.view(), hostBase);
    const bool built = checked.fault == link::LinkFault::None && buildScene(checked.block);
    // The mapping is needed only while the scene is built from its view.
    block.release();
    if (!built) {
        // Freed again to drop whatever a failed build left behind.
        m_session.freeScene();
        ui.message(kSceneBuildFailedText, "", MessageIcon::Stop);
        ui.setStatusText("Ready");
        if (m_events.sceneLost)
            m_events.sceneLost();
        return;
    }
    ui.setStatusText("Ready");
    if (m_events.sceneReceived)
        m_events.sceneReceived();
}

// Fails when the reader returns no model or when layer production returns non-zero; installModel
// gets no progress callback here and shows the fixed scene name in its status text.
bool PainterLink::buildScene(const link::MeshBlockView& mesh)
{
    auto model = modelFromLink(mesh, m_hostKind, m_session.ui());
    if (!model)
        return false;
    installModel(m_session, std::move(*model), std::string(kReceivedSceneName));
    if (produceLayers(m_session) != 0)
        return false;
    // A new scene starts at the render level the preferences keep for still images.
    m_session.renderLevel = static_cast<RenderLevel>(m_session.prefs.stillRenderLevel);
    setUpNewSceneView(m_session.scene);
    m_session.paintingState = 0;
    // A received scene is a new, unsaved document; it is not a file to reopen, so it
    // does not join the recent files.
    m_session.documentPath = std::string(kUntitledDocument);
    // Marked unchanged, so replacing the scene before anything is painted asks nothing.
    m_session.documentChanged = false;
    return true;
}

bool PainterLink::sendReturn()
{
    UiServices& ui = m_session.ui();
    // Zero means no mesh has arrived yet, so there is no host window to post to.
    if (m_hostWindow == 0) {
        ui.message(kCommunicationsLostText, "", MessageIcon::Stop);
        return false;
    }
    ReturnContent content = returnContentOf(m_session);
    const auto size = link::returnBlockSize(content.block);
    // Declining the warning returns before the held block is touched, so a block that is still
    // waiting keeps waiting.
    if (content.renderLayerOnObject &&
        ui.message(kRenderLayerWarningText, kRenderLayerWarningTitle, MessageIcon::Warning, MessageButtons::YesNo) !=
            MessageAnswer::Yes)
        return false;
    // A block the host never collected is dropped with a message, and the new one is sent in its
    // place.
    if (m_returnBlock.held()) {
        ui.message(kReturnNotCollectedText, "", MessageIcon::Stop);
        m_timers.stop(kReturnTimer);
        m_returnBlock.release();
    }
    // No size means the content cannot form a return block.
    if (!size) {
        ui.message(kReturnCreateFailedText, "", MessageIcon::Stop);
        return false;
    }
    platform::SharedBlock::Error error{};
    m_returnBlock = platform::SharedBlock::create(m_dir, platform::kLinkMappingName, *size, error);
    switch (error) {
    case platform::SharedBlock::Error::None: break;
    case platform::SharedBlock::Error::AlreadyExists: ui.message(kReturnExistsText, "", MessageIcon::Stop); return false;
    case platform::SharedBlock::Error::MapFailed: ui.message(kReturnMapFailedText, "", MessageIcon::Stop); return false;
    default: ui.message(kReturnCreateFailedText, "", MessageIcon::Stop); return false;
    }
    // The host is told where our view of the block begins.
    const std::uint32_t base = link::viewBase(m_returnBlock.view().data());
    if (link::writeReturnBlock(content.block, m_returnBlock.view(), base) != link::LinkFault::None) {
        m_returnBlock.release();
        ui.message(kReturnFillFailedText, "", MessageIcon::Stop);
        return false;
    }
    // Our view is unmapped before the post; the block stays in m_returnBlock until collection or
    // the time-out releases it.
    m_returnBlock.unmap();
    m_window.post(m_hostWindow, {std::string(link::kReplyingMessage), base,
                                 static_cast<std::uint32_t>(link::ReplyCode::ReturnReady)});
    // The time-out comes from the timings given at construction.
    m_timers.start(kReturnTimer, m_timings.returnTimeout);
    return true;
}

} // namespace daub

/*
 * Runs the host side of the painter link as a small state machine. paint() moves from Idle to
 * Starting or Calling, an answer moves Calling to Sending, and collection or any failure returns
 * to Idle. Timers 1 and 2 bound every wait, and the running marker in the atom table of m_dir
 * decides whether a painter is started or a running one is called. The mesh block made in sendMesh
 * stays held until collection or failure, while a return block is opened, checked and handed over
 * without touching the state.
 */
#include "link/host_link.h"

#include <utility>

namespace daub::link {

HostTexts hostTexts(HostKind kind)
{
    // Any kind other than SoftImage is called Max in the texts that name the host.
    const std::string host = kind == HostKind::SoftImage ? "SoftImage" : "Max";
    HostTexts t;
    t.timeOut = "Time Out error.  Daubwerk didn't respond.  Trying again may help.";
    // The plug-ins add where their registry keeps the painter's path; a host given
    // the painter's command has no such setting to point at.
    t.unableToStart = "Unable to start Daubwerk.";
    t.didNotCollect = kind == HostKind::SoftImage ? "Daubwerk didn't collect last mesh.\nAttempting to recover."
                                                  : "Daubwerk didn't collect last mesh.\nDLU attempting to recover.";
    t.createFailed = "Error 3 creating Memory share.\nTrying again may work.  Also,  freeing up memory may help.";
    t.alreadyExists = "Error 1 creating Memory share.\n" + host + " will need to be restarted";
    t.mapFailed = "Error 2 creating Memory share.\nTrying again may work.";
    t.fillFailed = "Error getting Mesh details ready";
    t.returnOpenFailed = "Error 5 creating Memory share";
    t.returnMapFailed = "Error 4 creating Memory share";
    t.materialCountDiffers = "The number of incoming materials doesn't equal the number " +
                             std::string(kind == HostKind::SoftImage ? "SoftImage" : "Max") +
                             " sent out.  Cannot continue.";
    t.damagedReturnPrefix = "The maps Daubwerk sent back cannot be used: ";
    return t;
}

HostLink::HostLink(const platform::LinkWindow& window, std::filesystem::path directory, HostKind kind,
                   LinkTimers& timers, LinkTimings timings, Events events)
    : m_window(window), m_dir(std::move(directory)), m_kind(kind), m_timers(timers), m_timings(timings),
      m_events(std::move(events)), m_texts(hostTexts(kind))
{
}

// Both timers are stopped so neither keeps running for a link that is gone.
HostLink::~HostLink()
{
    m_timers.stop(kResponseTimer);
    m_timers.stop(kStartupTimer);
}

void HostLink::paint(LinkMesh mesh)
{
    // A block still held means the last mesh was never collected: the user is told and the block
    // freed before the new mesh goes out.
    if (m_block.held()) {
        if (m_events.message)
            m_events.message(m_texts.didNotCollect);
        m_block.release();
    }
    // Stopping both timers first keeps a tick left from an earlier request from acting on this
    // one.
    m_timers.stop(kResponseTimer);
    m_timers.stop(kStartupTimer);
    m_mesh = std::move(mesh);
    platform::AtomTable atoms(m_dir);
    if (atoms.find(platform::kRunningAtomName)) {
        call();
        return;
    }
    // A missing startPainter event counts as a failed start.
    if (!m_events.startPainter || !m_events.startPainter()) {
        fail(m_texts.unableToStart);
        return;
    }
    m_state = State::Starting;
    // Counts startup ticks; onTimer gives up once m_timings.startPolls of them pass without the
    // marker.
    m_startTicks = 0;
    m_timers.start(kStartupTimer, m_timings.startPoll);
}

void HostLink::call()
{
    m_state = State::Calling;
    // Broadcast with our own window id so any running painter can reply; onMessage takes only the
    // first answer.
    m_window.broadcast({std::string(callingMessage(m_kind)), m_window.id(), 0});
    m_timers.start(kResponseTimer, m_timings.callTimeout);
}

void HostLink::onTimer(int timer)
{
    // Timer 2 repeats until the marker appears or the polls run out; a tick in any state but
    // Starting only stops it.
    if (timer == kStartupTimer) {
        if (m_state != State::Starting) {
            m_timers.stop(kStartupTimer);
            return;
        }
        if (platform::AtomTable(m_dir).find(platform::kRunningAtomName)) {
            m_timers.stop(kStartupTimer);
            call();
        } else if (++m_startTicks >= m_timings.startPolls) {
            m_timers.stop(kStartupTimer);
            fail(m_texts.unableToStart);
        }
        return;
    }
    if (timer == kResponseTimer) {
        // Timer 1 is one-shot: it is stopped as soon as it fires, and a tick outside Calling or
        // Sending is stale and does nothing more.
        m_timers.stop(kResponseTimer);
        if (m_state != State::Calling && m_state != State::Sending)
            return;
        // A painter that does not answer is taken for dead: the next call starts one.
        platform::AtomTable(m_dir).removeAll(platform::kRunningAtomName);
        fail(m_texts.timeOut);
    }
}

void HostLink::onMessage(const platform::LinkMessage& message)
{
    if (message.name != kReplyingMessage)
        return;
    // lParam carries the reply code; wParam is the painter's window for Answer and the writer's
    // base address for ReturnReady.
    switch (static_cast<ReplyCode>(message.lParam)) {
    case ReplyCode::Answer:
        // Only the first answer to our call counts; other painters are ignored.
        if (m_state != State::Calling || message.wParam == 0)
            return;
        m_timers.stop(kResponseTimer);
        m_painter = message.wParam;
        sendMesh();
        return;
    case ReplyCode::Collected:
        if (m_state != State::Sending)
            return;
        m_timers.stop(kResponseTimer);
        m_block.release();
        m_state = State::Idle;
        m_mesh = LinkMesh();
        if (m_events.meshCollected)
            m_events.meshCollected();
        return;
    case ReplyCode::ReturnReady:
        // A return is taken in any state and leaves m_state and the mesh block alone.
        receiveReturn(message.wParam);
        return;
    }
}

void HostLink::sendMesh()
{
    // nullopt for negative counts or a size past the block limit, reported as the fill failure.
    const auto size = meshBlockSize(m_mesh);
    if (!size) {
        fail(m_texts.fillFailed);
        return;
    }
    platform::SharedBlock::Error error{};
    m_block = platform::SharedBlock::create(m_dir, platform::kLinkMappingName, *size, error);
    // Each creation error has its own numbered text; any error other than these three gets Error
    // 3.
    switch (error) {
    case platform::SharedBlock::Error::None: break;
    case platform::SharedBlock::Error::AlreadyExists: fail(m_texts.alreadyExists); return;
    case platform::SharedBlock::Error::MapFailed: fail(m_texts.mapFailed); return;
    default: fail(m_texts.createFailed); return;
    }
    // Addresses inside the block are written as base plus offset, and base is posted with the mesh
    // so the reader can turn them back into offsets.
    const std::uint32_t base = viewBase(m_block.view().data());
    if (writeMeshBlock(m_mesh, m_block.view(), base) != LinkFault::None) {
        m_block.release();
        fail(m_texts.fillFailed);
        return;
    }
    // Kept so that a later return carrying a different number of materials is refused.
    m_sentMaterials = m_mesh.materials.size();
    // The view is unmapped, but the block stays held until Collected or a failure releases it.
    m_block.unmap();
    m_state = State::Sending;
    m_window.post(m_painter, {std::string(kMeshMessage), m_window.id(), base});
    m_timers.start(kResponseTimer, m_timings.collectTimeout);
}

void HostLink::receiveReturn(std::uint32_t writerBase)
{
    platform::SharedBlock::Error error{};
    platform::SharedBlock block = platform::SharedBlock::open(m_dir, platform::kLinkMappingName, error);
    // OpenFailed gets Error 5 and every other open error gets Error 4; neither is acknowledged.
    if (error == platform::SharedBlock::Error::OpenFailed) {
        failReturn(m_texts.returnOpenFailed);
        return;
    }
    if (error != platform::SharedBlock::Error::None) {
        failReturn(m_texts.returnMapFailed);
        return;
    }
    // Acknowledged before it is read, so the painter can let go of its handle; our
    // view keeps the memory.
    m_window.post(m_painter, {std::string(kMeshMessage), 0, 0});
    const ReturnRead read = readReturnBlock(block.view(), writerBase);
    if (read.fault != LinkFault::None) {
        failReturn(m_texts.damagedReturnPrefix + std::string(linkFaultText(read.fault)));
        return;
    }
    // Compared only after readReturnBlock has accepted the block's own structure.
    if (read.block.materials.size() != m_sentMaterials) {
        failReturn(m_texts.materialCountDiffers);
        return;
    }
    if (m_events.returned)
        m_events.returned(read.block);
}

void HostLink::fail(std::string_view text)
{
    // Stops both timers, frees any held mesh block and returns to Idle before telling the user, so
    // busy() is false by the time Events::failed runs.
    m_timers.stop(kResponseTimer);
    m_timers.stop(kStartupTimer);
    m_block.release();
    m_state = State::Idle;
    if (m_events.message)
        m_events.message(text);
    if (m_events.failed)
        m_events.failed();
}

void HostLink::failReturn(std::string_view text)
{
    // A mesh still on its way is left alone: only the return failed.
    if (m_events.message)
        m_events.message(text);
    if (m_events.failed)
        m_events.failed();
}

} // namespace daub::link

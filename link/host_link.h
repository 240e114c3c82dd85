#pragma once
// The host's end of the link: find or start the painter, hand it a mesh block, and
// take back the maps it returns. Event driven, like a plug-in's panel: the owner
// feeds it the messages that arrive at its window and the ticks of its timers (see
// link/link_loop.h for a loop that does both), and hears back through Events.
//
//   paint()       running marker found: broadcast the call, timer 1 (call time-out)
//                 else: start the painter, timer 2 polls for its marker (40 ticks)
//   answer        write the mesh block, post it, timer 1 (collection time-out)
//   collected     release the block: done
//   return ready  open and check the return block, acknowledge it, hand it over
//   timer 1       delete the marker (the painter is taken for dead), time-out message
//
// Every failure shows its message and ends with Events::failed (the Paint button is
// ready again). The mesh block is released on every path, so none outlives the host.

#include "link/link_block.h"
#include "link/link_messages.h"
#include "platform/link_transport.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace daub::link {

// What a host says to its user.
struct HostTexts {
    std::string timeOut;
    std::string unableToStart;
    std::string didNotCollect;
    std::string createFailed;  // "Error 3"
    std::string alreadyExists; // "Error 1"
    std::string mapFailed;     // "Error 2"
    std::string fillFailed;
    std::string returnOpenFailed; // "Error 5"
    std::string returnMapFailed;  // "Error 4"
    std::string materialCountDiffers;
    std::string damagedReturnPrefix; // followed by the reader's fault
};

// The texts of a host of the given kind.
HostTexts hostTexts(HostKind kind);

class HostLink {
public:
    static constexpr int kResponseTimer = 1;
    static constexpr int kStartupTimer = 2;

    struct Events {
        std::function<bool()> startPainter;              // launches the painter; false when it could not
        std::function<void(std::string_view)> message;   // shown to the user
        std::function<void()> meshCollected;             // the painter took the mesh block
        std::function<void()> failed;                    // a failure was reported; nothing is pending
        std::function<void(const LinkReturn&)> returned; // a checked return block; its pixels live during the call
    };

    HostLink(const platform::LinkWindow& window, std::filesystem::path directory, HostKind kind, LinkTimers& timers,
             LinkTimings timings, Events events);
    ~HostLink();

    // The user asks to paint this mesh (Paint!).
    void paint(LinkMesh mesh);
    void onMessage(const platform::LinkMessage& message);
    void onTimer(int timer);

    // Between paint() and the mesh's collection or a failure.
    bool busy() const { return m_state != State::Idle; }
    // The painter that answered last; 0 before any answer.
    platform::LinkWindowId painterWindow() const { return m_painter; }

private:
    enum class State { Idle, Starting, Calling, Sending };

    void call();
    void sendMesh();
    void receiveReturn(std::uint32_t writerBase);
    void fail(std::string_view text);
    void failReturn(std::string_view text);

    const platform::LinkWindow& m_window;
    std::filesystem::path m_dir;
    HostKind m_kind;
    LinkTimers& m_timers;
    LinkTimings m_timings;
    Events m_events;
    HostTexts m_texts;
    State m_state = State::Idle;
    int m_startTicks = 0;
    LinkMesh m_mesh;
    std::size_t m_sentMaterials = 0;
    platform::SharedBlock m_block;
    platform::LinkWindowId m_painter = 0;
};

} // namespace daub::link

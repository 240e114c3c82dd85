#pragma once
// The names and parameters of the link's messages, and the timers of both sides.
//
//   calling (MaxCalling / SICalling)  host -> every window   wParam host window, lParam 0
//   replying, code 0 (answer)         painter -> host        wParam painter window
//   replying, code 1 (collected)      painter -> host        wParam painter's view base
//   replying, code 2 (return ready)   painter -> host        wParam painter's view base
//   mesh, wParam != 0                 host -> painter        wParam host window, lParam host's view base
//   mesh, wParam 0                    host -> painter        the return block has been collected
//
// The code of a reply travels in lParam. Every message is posted; none waits.

#include <chrono>
#include <cstdint>
#include <string_view>

namespace daub::link {

inline constexpr std::string_view kMaxCallingMessage = "DaubLink:MaxCalling";
inline constexpr std::string_view kSICallingMessage = "DaubLink:SICalling";
inline constexpr std::string_view kReplyingMessage = "DaubLink:DaubLinkReplying";
inline constexpr std::string_view kMeshMessage = "DaubLink:DaubLinkMaxMesh";

enum class ReplyCode : std::uint32_t { Answer = 0, Collected = 1, ReturnReady = 2 };

// Which kind of host called last: it decides whether the painter keeps the corner
// normals of a mesh block (SoftImage) or makes its own (MAX).
enum class HostKind : std::int32_t { Max = 0, SoftImage = 1 };

constexpr std::string_view callingMessage(HostKind kind)
{
    return kind == HostKind::SoftImage ? kSICallingMessage : kMaxCallingMessage;
}

// Timer periods. Tests shorten them; the programs use the defaults.
struct LinkTimings {
    std::chrono::milliseconds callTimeout{10000};    // host: the painter's answer to a call
    std::chrono::milliseconds collectTimeout{30000}; // host: the painter's collection of a mesh block
    std::chrono::milliseconds startPoll{1000};       // host: looking for a starting painter
    int startPolls = 40;                             // host: polls before the painter counts as not started
    std::chrono::milliseconds returnTimeout{10000};  // painter: the host's collection of a return block
};

// The default timings, or all of them multiplied by the factor in the environment
// variable DAUBWERK_LINK_TIME_SCALE (for example 0.01, so that tests run a time-out
// in a tenth of a second). A value that is not a number above 0 and at most 1 is
// ignored. The poll count is never scaled.
LinkTimings linkTimingsFromEnvironment();

// The timers of one side, kept by its event loop. A started timer fires every
// period until stopped; starting a running timer restarts it with the new period.
class LinkTimers {
public:
    virtual ~LinkTimers() = default;
    virtual void start(int timer, std::chrono::milliseconds period) = 0;
    virtual void stop(int timer) = 0;
};

} // namespace daub::link

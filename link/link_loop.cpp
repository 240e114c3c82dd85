/*
 * Scales the link's timer periods from the environment and runs one side's event loop. Each pass
 * of run fires the earliest due timer, or else hands over one received message, or else sleeps in
 * poll on the window's socket. The sleep ends at the next timer, the time limit or a 100 ms slice.
 * Handlers may start or stop timers, because the map is searched again on every pass.
 */
#include "link/link_loop.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <poll.h>

namespace daub::link {

LinkTimings linkTimingsFromEnvironment()
{
    LinkTimings timings;
    const char* text = std::getenv("DAUBWERK_LINK_TIME_SCALE");
    if (!text || !*text)
        return timings;
    char* end = nullptr;
    const double factor = std::strtod(text, &end);
    // Trailing text, zero, negatives, NaN and factors above 1 all fail this test and leave the
    // defaults.
    if (*end != '\0' || !(factor > 0.0 && factor <= 1.0))
        return timings;
    const auto scale = [factor](std::chrono::milliseconds period) {
        // The product is truncated and kept at 1 ms or more: 10000 ms at 0.01 gives 100 ms, and
        // 1000 ms at 0.0001 gives 1 ms.
        return std::chrono::milliseconds(std::max<long long>(1, static_cast<long long>(static_cast<double>(period.count()) * factor)));
    };
    timings.callTimeout = scale(timings.callTimeout);
    timings.collectTimeout = scale(timings.collectTimeout);
    timings.startPoll = scale(timings.startPoll);
    timings.returnTimeout = scale(timings.returnTimeout);
    return timings;
}

void LinkLoop::start(int timer, std::chrono::milliseconds period)
{
    m_timers[timer] = {period, std::chrono::steady_clock::now() + period};
}

void LinkLoop::stop(int timer) { m_timers.erase(timer); }

bool LinkLoop::run(const MessageHandler& onMessage, const TimerHandler& onTimer, const std::function<bool()>& done,
                   std::chrono::milliseconds limit, const volatile std::sig_atomic_t* interrupted)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // A limit of max would overflow start + limit, so it means no end at all.
    const auto end = limit == std::chrono::milliseconds::max() ? Clock::time_point::max() : start + limit;
    while (!done()) {
        if (interrupted && *interrupted)
            return false;
        const auto now = Clock::now();
        if (now >= end)
            return false;
        // The earliest timer that is due fires first; a handler may stop or start any.
        auto due = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (due == m_timers.end() || it->second.due < due->second.due)
                due = it;
        if (due != m_timers.end() && due->second.due <= now) {
            const int id = due->first;
            // The timer is rescheduled from now before its handler runs, so a late tick is not
            // repeated to catch up, and a handler that stops or restarts this timer has the last
            // word.
            due->second.due = now + due->second.period;
            onTimer(id);
            continue;
        }
        if (auto message = m_window.receive()) {
            onMessage(*message);
            continue;
        }
        auto wake = end;
        if (due != m_timers.end())
            wake = std::min(wake, due->second.due);
        // A signal flag is looked at at least every 100 ms.
        constexpr auto kSlice = std::chrono::milliseconds(100);
        // The cast truncates, so 1 ms is added to sleep past the due time rather than just short
        // of it; 2.6 ms left waits 3 ms.
        const auto wait = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(wake - now) +
                                       std::chrono::milliseconds(1),
                                   kSlice);
        pollfd p{m_window.fd(), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::max<long long>(wait.count(), 0)));
    }
    return true;
}

} // namespace daub::link

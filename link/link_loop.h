#pragma once
// A small event loop for a link side without a toolkit (the host program, the
// headless painter, tests): it keeps the side's timers and waits on its window's
// socket, calling back for each message and each timer tick until told to stop.

#include "link/link_messages.h"
#include "platform/link_transport.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <map>

namespace daub::link {

class LinkLoop : public LinkTimers {
public:
    explicit LinkLoop(const platform::LinkWindow& window) : m_window(window) {}

    void start(int timer, std::chrono::milliseconds period) override;
    void stop(int timer) override;
    bool running(int timer) const { return m_timers.count(timer) != 0; }

    using MessageHandler = std::function<void(const platform::LinkMessage&)>;
    using TimerHandler = std::function<void(int timer)>;

    // Delivers messages and timer ticks until done() is true (checked after every
    // event) or, when limit is given, until that much time has passed. Returns done().
    // interrupted, when given, is checked as well (a signal handler's flag).
    bool run(const MessageHandler& onMessage, const TimerHandler& onTimer, const std::function<bool()>& done,
             std::chrono::milliseconds limit = std::chrono::milliseconds::max(),
             const volatile std::sig_atomic_t* interrupted = nullptr);

private:
    struct Timer {
        std::chrono::milliseconds period;
        std::chrono::steady_clock::time_point due;
    };
    const platform::LinkWindow& m_window;
    std::map<int, Timer> m_timers;
};

} // namespace daub::link

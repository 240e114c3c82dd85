/*
 * Routes SIGTERM and SIGINT into the Qt event loop through a nonblocking pipe. The handler writes
 * the signal number as one byte; a socket notifier on the read end wakes drain(), which emits
 * terminationRequested. The constructor installs the handlers only after the pipe exists, and the
 * destructor restores the default actions before closing the pipe and marking it free.
 */
#include "ui/signal_bridge.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace daub::ui {

namespace {

// A signal handler can reach nothing but globals; this pipe is the only one, and
// all the handler does is write the signal number into it (the self-pipe pattern).
int g_signalPipe[2] = {-1, -1};

constexpr int kHandledSignals[] = {SIGTERM, SIGINT};

extern "C" void onTerminationSignal(int signalNumber)
{
    // write can change errno, and the interrupted code must see its own value afterwards.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalBridge::SignalBridge(QObject* parent) : QObject(parent)
{
    // An open pipe means another bridge exists, so this one installs nothing and installed() stays
    // false.
    if (g_signalPipe[0] >= 0 || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalBridge::drain);
    struct sigaction action{};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls are resumed instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kHandledSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

SignalBridge::~SignalBridge()
{
    if (!m_notifier)
        return;
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kHandledSignals)
        ::sigaction(signalNumber, &action, nullptr);
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

void SignalBridge::drain()
{
    unsigned char byte = 0;
    int last = 0;
    // The nonblocking read fails once the pipe is empty, so several queued signals lead to a
    // single emit carrying the last number.
    while (::read(g_signalPipe[0], &byte, 1) == 1)
        last = byte;
    if (last != 0)
        emit terminationRequested(last);
}

} // namespace daub::ui

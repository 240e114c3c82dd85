/*
 * Runs PainterLink on Qt's event loop. open() resolves the runtime directory and opens the link
 * window. The constructor builds the painter with this object as its timer service and puts a read
 * notifier on the window's descriptor, which drains incoming messages into the painter. Timers are
 * made on first use for each id and call back into the painter's onTimer.
 */
#include "ui/link_endpoint.h"

#include <QSocketNotifier>
#include <QTimer>

namespace daub::ui {

// Either failure returns null before anything is created.
std::unique_ptr<LinkEndpoint> LinkEndpoint::open(Session& session, PainterLink::Events events, QObject* parent)
{
    const auto dir = platform::linkRuntimeDirectory();
    if (!dir)
        return nullptr;
    auto window = platform::LinkWindow::open(*dir);
    if (!window)
        return nullptr;
    return std::unique_ptr<LinkEndpoint>(new LinkEndpoint(session, std::move(*window), *dir, std::move(events), parent));
}

LinkEndpoint::LinkEndpoint(Session& session, platform::LinkWindow window, std::filesystem::path directory,
                           PainterLink::Events events, QObject* parent)
    : QObject(parent), m_window(std::move(window))
{
    m_painter = std::make_unique<PainterLink>(session, m_window, std::move(directory), *this,
                                              link::linkTimingsFromEnvironment(), std::move(events));
    // The notifier is made after the painter because its slot calls m_painter.
    m_notifier = new QSocketNotifier(m_window.fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readMessages(); });
}

LinkEndpoint::~LinkEndpoint()
{
    // The painter stops its timers while they still exist.
    m_painter.reset();
}

void LinkEndpoint::readMessages()
{
    // A scene build shows dialogs that run events: no second read may start inside it.
    m_notifier->setEnabled(false);
    // Reads until receive() has nothing more, so one notification handles every waiting message.
    while (auto message = m_window.receive())
        m_painter->onMessage(*message);
    m_notifier->setEnabled(true);
}

void LinkEndpoint::start(int timer, std::chrono::milliseconds period)
{
    // operator[] inserts a null entry for a new id, which is filled here. Later starts reuse the
    // same timer, and start() restarts it with the new period.
    QTimer*& t = m_timers[timer];
    if (!t) {
        t = new QTimer(this);
        connect(t, &QTimer::timeout, this, [this, timer] { m_painter->onTimer(timer); });
    }
    t->start(period);
}

void LinkEndpoint::stop(int timer)
{
    // Stopping an id that was never started does nothing.
    if (const auto it = m_timers.find(timer); it != m_timers.end())
        it->second->stop();
}

} // namespace daub::ui

#pragma once
// The painting program's link window: the painter's end of the host link
// (app/painter_link.h) on Qt's event loop. Messages arrive through a socket notifier
// on the link window, timers are QTimers, and what the user sees goes through the
// session's UiServices like every other message.

#include "app/painter_link.h"
#include "link/link_messages.h"
#include "platform/link_transport.h"

#include <QObject>

#include <map>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace daub::ui {

class LinkEndpoint : public QObject, public link::LinkTimers {
    Q_OBJECT
public:
    // Null when the link directory is refused or no window can be opened (the
    // start-up has already said why the directory is refused).
    static std::unique_ptr<LinkEndpoint> open(Session& session, PainterLink::Events events, QObject* parent = nullptr);
    ~LinkEndpoint() override;

    PainterLink& painter() { return *m_painter; }
    platform::LinkWindowId windowId() const { return m_window.id(); }

    void start(int timer, std::chrono::milliseconds period) override;
    void stop(int timer) override;

private:
    LinkEndpoint(Session& session, platform::LinkWindow window, std::filesystem::path directory,
                 PainterLink::Events events, QObject* parent);
    void readMessages();

    platform::LinkWindow m_window;
    std::unique_ptr<PainterLink> m_painter;
    QSocketNotifier* m_notifier = nullptr;
    std::map<int, QTimer*> m_timers;
};

} // namespace daub::ui

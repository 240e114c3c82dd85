/*
 * Connects a six-axis device through libspnav when built with DAUB_HAVE_SPNAV. The constructor
 * opens the device, watches its descriptor with a socket notifier and loads the start-up settings.
 * readEvents() then drains the queued events into the interaction layer's motion and button
 * functions. Without the library or a device, m_open stays false and no event is read.
 */
#include "ui/six_axis_input.h"

#include "ui/daubwerk_view.h"

#include <QSocketNotifier>

#ifdef DAUB_HAVE_SPNAV
#include <spnav.h>
// The library's header brings in X11, whose macros clash with ordinary names.
#undef None
#endif

namespace daub::ui {

SixAxisInput::SixAxisInput(Session& session, CDaubwerkView& view, QObject* parent)
    : QObject(parent), m_session(session), m_view(view)
{
#ifdef DAUB_HAVE_SPNAV
    // The library aborts when polled after a failed open, so nothing is watched then.
    m_open = spnav_open() != -1;
    if (m_open) {
        m_notifier = new QSocketNotifier(spnav_fd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    }
#endif
    // Settings are loaded in every build, told whether the device opened.
    m_settings = sixAxisSettingsAtStartUp(m_open);
}

SixAxisInput::~SixAxisInput()
{
#ifdef DAUB_HAVE_SPNAV
    if (m_open)
        spnav_close();
#endif
}

void SixAxisInput::pressButton(int button)
{
    const SixAxisWindowRequest request = pressSixAxisButton(m_session, m_view, m_settings, button);
    // Only a request other than None is passed on as a signal.
    if (request != SixAxisWindowRequest::None)
        emit windowRequested(request);
}

void SixAxisInput::readEvents()
{
#ifdef DAUB_HAVE_SPNAV
    spnav_event event;
    // spnav_poll_event returns 0 once the queue is empty, which ends the loop.
    while (m_open && spnav_poll_event(&event) != 0) {
        if (event.type == SPNAV_EVENT_MOTION) {
            const SixAxisMotion motion{event.motion.x,  event.motion.y,  event.motion.z,
                                       event.motion.rx, event.motion.ry, event.motion.rz};
            applySixAxisMotion(m_session, m_view, m_settings, motion);
        } else if (event.type == SPNAV_EVENT_BUTTON && event.button.press) {
            // bnum counts from 0, so bnum 0 becomes button 1; button releases are ignored.
            pressButton(event.button.bnum + 1);
        }
    }
#endif
}

} // namespace daub::ui

#include "ui/daubwerk_view.h"

#include "app/session.h"

#include <QPaintEvent>
#include <QPainter>

namespace daub::ui {

CDaubwerkView::CDaubwerkView(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(64, 64);
}

void CDaubwerkView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const int grey = m_session.prefs.backgroundColour;
    painter.fillRect(event->rect(), QColor(grey, grey, grey));
}

} // namespace daub::ui

#pragma once
// What the Qt tests of the main window share: the bundled samples, mouse events sent
// straight to a widget, and answering a modal dialog from inside its exec().

#include "ui/main_frame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QtTest>

#include <filesystem>
#include <functional>

namespace daub::test {

inline const std::filesystem::path kSamples = std::filesystem::path(DAUB_SOURCE_DIR) / "samples";

// Shows the frame and opens the sample teapot in it.
inline bool showWithTeapot(daub::ui::CMainFrame& frame)
{
    frame.show();
    return QTest::qWaitForWindowExposed(&frame) &&
           frame.openFile(QString::fromStdString((kSamples / "teapot.3ds").string()));
}

inline void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                      Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Answers the next modal dialog from inside its exec(): polls until one is up, so
// the test never depends on how soon the dialog appears.
inline void answerNextModal(std::function<void(QWidget*)> answer)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start();
}

} // namespace daub::test

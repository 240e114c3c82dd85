#pragma once
// Reads the six-axis controller through the spacenavd daemon when one is running,
// and hands its motion and button events to the view. Without a daemon (or without
// the library at build time) the controller is simply absent and every controller
// command is ignored.

#include "interaction/six_axis.h"

#include <QObject>

class QSocketNotifier;

namespace daub::ui {

class CDaubwerkView;

class SixAxisInput : public QObject {
    Q_OBJECT
public:
    SixAxisInput(Session& session, CDaubwerkView& view, QObject* parent = nullptr);
    ~SixAxisInput() override;

    SixAxisSettings& settings() { return m_settings; }

    // Runs the action of the device's button 1 or 2: camera actions render at once,
    // window actions are asked for through windowRequested. Nothing happens while no
    // device is present.
    void pressButton(int button);

signals:
    // A button asked for something of the controller's preferences window.
    void windowRequested(daub::SixAxisWindowRequest request);

private:
    void readEvents();

    Session& m_session;
    CDaubwerkView& m_view;
    SixAxisSettings m_settings;
    QSocketNotifier* m_notifier = nullptr;
    bool m_open = false;
};

} // namespace daub::ui

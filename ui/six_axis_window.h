#pragma once
// The six-axis controller's preferences window: the actions of button 1 and button 2
// (two lists in the order of the actions table), the single-axis switch and the
// sensitivity. Edits the controller's settings in place. A top-level window, so the
// controller's buttons can minimise and restore it.

#include "interaction/six_axis.h"

#include <QWidget>

class QCheckBox;
class QListWidget;
class QSlider;

namespace daub::ui {

class SixAxisWindow : public QWidget {
    Q_OBJECT
public:
    // settings must outlive the window.
    explicit SixAxisWindow(SixAxisSettings& settings, QWidget* parent = nullptr);

    // Shows the settings as they are now (after a button changed one).
    void showSettings();

    QListWidget* button1List() const { return m_button1; }
    QListWidget* button2List() const { return m_button2; }
    QCheckBox* singleAxisBox() const { return m_singleAxis; }
    QSlider* sensitivitySlider() const { return m_sensitivity; }

private:
    SixAxisSettings& m_settings;
    QListWidget* m_button1;
    QListWidget* m_button2;
    QCheckBox* m_singleAxis;
    QSlider* m_sensitivity;
    bool m_filling = false;
};

} // namespace daub::ui

#pragma once
// The "3D Out!" page of the control panel: how the host names the maps it gets back
// ("Method": "Overwrite Old Bitmaps" or "Generate New Bitmaps"; "New Bitmap Names":
// a "Prefix" of up to 32 characters) and "Go!", which stores both in the
// preferences and asks for the return block to be sent.

#include <QDockWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace daub {
class Session;
}

namespace daub::ui {

class ThreeDOutDock : public QDockWidget {
    Q_OBJECT
public:
    // go is called after the choices are stored.
    ThreeDOutDock(Session& session, std::function<void()> go, QWidget* parent = nullptr);
    // Shows the stored choices.
    void refresh();

    QRadioButton* overwriteButton() const { return m_overwrite; }
    QRadioButton* generateButton() const { return m_generate; }
    QLineEdit* prefixEdit() const { return m_prefix; }
    QPushButton* goButton() const { return m_go; }

private:
    Session& m_session;
    std::function<void()> m_goAction;
    QRadioButton* m_overwrite;
    QRadioButton* m_generate;
    QLineEdit* m_prefix;
    QPushButton* m_go;
};

} // namespace daub::ui

#pragma once
// CDaubwerkView: the 3D view. Shows the renderer's back buffer; until a scene is
// loaded it shows the backdrop grey of the preferences.

#include <QWidget>

namespace daub {
class Session;
}

namespace daub::ui {

class CDaubwerkView : public QWidget {
    Q_OBJECT
public:
    explicit CDaubwerkView(Session& session, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Session& m_session;
};

} // namespace daub::ui

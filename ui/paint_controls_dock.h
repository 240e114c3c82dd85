#pragma once
// The painting side of the control panel, as one dock: the brush and paint lists
// (choosing an entry makes it current; each brush shows the head it paints at the
// current scale; the Delete key deletes the chosen entry; the context menu opens the
// editors), the brush-scale trackbar (1-4), and simple
// colour swatches for the foreground and background colours with the paint strength.
// The full colour picker replaces the swatches later.

#include <QDockWidget>

#include <cstdint>

class QListWidget;
class QMenu;
class QSlider;
class QToolButton;

namespace daub {
class Session;
}

namespace daub::ui {

class PaintControlsDock : public QDockWidget {
    Q_OBJECT
public:
    explicit PaintControlsDock(Session& session, QWidget* parent = nullptr);

    // Reloads the lists and controls from the session (after a project brought its tables).
    void refresh();
    // Shows the session's colours and strength again (after the view sampled a
    // colour); cheap when they did not change, so it may follow every mouse event.
    void refreshColours();

    // What the swatches and the trackbar do, callable without their dialogs.
    void setForeground(const QColor& colour);
    void setBackground(const QColor& colour);
    void setStrength(int strength);   // 0..255, the top byte of the foreground word
    void setBrushScale(int scale);    // 1..4

    QListWidget* brushList() const { return m_brushes; }
    QListWidget* paintList() const { return m_paints; }
    QSlider* scaleSlider() const { return m_scale; }
    QSlider* strengthSlider() const { return m_strength; }
    QToolButton* foregroundSwatch() const { return m_foreground; }
    // The lists' context menu: "Edit &Brush", "Edit &Paint".
    QMenu* listMenu() const { return m_listMenu; }

    // Delete from the lists, as the Delete key in them does.
    void deleteBrush(int row);
    void deletePaint(int row);

signals:
    void editBrushRequested();
    void editPaintRequested();
    // Another entry became current (chosen, or entry 0 after a delete), or the brush
    // scale changed: the editors follow.
    void brushChosen();
    void paintChosen();
    void brushScaleChanged();

private:
    void showSwatches();
    void showBrushHeads();

    Session& m_session;
    QListWidget* m_brushes;
    QListWidget* m_paints;
    QSlider* m_scale;
    QSlider* m_strength;
    QToolButton* m_foreground;
    QToolButton* m_background;
    QMenu* m_listMenu;
    bool m_filling = false;
    // The colour words the swatches show now.
    std::uint32_t m_shownForeground = 0;
    std::uint32_t m_shownBackground = 0;
    bool m_swatchesShown = false;
};

// Colour words keep red in bits 0-7, green 8-15, blue 16-23 and the strength above.
QColor colourOfWord(std::uint32_t word);
std::uint32_t wordOfColour(const QColor& colour, std::uint32_t keepTopByteOf);

} // namespace daub::ui

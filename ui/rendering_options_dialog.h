#pragma once
// The "Rendering Options" dialog: still ("Static") and move render levels, two-sided
// rendering, lighting both sides and the wire frame's face step. It only edits a
// RenderingOptions value; the caller applies it.

#include "interaction/rendering_options.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace daub::ui {

class RenderingOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit RenderingOptionsDialog(const RenderingOptions& options, QWidget* parent = nullptr);
    RenderingOptions options() const;

private:
    QComboBox* m_still;
    QComboBox* m_move;
    QCheckBox* m_twoSided;
    QCheckBox* m_dualLight;
    QSpinBox* m_acceleration;
};

} // namespace daub::ui

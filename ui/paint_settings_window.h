#pragma once
// "Paint Settings": the modeless paint editor. Shows every field of the current
// paint, the effect list in catalogue order (each item carries its effect id; the
// bitmap paint is 5000) with the effect's parameter labels and help text, a live
// swatch of what the paint paints with the current brush, and opens the
// bitmap-paint window for a bitmap paint's images and tiling.

#include "paint/paint.h"
#include "ui/record_editor_window.h"

class QLabel;

namespace daub::ui {

// The bitmap-paint window: tiling, tile order, the six image paths with browse
// buttons and the six use flags. Edits the paint editor's record.
class BitmapPaintWindow : public QWidget {
    Q_OBJECT
public:
    BitmapPaintWindow(QWidget* parent);
    QSpinBox* xTilingBox() const { return m_xTiling; }
    QLineEdit* pathEdit(PaintImage image) const { return m_paths[static_cast<int>(image)]; }
    QCheckBox* useBox(PaintImage image) const { return m_use[static_cast<int>(image)]; }

private:
    friend class PaintSettingsWindow;
    QFormLayout* m_form;
    QSpinBox* m_xTiling = nullptr;
    std::array<QLineEdit*, kPaintImageCount> m_paths{};
    std::array<QCheckBox*, kPaintImageCount> m_use{};
};

class PaintSettingsWindow : public RecordEditorWindow {
    Q_OBJECT
public:
    explicit PaintSettingsWindow(Session& session, QWidget* parent = nullptr);

    void showCurrent() override;

    const Paint& edited() const { return m_edited; }
    QComboBox* effectCombo() const { return m_effect; }
    QSlider* specialASlider() const { return m_specialA; }
    QSlider* specialBSlider() const { return m_specialB; }
    QSlider* dirtinessSlider() const { return m_dirtiness; }
    QLabel* specialALabel() const { return m_specialALabel; }
    QLabel* specialBLabel() const { return m_specialBLabel; }
    QLabel* helpText() const { return m_help; }
    QLabel* swatch() const { return m_swatch; }
    QPushButton* bitmapOptionsButton() const { return m_bitmapOptions; }
    BitmapPaintWindow* bitmapWindow() const { return m_bitmapWindow; }
    // How many times the swatch was drawn (the tests see that it follows the sliders).
    int swatchRenders() const { return m_swatchRenders; }

    // Swatch size in texels.
    static constexpr int kSwatchWidth = 160;
    static constexpr int kSwatchHeight = 64;

protected:
    EditOutcome run(EditorCommand command) override;
    EditOutcome deleteEntry() override;
    void resetToDefaults() override;
    void fieldsChanged() override;

private:
    void buildBitmapWindow();

    Paint m_edited;
    std::string m_nameWhenShown;
    QComboBox* m_effect;
    QSlider* m_dirtiness;
    QSlider* m_specialA;
    QSlider* m_specialB;
    QLabel* m_specialALabel;
    QLabel* m_specialBLabel;
    QLabel* m_help;
    QLabel* m_swatch;
    QPushButton* m_bitmapOptions;
    BitmapPaintWindow* m_bitmapWindow;
    int m_swatchRenders = 0;
};

} // namespace daub::ui

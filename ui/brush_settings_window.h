#pragma once
// "Brush Settings": the modeless brush editor. Shows every field of the current
// brush, the head it paints at the current brush scale, and loads bitmap heads.

#include "paint/brush.h"
#include "ui/record_editor_window.h"

class QLabel;

namespace daub::ui {

class BrushSettingsWindow : public RecordEditorWindow {
    Q_OBJECT
public:
    explicit BrushSettingsWindow(Session& session, QWidget* parent = nullptr);

    void showCurrent() override;
    // Reads a 32 x 32 8-bit Windows bitmap as the head (the "Load Bitmap Head..."
    // button after its file dialog); a refusal is shown and changes nothing.
    void loadBitmapHead(const QString& path);

    const Brush& edited() const { return m_edited; }
    // The head as it will paint, at the session's brush scale, each mask entry
    // drawn as kPreviewZoom x kPreviewZoom pixels so that the sizes compare.
    QLabel* headPreview() const { return m_preview; }
    static constexpr int kPreviewZoom = 2;

protected:
    EditOutcome run(EditorCommand command) override;
    EditOutcome deleteEntry() override;
    void resetToDefaults() override;
    void fieldsChanged() override;

private:
    Brush m_edited;
    std::string m_nameWhenShown;
    QLabel* m_preview;
};

} // namespace daub::ui

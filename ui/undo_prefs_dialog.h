#pragma once
// The "Undo Preferences" dialog: the undo buffer's size in megabytes on a slider and
// the Use Undo switch. It only edits the two values; on OK the caller applies them
// (applyUndoPreferences), which reallocates the buffer and reports a failure.

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QSlider;

namespace daub::ui {

class UndoPrefsDialog : public QDialog {
    Q_OBJECT
public:
    UndoPrefsDialog(bool useUndo, std::int32_t megabytes, QWidget* parent = nullptr);

    bool useUndo() const;
    std::int32_t megabytes() const;

private:
    QSlider* m_size;
    QLabel* m_sizeText;
    QCheckBox* m_useUndo;
};

} // namespace daub::ui

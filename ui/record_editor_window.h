#pragma once
// What the two modeless settings windows share: the name and notes boxes, the
// OK (Apply), Save as New, Delete and Close buttons, the context menu ("&Default
// All" and the Save to Scene item), and controls bound to fields of the record
// being edited. The window edits a copy of the current record; a control writes
// its field only when the user changes it, so showing a record never edits it.
// The table rules themselves are in the core (app/record_editing.h).

#include "app/record_editing.h"

#include <QWidget>

#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace daub {
class Session;
}

namespace daub::ui {

class RecordEditorWindow : public QWidget {
    Q_OBJECT
public:
    // Shows the table's current record again; unapplied edits are dropped.
    virtual void showCurrent() = 0;

    // Draws the previews again (the brush scale, the paint values or the other
    // table changed), keeping unapplied edits.
    void refreshPreview() { fieldsChanged(); }

    // The buttons and the context menu's items.
    void apply();
    void saveAsNew();
    void deleteCurrent();
    void defaultAll();

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* notesEdit() const { return m_notes; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* saveAsNewButton() const { return m_saveAsNew; }
    QPushButton* deleteButton() const { return m_delete; }
    QMenu* contextMenu() const { return m_menu; }
    // What the last command did (tests, status).
    EditOutcome lastOutcome() const { return m_lastOutcome; }

signals:
    // The table or its current record changed: lists, the other editor and the
    // next dab must follow.
    void tableChanged();

protected:
    RecordEditorWindow(Session& session, const QString& title, const QString& objectName,
                       std::string_view saveToSceneText, QWidget* parent);

    virtual EditOutcome run(EditorCommand command) = 0;
    virtual EditOutcome deleteEntry() = 0;
    // Every field but name and notes to the record's defaults.
    virtual void resetToDefaults() = 0;
    // A field changed (by the user or by loading): previews follow.
    virtual void fieldsChanged() {}

    // Shows every bound control from the edited record, without writing it.
    void loadFields();
    // Calls f with the control's new value, unless the window is filling its
    // controls, then reports the edit.
    template <class F>
    auto onEdit(F f)
    {
        return [this, f](auto&&... value) {
            if (m_filling)
                return;
            f(std::forward<decltype(value)>(value)...);
            fieldsChanged();
        };
    }
    void addLoader(std::function<void()> load) { m_loaders.push_back(std::move(load)); }

    // Controls bound to a field; field() returns a reference to it in the edited record.
    template <class Field>
    QSpinBox* spinField(QFormLayout* form, const QString& label, int min, int max, Field field);
    template <class Field>
    QCheckBox* checkField(const QString& text, Field field);
    template <class Field>
    QSlider* sliderField(int min, int max, Field field);
    // A combo whose items carry the stored value as item data; a stored value with
    // no item shows no item.
    template <class Field>
    QComboBox* comboField(QFormLayout* form, const QString& label,
                          std::initializer_list<std::pair<const char*, int>> items, Field field);

    Session& m_session;
    QVBoxLayout* m_body;   // the subclass's controls go here, above the buttons
    QFormLayout* m_fields; // name and notes; subclasses may add rows
    QLineEdit* m_name;
    QLineEdit* m_notes;
    bool m_filling = false;

private:
    void settle(EditOutcome outcome);

    QPushButton* m_ok;
    QPushButton* m_saveAsNew;
    QPushButton* m_delete;
    QPushButton* m_close;
    QMenu* m_menu;
    std::vector<std::function<void()>> m_loaders;
    EditOutcome m_lastOutcome = EditOutcome::Unchanged;
};

} // namespace daub::ui

// ---- Template members ----------------------------------------------------------------
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSlider>
#include <QSpinBox>

namespace daub::ui {

template <class Field>
QSpinBox* RecordEditorWindow::spinField(QFormLayout* form, const QString& label, int min, int max, Field field)
{
    auto* box = new QSpinBox(this);
    box->setRange(min, max);
    form->addRow(label, box);
    addLoader([box, field] { box->setValue(static_cast<int>(field())); });
    connect(box, &QSpinBox::valueChanged, this, onEdit([field](int value) {
                field() = static_cast<std::remove_reference_t<decltype(field())>>(value);
            }));
    return box;
}

template <class Field>
QCheckBox* RecordEditorWindow::checkField(const QString& text, Field field)
{
    auto* box = new QCheckBox(text, this);
    addLoader([box, field] { box->setChecked(field() != 0); });
    connect(box, &QCheckBox::toggled, this, onEdit([field](bool on) {
                field() = static_cast<std::remove_reference_t<decltype(field())>>(on ? 1 : 0);
            }));
    return box;
}

template <class Field>
QSlider* RecordEditorWindow::sliderField(int min, int max, Field field)
{
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(min, max);
    addLoader([slider, field] { slider->setValue(static_cast<int>(field())); });
    connect(slider, &QSlider::valueChanged, this, onEdit([field](int value) {
                field() = static_cast<std::remove_reference_t<decltype(field())>>(value);
            }));
    return slider;
}

template <class Field>
QComboBox* RecordEditorWindow::comboField(QFormLayout* form, const QString& label,
                                          std::initializer_list<std::pair<const char*, int>> items, Field field)
{
    auto* combo = new QComboBox(this);
    for (const auto& [text, value] : items)
        combo->addItem(QString::fromUtf8(text), value);
    form->addRow(label, combo);
    addLoader([combo, field] { combo->setCurrentIndex(combo->findData(static_cast<int>(field()))); });
    connect(combo, &QComboBox::activated, this, onEdit([combo, field](int index) {
                field() = static_cast<std::remove_reference_t<decltype(field())>>(combo->itemData(index).toInt());
            }));
    return combo;
}

} // namespace daub::ui

/*
 * Base of the modeless record editors: name and notes fields, a body layout the subclass fills,
 * OK, Save as New, Delete and Close buttons, and a context menu with Default All and save.
 * Subclasses register loaders; loadFields runs them under m_filling and then calls the subclass's
 * fieldsChanged. Commands go to the subclass's run or deleteEntry, and settle records the outcome
 * and, when the table changed, reloads the current record and emits tableChanged. A subclass
 * builds its widgets and loaders before its first showCurrent.
 */
#include "ui/record_editor_window.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace daub::ui {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

} // namespace

RecordEditorWindow::RecordEditorWindow(Session& session, const QString& title, const QString& objectName,
                                       std::string_view saveToSceneText, QWidget* parent)
    : QWidget(parent, Qt::Window), m_session(session)
{
    setObjectName(objectName);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    m_fields = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_notes = new QLineEdit(this);
    m_notes->setObjectName(QStringLiteral("notes"));
    m_fields->addRow(QStringLiteral("Name"), m_name);
    m_fields->addRow(QStringLiteral("Notes"), m_notes);
    layout->addLayout(m_fields);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body);

    auto* buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_saveAsNew = new QPushButton(QStringLiteral("Save as New"), this);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* button : {m_ok, m_saveAsNew, m_delete, m_close})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &RecordEditorWindow::apply);
    connect(m_saveAsNew, &QPushButton::clicked, this, &RecordEditorWindow::saveAsNew);
    connect(m_delete, &QPushButton::clicked, this, &RecordEditorWindow::deleteCurrent);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("&Default All"), this, &RecordEditorWindow::defaultAll);
    m_menu->addAction(qs(saveToSceneText), this, &RecordEditorWindow::apply);
    // Right-clicks emit customContextMenuRequested with a widget position, mapped to screen
    // coordinates for popup.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(mapToGlobal(at)); });
}

void RecordEditorWindow::loadFields()
{
    // Marks the widget changes made by the loaders as loading rather than editing.
    m_filling = true;
    for (const auto& load : m_loaders)
        load();
    m_filling = false;
    // One fieldsChanged after all fields are set, not one per field.
    fieldsChanged();
}

void RecordEditorWindow::apply()
{
    const EditOutcome outcome = run(EditorCommand::Apply);
    settle(outcome);
    // OK is done once nothing was left to write; after a No or a refusal the edits
    // stay on screen to be changed or saved another way.
    if (outcome == EditOutcome::Unchanged || outcome == EditOutcome::Replaced || outcome == EditOutcome::Added)
        close();
}

// Save as New keeps the window open whatever the outcome.
void RecordEditorWindow::saveAsNew() { settle(run(EditorCommand::SaveAsNew)); }

void RecordEditorWindow::deleteCurrent() { settle(deleteEntry()); }

void RecordEditorWindow::defaultAll()
{
    // Only the edited copy changes; nothing is written until a save command.
    resetToDefaults();
    loadFields();
}

void RecordEditorWindow::settle(EditOutcome outcome)
{
    m_lastOutcome = outcome;
    // For Deleted the window shows whichever entry is current afterwards; other outcomes leave the
    // edits on screen.
    if (outcome == EditOutcome::Replaced || outcome == EditOutcome::Added || outcome == EditOutcome::Deleted) {
        showCurrent();
        emit tableChanged();
    }
}

} // namespace daub::ui

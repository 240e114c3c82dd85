/*
 * Shows an editable list of directory paths in a dialog. The list itself lives in the
 * MapPathEditor member: the Add New, Browse and Delete buttons hand their request to it, and the
 * list widget is rebuilt from it only when the editor reports a change. OK and Cancel just accept
 * or reject, so the caller reads paths() after the dialog closes.
 */
#include "ui/map_paths_dialog.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace daub::ui {

MapPathsDialog::MapPathsDialog(const std::vector<std::string>& paths, UiServices& ui, QWidget* parent)
    : QDialog(parent), m_editor(paths), m_ui(ui)
{
    setWindowTitle(QStringLiteral("Map Paths"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("mapPathList"));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("mapPathEdit"));

    auto* add = new QPushButton(QStringLiteral("&Add New"), this);
    auto* browse = new QPushButton(QStringLiteral("&Browse"), this);
    auto* remove = new QPushButton(QStringLiteral("&Delete"), this);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // No button is default or auto-default, so Enter in the dialog does not press OK or any other
    // button.
    ok->setDefault(false);
    ok->setAutoDefault(false);
    add->setAutoDefault(false);
    browse->setAutoDefault(false);
    remove->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &MapPathsDialog::addNew);
    connect(browse, &QPushButton::clicked, this, &MapPathsDialog::browse);
    connect(remove, &QPushButton::clicked, this, &MapPathsDialog::deleteSelected);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return in the edit field adds the path rather than closing the dialog.
    connect(m_edit, &QLineEdit::returnPressed, this, &MapPathsDialog::addNew);

    auto* grid = new QGridLayout(this);
    // The list fills rows 0 to 4 of the first column, beside the five buttons, and the edit field
    // spans both columns on row 5 below them.
    grid->addWidget(m_list, 0, 0, 5, 1);
    grid->addWidget(ok, 0, 1);
    grid->addWidget(cancel, 1, 1);
    grid->addWidget(add, 2, 1);
    grid->addWidget(browse, 3, 1);
    grid->addWidget(remove, 4, 1);
    grid->addWidget(m_edit, 5, 0, 1, 2);
    resize(520, 300);
    // The first fill shows the paths the dialog was given.
    refreshList();
}

void MapPathsDialog::refreshList()
{
    // The list is rebuilt from scratch each time, so the selection does not survive a change.
    m_list->clear();
    for (const std::string& path : m_editor.paths())
        m_list->addItem(QString::fromStdString(path));
}

void MapPathsDialog::addNew()
{
    // The field is cleared only when the editor accepts the text, so text it refuses stays in
    // place to be corrected.
    if (m_editor.addNew(m_edit->text().toStdString(), m_ui)) {
        m_edit->clear();
        refreshList();
    }
}

void MapPathsDialog::browse()
{
    if (m_editor.browse(m_ui))
        refreshList();
}

void MapPathsDialog::deleteSelected()
{
    // The current row goes to the editor as it is, including -1 when no row is current, and the
    // list is redrawn only when the editor reports a removal.
    if (m_editor.remove(m_list->currentRow()))
        refreshList();
}

} // namespace daub::ui

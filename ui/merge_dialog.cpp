/*
 * Lists the request's names under its caption with multiple selection. The caller runs the dialog
 * and then reads the chosen entries back as row indices through selectedRows.
 */
#include "ui/merge_dialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace daub::ui {

MergeDialog::MergeDialog(const MergeRequest& request, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("mergeDialog"));
    setWindowTitle(QString::fromStdString(request.caption));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("mergeList"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const std::string& name : request.names)
        m_list->addItem(QString::fromStdString(name));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click accepts at once, with whatever selection that click left.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addWidget(buttons);
    resize(360, 400);
}

std::vector<int> MergeDialog::selectedRows() const
{
    std::vector<int> rows;
    // selectedItems is not necessarily in list order, so the rows are sorted. For example,
    // Ctrl-clicking rows 4 and then 1 gives {1, 4}.
    for (const QListWidgetItem* item : m_list->selectedItems())
        rows.push_back(m_list->row(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace daub::ui

#pragma once
// The merge dialog of the brush and paint files: the file's entries by name, any
// number of which the user selects (click, Shift and Ctrl as in any list), with OK and
// Cancel. Its caption names the file ("Merging Brush file " + path).

#include "model/ui_services.h"

#include <QDialog>

#include <vector>

class QListWidget;

namespace daub::ui {

class MergeDialog : public QDialog {
    Q_OBJECT
public:
    MergeDialog(const MergeRequest& request, QWidget* parent = nullptr);

    // The selected rows, in list order (the order the entries are appended in).
    std::vector<int> selectedRows() const;
    QListWidget* list() const { return m_list; }

private:
    QListWidget* m_list;
};

} // namespace daub::ui

#pragma once
// The Map Paths dialog: the list of directories searched for map images, with an
// edit field and "&Add New", "&Browse", "&Delete", "&OK" and "Cancel".

#include "app/map_paths.h"

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace daub {
class UiServices;
}

namespace daub::ui {

class MapPathsDialog : public QDialog {
    Q_OBJECT
public:
    MapPathsDialog(const std::vector<std::string>& paths, UiServices& ui, QWidget* parent = nullptr);

    // The edited list (meaningful after OK).
    const std::vector<std::string>& paths() const { return m_editor.paths(); }

public slots:
    void addNew();
    void browse();
    void deleteSelected();

private:
    void refreshList();

    MapPathEditor m_editor;
    UiServices& m_ui;
    QListWidget* m_list = nullptr;
    QLineEdit* m_edit = nullptr;
};

} // namespace daub::ui

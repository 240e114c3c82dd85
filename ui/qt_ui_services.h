#pragma once
// UiServices over real Qt dialogs, parented to the main window.

#include "app/ui_services.h"

#include <QString>

class QWidget;
class QStatusBar;

namespace daub::ui {

class QtUiServices : public UiServices {
public:
    explicit QtUiServices(QWidget* parent = nullptr);

    void setParent(QWidget* parent) { m_parent = parent; }
    void setStatusBar(QStatusBar* bar) { m_statusBar = bar; }

    MessageAnswer message(std::string_view text, std::string_view title, MessageIcon icon,
                          MessageButtons buttons) override;
    void setStatusText(std::string_view text) override;
    void showWarning(std::string_view text) override;
    std::optional<std::string> chooseOpenFile(const FileDialogRequest& request) override;
    std::optional<std::string> chooseSaveFile(const FileDialogRequest& request) override;
    std::optional<std::string> chooseDirectory(std::string_view title, std::string_view start) override;
    std::optional<std::string> askText(std::string_view title, std::string_view prompt,
                                       std::string_view initial) override;
    void terminateProgram(int status) override;

private:
    QWidget* m_parent;
    QStatusBar* m_statusBar = nullptr;
};

// "Name (*.a;*.b)|*.a;*.b|Other|*.c||" -> "Name (*.a *.b);;Other (*.c)"
QString qtFilterFromWindows(std::string_view filter);

} // namespace daub::ui

#pragma once
// UiServices over real Qt dialogs, parented to the main window.

#include "model/ui_services.h"

#include <QPointer>
#include <QProgressDialog>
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
    std::optional<BitmapTextureChoice> askBitmapTexture(const BitmapTextureRequest& request) override;
    std::optional<TexturemapSizeChoice> askTexturemapSize(const TexturemapSizeRequest& request) override;
    SaveChangesAnswer askSaveChanges(std::string_view question) override;
    void beginWaitCursor() override;
    void endWaitCursor() override;
    std::optional<std::vector<int>> chooseMergeEntries(const MergeRequest& request) override;
    void progressBegin(std::string_view title, int maximum) override;
    void progressStep(int value) override;
    void progressEnd() override;
    void terminateProgram(int status) override;

    // For a program that is being terminated (SIGTERM, SIGINT): closes the dialogs
    // that are open, so that whoever waits on one returns, and answers every later
    // request at once without a dialog (Cancel, or No, or OK; no file; no choice).
    void abandonDialogs();
    bool dialogsAbandoned() const { return m_abandoned; }

private:
    QWidget* m_parent;
    QStatusBar* m_statusBar = nullptr;
    // Owned by its parent window (or deleted in progressEnd); QPointer notices a
    // parent that went first.
    QPointer<QProgressDialog> m_progress;
    bool m_abandoned = false;
};

// "Name (*.a;*.b)|*.a;*.b|Other|*.c||" -> "Name (*.a *.b);;Other (*.c)"
QString qtFilterFromWindows(std::string_view filter);

} // namespace daub::ui

/*
 * Serves the program's UI requests with modal Qt dialogs parented to m_parent and turns each
 * result into an answer enum or an optional, where an empty path, a rejected dialog or a cancelled
 * input gives nullopt. After abandonDialogs sets m_abandoned, message and the file, directory,
 * text, merge, texture and size requests return at once without a dialog; message checks again
 * after exec because its box may have been closed by abandonDialogs meanwhile. Progress uses one
 * dialog at a time in m_progress: progressBegin ends any previous one, progressStep clamps into
 * its range, and progressEnd resets, hides and defers its deletion.
 */
#include "ui/qt_ui_services.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStatusBar>

#include "ui/merge_dialog.h"
#include "ui/setup_dialogs.h"
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace daub::ui {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// What a question gets when nobody can answer it any more: the choice that does
// the least.
MessageAnswer abandonedAnswer(MessageButtons buttons)
{
    // YesNo falls to No and the three-button forms to Cancel, so an abandoned question never
    // confirms anything.
    switch (buttons) {
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::YesNo: return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel: return MessageAnswer::Cancel;
    }
    // Reached only for a value outside the enum.
    return MessageAnswer::Cancel;
}

} // namespace

// Example: "Images (*.bmp;*.png)|*.bmp;*.png|All|*.*||" splits into four parts; the first name is
// cut before its bracket and rebuilt as "Images (*.bmp *.png)", "All" becomes "All (*.*)", joined
// as "Images (*.bmp *.png);;All (*.*)". A last name without a pattern fails i + 1 < size and is
// dropped.
QString qtFilterFromWindows(std::string_view filter)
{
    const QStringList parts = qs(filter).split('|', Qt::SkipEmptyParts);
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        if (!name.contains('('))
            name += " (" + patterns + ")";
        else
            name = name.left(name.indexOf('(')).trimmed() + " (" + patterns + ")";
        out << name;
    }
    return out.join(";;");
}

QtUiServices::QtUiServices(QWidget* parent) : m_parent(parent) {}

void QtUiServices::abandonDialogs()
{
    // Set before progressEnd, so any progressBegin from now on finds the flag and opens nothing.
    m_abandoned = true;
    progressEnd();
    // reject() ends the dialog's own event loop, so its exec() returns to the code
    // that asked; that code then meets the answers below instead of new dialogs.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // reject() makes each visible dialog's exec() return Rejected, which the callers here read
        // as no choice.
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
}

MessageAnswer QtUiServices::message(std::string_view text, std::string_view title, MessageIcon icon,
                                    MessageButtons buttons)
{
    if (m_abandoned)
        return abandonedAnswer(buttons);
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case MessageIcon::None: qicon = QMessageBox::NoIcon; break;
    case MessageIcon::Information: qicon = QMessageBox::Information; break;
    case MessageIcon::Warning: qicon = QMessageBox::Warning; break;
    case MessageIcon::Stop: qicon = QMessageBox::Critical; break;
    case MessageIcon::Question: qicon = QMessageBox::Question; break;
    }
    QMessageBox::StandardButtons qbuttons = QMessageBox::Ok;
    switch (buttons) {
    case MessageButtons::Ok: qbuttons = QMessageBox::Ok; break;
    case MessageButtons::OkCancel: qbuttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageButtons::YesNo: qbuttons = QMessageBox::Yes | QMessageBox::No; break;
    case MessageButtons::YesNoCancel: qbuttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    // An empty title falls back to the program's name.
    QMessageBox box(qicon, title.empty() ? QStringLiteral("Daubwerk") : qs(title), qs(text), qbuttons, m_parent);
    const int pressed = box.exec();
    if (m_abandoned) // closed by abandonDialogs, not answered
        return abandonedAnswer(buttons);
    switch (pressed) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    // Ok, and any other code the box returns, become Ok.
    default: return MessageAnswer::Ok;
    }
}

void QtUiServices::setStatusText(std::string_view text)
{
    // Without a status bar the text is dropped.
    if (m_statusBar) {
        m_statusBar->showMessage(qs(text));
        // Long operations set their text and then work without returning to the loop.
        m_statusBar->repaint();
    }
}

void QtUiServices::showWarning(std::string_view text)
{
    if (m_statusBar)
        m_statusBar->showMessage(qs(text), 5000);
}

std::optional<std::string> QtUiServices::chooseOpenFile(const FileDialogRequest& r)
{
    if (m_abandoned)
        return std::nullopt;
    const QString path = QFileDialog::getOpenFileName(m_parent, qs(r.title), qs(r.initialPath), qtFilterFromWindows(r.filter));
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

std::optional<std::string> QtUiServices::chooseSaveFile(const FileDialogRequest& r)
{
    if (m_abandoned)
        return std::nullopt;
    const QString path = QFileDialog::getSaveFileName(m_parent, qs(r.title), qs(r.initialPath), qtFilterFromWindows(r.filter));
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

// Override cursors stack, so every begin needs its own end.
void QtUiServices::beginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void QtUiServices::endWaitCursor() { QApplication::restoreOverrideCursor(); }

std::optional<std::vector<int>> QtUiServices::chooseMergeEntries(const MergeRequest& request)
{
    if (m_abandoned)
        return std::nullopt;
    MergeDialog dialog(request, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedRows();
}

std::optional<std::string> QtUiServices::chooseDirectory(std::string_view title, std::string_view start)
{
    if (m_abandoned)
        return std::nullopt;
    const QString dir = QFileDialog::getExistingDirectory(m_parent, qs(title), qs(start));
    if (dir.isEmpty())
        return std::nullopt;
    return dir.toStdString();
}

std::optional<std::string> QtUiServices::askText(std::string_view title, std::string_view prompt, std::string_view initial)
{
    if (m_abandoned)
        return std::nullopt;
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, qs(title), qs(prompt), QLineEdit::Normal, qs(initial), &ok);
    // Pressing OK on empty text gives an empty string, not nullopt.
    if (!ok)
        return std::nullopt;
    return text.toStdString();
}

std::optional<BitmapTextureChoice> QtUiServices::askBitmapTexture(const BitmapTextureRequest& request)
{
    if (m_abandoned)
        return std::nullopt;
    BitmapTextureDialog dialog(request, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

std::optional<TexturemapSizeChoice> QtUiServices::askTexturemapSize(const TexturemapSizeRequest& request)
{
    if (m_abandoned)
        return std::nullopt;
    TexturemapSizeDialog dialog(request, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

SaveChangesAnswer QtUiServices::askSaveChanges(std::string_view question)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Daubwerk"), qs(question),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_parent);
    // Save is the default button and Escape means Cancel; any other result, such as closing the
    // box, also becomes Cancel.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save: return SaveChangesAnswer::Save;
    case QMessageBox::Discard: return SaveChangesAnswer::Discard;
    default: return SaveChangesAnswer::Cancel;
    }
}

void QtUiServices::progressBegin(std::string_view title, int maximum)
{
    // Ending first keeps at most one progress dialog alive.
    progressEnd();
    if (m_abandoned)
        return;
    // The empty cancel text gives a dialog with no cancel button; a negative maximum becomes 0.
    m_progress = new QProgressDialog(qs(title), QString(), 0, std::max(maximum, 0), m_parent);
    m_progress->setWindowTitle(QStringLiteral("Daubwerk"));
    m_progress->setWindowModality(Qt::WindowModal);
    // The dialog appears only if the work lasts 500 milliseconds, so short tasks show nothing.
    m_progress->setMinimumDuration(500);
    // Neither hides nor resets on reaching the maximum; only progressEnd takes the dialog down.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setValue(0);
}

void QtUiServices::progressStep(int value)
{
    // setValue also processes events for a modal progress dialog, so it repaints
    // while the core keeps the event loop busy.
    if (m_progress)
        m_progress->setValue(std::clamp(value, m_progress->minimum(), m_progress->maximum()));
}

void QtUiServices::progressEnd()
{
    if (m_progress) {
        // A dialog that has not been shown yet still has its delayed show pending:
        // reset() stops it. Without that, and with the deletion deferred while a
        // following dialog runs its own loop, the finished progress window would
        // pop up over that dialog and take its input.
        m_progress->reset();
        m_progress->hide();
        m_progress->deleteLater();
    }
    // Cleared even when the QPointer had already gone null with its parent.
    m_progress = nullptr;
}

void QtUiServices::terminateProgram(int status)
{
    // std::exit ends the process from here without returning through the callers or the event
    // loop.
    std::exit(status);
}

} // namespace daub::ui

/*
 * Prints messages to a stream and answers the UI's questions without a user. Yes/No questions get
 * the configured answer, every file and directory dialog reports a cancel, and a bitmap texture
 * request is accepted at the configured size. silent() writes to a stream with no buffer and
 * aborts instead of exiting.
 */
#include "app/batch_ui.h"

#include <cstdlib>
#include <ostream>

namespace daub {

BatchUi::BatchUi(std::ostream& messages) : m_out(&messages) {}

BatchUi BatchUi::silent()
{
    static std::ostream discard(nullptr); // a stream without a buffer drops what it is given
    BatchUi ui(discard);
    ui.m_abortOnTerminate = true;
    return ui;
}

MessageAnswer BatchUi::message(std::string_view text, std::string_view title, MessageIcon, MessageButtons buttons)
{
    if (!title.empty())
        *m_out << title << ": ";
    *m_out << text << '\n';
    // An OkCancel question is answered Cancel, the answer that changes nothing. Only Yes/No
    // questions can be steered, through m_yesNo.
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
        return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return m_yesNo;
    }
    return MessageAnswer::Ok;
}

void BatchUi::setStatusText(std::string_view text)
{
    if (m_verbose)
        *m_out << text << '\n';
}

void BatchUi::showWarning(std::string_view text)
{
    if (m_verbose)
        *m_out << text << '\n';
}

std::optional<std::string> BatchUi::chooseOpenFile(const FileDialogRequest&) { return std::nullopt; }
std::optional<std::string> BatchUi::chooseSaveFile(const FileDialogRequest&) { return std::nullopt; }
std::optional<std::string> BatchUi::chooseDirectory(std::string_view, std::string_view) { return std::nullopt; }

std::optional<BitmapTextureChoice> BatchUi::askBitmapTexture(const BitmapTextureRequest&)
{
    return BitmapTextureChoice{true, m_textureWidth, m_textureHeight};
}

void BatchUi::terminateProgram(int status)
{
    // The silent UI aborts so that a request to end the program stands out. Otherwise the message
    // stream is flushed first, because std::exit does not destroy automatic objects.
    if (m_abortOnTerminate)
        std::abort();
    m_out->flush();
    std::exit(status);
}

} // namespace daub

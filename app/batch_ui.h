#pragma once
// The non-interactive UiServices of the CLI: messages go to a stream, questions get
// the answer configured for them (by default the one that changes nothing), file
// dialogs are cancelled unless a path was queued.

#include "model/ui_services.h"

#include <deque>
#include <iosfwd>

namespace daub {

class BatchUi : public UiServices {
public:
    explicit BatchUi(std::ostream& messages);
    // Says nothing at all, and treats a request to end the program as a bug (abort):
    // for fuzzers and benchmarks, where a lying file must never reach the fatal report.
    static BatchUi silent();

    MessageAnswer message(std::string_view text, std::string_view title, MessageIcon icon,
                          MessageButtons buttons) override;
    void setStatusText(std::string_view text) override;
    void showWarning(std::string_view text) override;
    std::optional<std::string> chooseOpenFile(const FileDialogRequest& request) override;
    std::optional<std::string> chooseSaveFile(const FileDialogRequest& request) override;
    std::optional<std::string> chooseDirectory(std::string_view title, std::string_view start) override;
    void terminateProgram(int status) override;
    // A material without maps gets a base layer of its diffuse colour at this size.
    std::optional<BitmapTextureChoice> askBitmapTexture(const BitmapTextureRequest& request) override;
    void setTextureSize(int width, int height)
    {
        m_textureWidth = width;
        m_textureHeight = height;
    }

    // Answer given to Yes/No questions (No by default: leave things as they are).
    void setYesNoAnswer(MessageAnswer answer) { m_yesNo = answer; }
    void setVerbose(bool verbose) { m_verbose = verbose; }

private:
    std::ostream* m_out;
    bool m_abortOnTerminate = false;
    MessageAnswer m_yesNo = MessageAnswer::No;
    bool m_verbose = false;
    int m_textureWidth = 512;
    int m_textureHeight = 512;
};

} // namespace daub

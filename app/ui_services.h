#pragma once
// UiServices: the core's one door to the user. The core never shows a window; it
// asks through this interface with the system's exact texts, titles and icons.
// Implementations: the Qt front end (real dialogs), the CLI (non-interactive) and
// the tests' scripted fake (records everything, answers from a queue).
//
// Dialog-specific requests are added here as the features that need them arrive;
// each gets a non-interactive default in the base class so that adding one does
// not break the other implementations.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daub {

enum class MessageIcon { None, Information, Warning, Stop, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct FileDialogRequest {
    std::string title;
    std::string filter;       // Windows-style "Name (*.a;*.b)|*.a;*.b||" filter text
    std::string initialPath;  // directory or file
    std::string defaultExtension;
};

class UiServices {
public:
    virtual ~UiServices() = default;

    // A modal message box. Returns the button pressed.
    virtual MessageAnswer message(std::string_view text, std::string_view title, MessageIcon icon,
                                  MessageButtons buttons = MessageButtons::Ok) = 0;

    // The status bar text ("Ready", "Loading x  -  Please wait...").
    virtual void setStatusText(std::string_view text) = 0;

    // The warning window: hints and non-modal warnings.
    virtual void showWarning(std::string_view text) = 0;

    virtual std::optional<std::string> chooseOpenFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> chooseSaveFile(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> chooseDirectory(std::string_view title, std::string_view start) = 0;

    // A one-line text question (layer names, bookmark names). Empty optional: cancelled.
    virtual std::optional<std::string> askText(std::string_view title, std::string_view prompt,
                                               std::string_view initial)
    {
        (void)title;
        (void)prompt;
        return std::string(initial);
    }

    // Progress of a long operation; value runs from 0 to maximum.
    virtual void progressBegin(std::string_view title, int maximum) { (void)title; (void)maximum; }
    virtual void progressStep(int value) { (void)value; }
    virtual void progressEnd() {}

    // The fatal allocation report ends the program through here after its message.
    virtual void terminateProgram(int status) = 0;
};

} // namespace daub

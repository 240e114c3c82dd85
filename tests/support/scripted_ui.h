#pragma once
// A UiServices for tests: records every message, status text, warning and dialog
// request, and answers from queues filled by the test. An empty queue answers the
// way that changes nothing (Ok, No, Cancel, no file).

#include "model/ui_services.h"

#include <deque>
#include <string>
#include <vector>

namespace daub::test {

struct RecordedMessage {
    std::string text;
    std::string title;
    MessageIcon icon;
    MessageButtons buttons;
};

class ScriptedUi : public UiServices {
public:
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

    std::vector<RecordedMessage> messages;
    std::vector<std::string> statusTexts;
    std::vector<std::string> warnings;
    std::vector<FileDialogRequest> fileRequests;
    std::vector<std::string> textPrompts;
    std::vector<std::string> progressTitles;
    std::vector<int> progressValues;
    std::vector<BitmapTextureRequest> bitmapTextureRequests;
    std::vector<TexturemapSizeRequest> texturemapSizeRequests;
    // Wait cursors begun and not yet ended, and the most that were ever open at once.
    int waitCursorDepth = 0;
    int waitCursorsShown = 0;
    std::vector<MergeRequest> mergeRequests;
    // Merge dialog answers; an empty queue cancels.
    std::deque<std::optional<std::vector<int>>> mergeAnswers;
    int terminations = 0;
    int lastTerminationStatus = -1;

    std::deque<MessageAnswer> answers;
    std::deque<std::optional<std::string>> files;     // open, save and directory dialogs
    std::deque<std::optional<std::string>> texts;     // askText
    // Set-up dialog answers; an empty queue accepts what is offered.
    std::deque<std::optional<BitmapTextureChoice>> bitmapTextureAnswers;
    std::deque<std::optional<TexturemapSizeChoice>> texturemapSizeAnswers;
    // "Save changes to ...?" questions asked, and their answers; an empty queue
    // answers Cancel.
    std::vector<std::string> saveChangesQuestions;
    std::deque<SaveChangesAnswer> saveChangesAnswers;

    // Texts of all messages, in order.
    std::vector<std::string> messageTexts() const;
};

} // namespace daub::test

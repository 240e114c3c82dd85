/*
 * A UiServices double that records each call's arguments in public vectors and answers from public
 * deques that the test fills beforehand. Each ask pops the front of its queue, so answers are used
 * in call order. One queue can serve several dialogs: files serves open, save and directory
 * requests. An empty queue falls back to a set answer: Cancel or No for messages, nullopt for
 * files, text and merges, Cancel for save questions, and the base UiServices behaviour for the two
 * texture set-up dialogs.
 */
#include "tests/support/scripted_ui.h"

namespace daub::test {

MessageAnswer ScriptedUi::message(std::string_view text, std::string_view title, MessageIcon icon,
                                  MessageButtons buttons)
{
    // Recorded before answering, so messages holds every call even when a scripted answer exists.
    messages.push_back({std::string(text), std::string(title), icon, buttons});
    if (!answers.empty()) {
        const MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    // With no queued answer, each button set gets the option that takes no action: Ok alone gives
    // Ok, OkCancel gives Cancel, and both Yes/No sets give No.
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
        return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return MessageAnswer::No;
    }
    // Reached only for a buttons value outside the listed enumerators.
    return MessageAnswer::Ok;
}

void ScriptedUi::setStatusText(std::string_view text) { statusTexts.emplace_back(text); }
void ScriptedUi::showWarning(std::string_view text) { warnings.emplace_back(text); }

// An empty queue yields nullopt, the same as a queued nullopt, so running out of answers looks
// like a cancelled dialog.
static std::optional<std::string> next(std::deque<std::optional<std::string>>& queue)
{
    if (queue.empty())
        return std::nullopt;
    auto v = queue.front();
    queue.pop_front();
    return v;
}

std::optional<std::string> ScriptedUi::chooseOpenFile(const FileDialogRequest& request)
{
    fileRequests.push_back(request);
    return next(files);
}

std::optional<std::string> ScriptedUi::chooseSaveFile(const FileDialogRequest& request)
{
    fileRequests.push_back(request);
    return next(files);
}

std::optional<std::string> ScriptedUi::chooseDirectory(std::string_view title, std::string_view start)
{
    // Recorded in fileRequests by aggregate-initialising a FileDialogRequest from the title and
    // start, with its other fields left empty.
    fileRequests.push_back({std::string(title), {}, std::string(start), {}});
    return next(files);
}

void ScriptedUi::beginWaitCursor()
{
    // The depth returns to zero when begins and ends pair up; waitCursorsShown only rises and
    // counts every begin.
    ++waitCursorDepth;
    ++waitCursorsShown;
}

void ScriptedUi::endWaitCursor() { --waitCursorDepth; }

std::optional<std::vector<int>> ScriptedUi::chooseMergeEntries(const MergeRequest& request)
{
    mergeRequests.push_back(request);
    if (mergeAnswers.empty())
        return std::nullopt;
    auto answer = mergeAnswers.front();
    mergeAnswers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedUi::askText(std::string_view title, std::string_view prompt, std::string_view)
{
    // Title and prompt are joined with '|' so a test can compare both in one string; the initial
    // text is ignored.
    textPrompts.push_back(std::string(title) + "|" + std::string(prompt));
    return next(texts);
}

std::optional<BitmapTextureChoice> ScriptedUi::askBitmapTexture(const BitmapTextureRequest& request)
{
    bitmapTextureRequests.push_back(request);
    // An empty queue defers to the base class instead of returning nullopt.
    if (bitmapTextureAnswers.empty())
        return UiServices::askBitmapTexture(request);
    auto a = bitmapTextureAnswers.front();
    bitmapTextureAnswers.pop_front();
    return a;
}

std::optional<TexturemapSizeChoice> ScriptedUi::askTexturemapSize(const TexturemapSizeRequest& request)
{
    texturemapSizeRequests.push_back(request);
    if (texturemapSizeAnswers.empty())
        return UiServices::askTexturemapSize(request);
    auto a = texturemapSizeAnswers.front();
    texturemapSizeAnswers.pop_front();
    return a;
}

SaveChangesAnswer ScriptedUi::askSaveChanges(std::string_view question)
{
    saveChangesQuestions.emplace_back(question);
    // Unlike messages, an unscripted save question answers Cancel.
    if (saveChangesAnswers.empty())
        return SaveChangesAnswer::Cancel;
    const SaveChangesAnswer answer = saveChangesAnswers.front();
    saveChangesAnswers.pop_front();
    return answer;
}

void ScriptedUi::progressBegin(std::string_view title, int) { progressTitles.emplace_back(title); }
void ScriptedUi::progressStep(int value) { progressValues.push_back(value); }
void ScriptedUi::progressEnd() {}

void ScriptedUi::terminateProgram(int status)
{
    // Only counted, so the process keeps running and the test can check the status.
    ++terminations;
    lastTerminationStatus = status;
}

std::vector<std::string> ScriptedUi::messageTexts() const
{
    std::vector<std::string> out;
    for (const auto& m : messages)
        out.push_back(m.text);
    return out;
}

} // namespace daub::test

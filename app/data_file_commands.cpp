/*
 * Runs Load, Save and Merge of brush or paint data files through the session's UiServices. Each
 * command asks for a path, shows a status text, and runs its file work inside a WaitCursor scope.
 * It reports failures with a warning message and sets the status back to "Ready" before returning.
 * Load reads into a fresh table and moves it into the session only on success. Merge opens the
 * file twice: once to list its entries for the merge dialog, and again to read the selected
 * sections into the live table.
 */
#include "app/data_file_commands.h"

#include "session/session.h"

#include <new>

namespace daub {

namespace {

constexpr std::string_view kPleaseWait = "  -  Please wait...";
constexpr std::string_view kReady = "Ready";

// The texts that differ between the two kinds, as the program has always spelt them.
struct KindTexts {
    std::string_view filter;
    std::string_view loading;
    std::string_view saving;
    std::string_view merging;
    std::string_view mergeReadError;
};

constexpr KindTexts kBrushTexts{kBrushFileFilter, "Loading Brush file ", "Saving Brushes file ",
                                "Merging Brush file ", kMergeBrushReadErrorText};
constexpr KindTexts kPaintTexts{kPaintFileFilter, "Loading Paint file ", "Saving Paints file ",
                                "Merging Paint file ", kMergePaintReadErrorText};

// Any kind other than Brushes gets the paint texts.
const KindTexts& textsOf(DataKind kind) { return kind == DataKind::Brushes ? kBrushTexts : kPaintTexts; }

std::string concat(std::string_view a, std::string_view b, std::string_view c = {})
{
    std::string out;
    // A single reservation covers all three parts, so appending never reallocates.
    out.reserve(a.size() + b.size() + c.size());
    out.append(a).append(b).append(c);
    return out;
}

// An empty title and the default buttons are used, so the message is only acknowledged.
void showProblem(Session& session, const std::string& text) { session.ui().message(text, "", MessageIcon::Warning); }

// The dialogs start in the directory of the program's own data file.
FileDialogRequest fileRequest(const Session& session, DataKind kind, std::string_view title)
{
    FileDialogRequest request;
    request.title = std::string(title);
    request.filter = std::string(textsOf(kind).filter);
    request.defaultExtension = std::string(kDataFileExtension);
    // The dialog starts in the parent directory of the kind's own data file. With no such file
    // set, initialPath stays empty.
    const std::string& ownFile = kind == DataKind::Brushes ? session.prefs.brushFilePath : session.prefs.paintFilePath;
    if (!ownFile.empty())
        request.initialPath = std::filesystem::path(ownFile).parent_path().string();
    return request;
}

// A name typed without an extension gets the default one, as the file dialog would add it.
std::string withDefaultExtension(const std::string& chosen)
{
    const std::filesystem::path path(chosen);
    // For example, "mine" becomes "mine.dat" and "mine.old" is kept. A path ending in a separator
    // has no filename and is also kept.
    if (path.has_filename() && !path.has_extension())
        return chosen + "." + std::string(kDataFileExtension);
    return chosen;
}

// Keeps the wait cursor up for a scope. end() lets a caller drop it before a message box, and
// m_shown stops the destructor from ending it a second time.
class WaitCursor {
public:
    explicit WaitCursor(UiServices& ui) : m_ui(ui) { m_ui.beginWaitCursor(); }
    ~WaitCursor() { end(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void end()
    {
        if (m_shown)
            m_ui.endWaitCursor();
        m_shown = false;
    }

private:
    UiServices& m_ui;
    bool m_shown = true;
};

void rebuildHeadMask(Session& session)
{
    // The head mask is built from the current brush. Replacing the brush table replaces that
    // brush, so the mask must be rebuilt.
    session.headMask.build(session.brushes.currentBrush(), session.brushScale);
}

} // namespace

bool loadDataFileCommand(Session& session, DataKind kind)
{
    UiServices& ui = session.ui();
    const auto chosen = ui.chooseOpenFile(fileRequest(session, kind, "Open"));
    if (!chosen)
        return false;
    const std::string& path = *chosen;
    const KindTexts& texts = textsOf(kind);
    ui.setStatusText(concat(texts.loading, path, kPleaseWait));
    bool changed = false;
    {
        WaitCursor wait(ui);
        // Read into a fresh table and swap it in whole: a file that does not load
        // leaves the brushes or paints the user had.
        DataFileResult result;
        if (kind == DataKind::Brushes) {
            BrushTable table;
            // The table starts from the default entry, so entry 0 is the fresh default whatever
            // the file adds.
            table.resetToDefault();
            result = loadBrushFile(path, table);
            if (result == DataFileResult::Ok) {
                session.brushes = std::move(table);
                rebuildHeadMask(session);
            }
        } else {
            PaintTable table;
            table.resetToDefault();
            result = loadPaintFile(path, table);
            if (result == DataFileResult::Ok)
                session.paints = std::move(table);
        }
        changed = result == DataFileResult::Ok;
        if (!changed) {
            // The cursor is dropped before the message, so the message does not appear under the
            // wait cursor.
            wait.end();
            showProblem(session, concat(kProblemReadingText, path));
            // The flag stays set for the rest of the session. A later successful load does not
            // clear it here.
            session.dataFileFailed = true;
        }
    }
    ui.setStatusText(kReady);
    return changed;
}

bool saveDataFileCommand(Session& session, DataKind kind)
{
    UiServices& ui = session.ui();
    const auto chosen = ui.chooseSaveFile(fileRequest(session, kind, "Save As"));
    if (!chosen)
        return false;
    // The path with its added extension is used for both the status text and the write.
    const std::string path = withDefaultExtension(*chosen);
    ui.setStatusText(concat(textsOf(kind).saving, path, kPleaseWait));
    DataFileResult result;
    {
        WaitCursor wait(ui);
        result = kind == DataKind::Brushes ? saveBrushFile(path, session.brushes) : savePaintFile(path, session.paints);
    }
    // The message comes after the WaitCursor scope has closed, so the cursor is already gone.
    if (result != DataFileResult::Ok)
        showProblem(session, concat(kProblemWritingText, path));
    ui.setStatusText(kReady);
    return result == DataFileResult::Ok;
}

bool mergeDataFileCommand(Session& session, DataKind kind)
{
    UiServices& ui = session.ui();
    const auto chosen = ui.chooseOpenFile(fileRequest(session, kind, "Open"));
    if (!chosen)
        return false;
    const std::string& path = *chosen;
    const KindTexts& texts = textsOf(kind);
    const std::string caption = concat(texts.merging, path);
    ui.setStatusText(caption);

    // This stays empty when the file does not open or its entries cannot be listed. Either case is
    // reported as "Cannot merge".
    std::optional<std::vector<DataFileEntry>> entries;
    {
        WaitCursor wait(ui);
        platform::Profile file;
        if (openDataFile(path, file) == DataFileResult::Ok)
            entries = listDataFileEntries(file, kind);
    }
    if (!entries) {
        showProblem(session, std::string(kCannotMergeText));
        ui.setStatusText(kReady);
        return false;
    }

    // The merge dialog gets the status caption as its text and the names in file order. The
    // positions it returns therefore index entries.
    MergeRequest request{caption, {}};
    for (const DataFileEntry& entry : *entries)
        request.names.push_back(entry.name);
    const auto selected = ui.chooseMergeEntries(request);
    bool changed = false;
    // A cancelled dialog or an empty selection changes nothing and returns false.
    if (selected && !selected->empty()) {
        std::vector<int> sections;
        // The reservation is tried on its own, so a selection too large to allocate is reported
        // instead of escaping as an exception.
        try {
            sections.reserve(selected->size());
        } catch (const std::bad_alloc&) {
            showProblem(session, std::string(kTooManySelectedText));
            ui.setStatusText(kReady);
            return false;
        }
        // Positions outside the list are skipped. For example, a selection {0, 5} from 3 entries
        // yields one section.
        for (const int position : *selected)
            if (position >= 0 && static_cast<std::size_t>(position) < entries->size())
                sections.push_back((*entries)[static_cast<std::size_t>(position)].section);

        // The entries are read from the file as it is now, as the list was.
        WaitCursor wait(ui);
        platform::Profile file;
        // Whether the table changed is judged by its size before and after the read, not by the
        // read's result.
        const std::size_t before = kind == DataKind::Brushes ? session.brushes.brushes.size()
                                                             : session.paints.paints.size();
        bool read = openDataFile(path, file) == DataFileResult::Ok;
        if (read)
            read = kind == DataKind::Brushes ? readSelectedBrushes(file, sections, session.brushes)
                                             : readSelectedPaints(file, sections, session.paints);
        if (!read) {
            wait.end();
            showProblem(session, std::string(texts.mergeReadError));
        }
        const std::size_t after = kind == DataKind::Brushes ? session.brushes.brushes.size()
                                                            : session.paints.paints.size();
        changed = after != before;
    }
    ui.setStatusText(kReady);
    return changed;
}

} // namespace daub

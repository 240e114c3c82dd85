/*
 * Sets up and tears down the program around the session. startUp resets the scene and preferences,
 * copies starter files into the home directory and reads the profile, the recent list and the data
 * files; finishStartUp then takes the running marker and says whether to show a tip. exitProgram
 * releases the marker and, unless a data file failed, writes preferences, the merged recent list
 * and the tables back, then frees the scene; it does this once. The destructor removes a marker
 * still held when exitProgram never ran.
 */
#include "app/startup.h"

#include "session/preferences_profile.h"
#include "app/recent_files.h"
#include "session/session.h"
#include "app/tips.h"
#include "io/data_files.h"
#include "platform/home_dir.h"
#include "platform/program_dir.h"

namespace daub {

std::filesystem::path ProgramPaths::tipsFile() const { return home / kTipsFileName; }

ProgramPaths defaultProgramPaths()
{
    return {platform::programHomeDirectory(), platform::executableDirectory()};
}

// "--" ends the options, so a later "-b" is taken as a file; a lone "-" is a file name. For
// example {"-x","a","--","-b"} gives fileToOpen "a" and ignored {"-x","-b"}.
CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--no-tip") {
            line.showTip = false;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            line.ignored.push_back(arg);
        } else if (line.fileToOpen.empty()) {
            line.fileToOpen = arg;
        } else {
            line.ignored.push_back(arg);
        }
    }
    return line;
}

Application::Application(Session& session, ProgramPaths paths) : m_session(session), m_paths(std::move(paths)) {}

Application::~Application()
{
    if (m_markerHeld && m_atoms)
        m_atoms->remove(platform::kRunningAtomName);
}

platform::Profile Application::loadProfile() const
{
    platform::Profile profile;
    profile.load(m_paths.profile());
    return profile;
}

bool Application::saveProfile(const platform::Profile& profile) const
{
    // The home directory is created first so the save has somewhere to write.
    platform::ensureDirectory(m_paths.home);
    return profile.save(m_paths.profile());
}

void Application::copyStarterFiles() const
{
    // With no install directory there is nothing to copy.
    if (m_paths.installDir.empty())
        return;
    for (const std::string_view name : {kTipsFileName, kBrushFileName, kPaintFileName, kStarterTilesFileName}) {
        const auto source = m_paths.installDir / name;
        const auto target = m_paths.home / name;
        std::error_code ec;
        // An existing file in the home is never overwritten; errors are held in ec and ignored.
        if (std::filesystem::exists(target, ec) || !std::filesystem::is_regular_file(source, ec))
            continue;
        std::filesystem::copy_file(source, target, ec);
    }
}

void Application::loadDataFiles()
{
    Preferences& prefs = m_session.prefs;
    // Tables start from the defaults, and a failed load resets them again so no partly read table
    // is kept.
    m_session.brushes.resetToDefault();
    m_session.paints.resetToDefault();
    // Messages name the directory the user should put the files into.
    const std::string directory = m_paths.home.string();
    prefs.brushFilePath = (m_paths.home / kBrushFileName).string();
    prefs.paintFilePath = (m_paths.home / kPaintFileName).string();
    if (loadBrushFile(prefs.brushFilePath, m_session.brushes) != DataFileResult::Ok) {
        m_session.brushes.resetToDefault();
        m_session.ui().message(std::string(kBrushFileProblemText) + directory, "", MessageIcon::Warning);
    }
    if (loadPaintFile(prefs.paintFilePath, m_session.paints) != DataFileResult::Ok) {
        m_session.paints.resetToDefault();
        m_session.ui().message(std::string(kPaintFileProblemText) + directory, "", MessageIcon::Warning);
    }
}

void Application::startUp(const CommandLine& commandLine)
{
    m_commandLine = commandLine;
    m_session.scene.beepOnWarning = 1;
    m_session.prefs.beepOnWarning = 1;
    resetScene(m_session.scene);
    setPreferenceDefaults(m_session.prefs);

    platform::ensureDirectory(m_paths.home);
    copyStarterFiles();
    const platform::Profile profile = loadProfile();
    readPreferences(m_session.prefs, profile, m_session.ui());
    m_session.recentFiles = readRecentFiles(profile);
    // Zero because every entry came from the profile.
    m_session.recentFilesOpenedHere = 0;
    // The scene takes the beep setting read from the profile.
    m_session.scene.beepOnWarning = m_session.prefs.beepOnWarning;
    loadDataFiles();
    m_session.scene.cursorId = -1;
}

bool Application::finishStartUp()
{
    std::string refusal;
    // When the runtime directory is refused, refusal holds the reason shown in the warning.
    if (const auto dir = platform::linkRuntimeDirectory(&refusal)) {
        m_atoms.emplace(*dir);
        m_markerHeld = m_atoms->add(platform::kRunningAtomName);
    } else {
        // Painting works without it, but the user should know why a host's
        // plug-in will start a second painter instead of using this one.
        m_session.ui().showWarning(std::string(kLinkDirectoryRefusedText) + refusal + ".");
    }
    // Opening the remembered file is the document's job once it exists.
    return m_commandLine.showTip && tipsShownAtStartUp(loadProfile());
}

void Application::exitProgram()
{
    // Guarded so that a second call does nothing.
    if (m_exited)
        return;
    m_exited = true;
    if (m_markerHeld && m_atoms) {
        m_atoms->remove(platform::kRunningAtomName);
        m_markerHeld = false;
    }
    // After a data file failure nothing is written back: not the profile, not the tables.
    if (!m_session.dataFileFailed) {
        // A profile that exists but cannot be read (or read whole) is left alone
        // rather than replaced by one holding only our keys.
        platform::Profile profile;
        // Read again at exit so the recent list merges with what the profile holds now.
        profile.load(m_paths.profile());
        if (profile.writable()) {
            writePreferences(m_session.prefs, profile);
            writeRecentFiles(profile, mergeRecentFiles(m_session.recentFiles, m_session.recentFilesOpenedHere,
                                                       readRecentFiles(profile)));
            saveProfile(profile);
        }
        saveBrushFile(m_session.prefs.brushFilePath, m_session.brushes);
        savePaintFile(m_session.prefs.paintFilePath, m_session.paints);
    }
    // Scene and tables are freed only after the files have been saved.
    m_session.freeScene();
    m_session.brushes.brushes.clear();
    m_session.paints.paints.clear();
    m_session.scene.backBuffer.destroy();
}

} // namespace daub

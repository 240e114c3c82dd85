#pragma once
// The program's start-up and exit sequences, without any window: ui/main.cpp runs
// them around the frame window, tests run them with a scripted UiServices.
//
// Start-up, in order:
//   startUp(): reset the scene and the preferences to their defaults, read the
//     profile (settings and map paths), make the default brush and paint and load
//     the Brushes and Paints data files, set the cursor to the system arrow.
//   (the front end creates the frame, document and 3D view)
//   finishStartUp(): add the "DaubLink:Running" marker (or say in the warning
//     window why it cannot be added), remember the file named on the command line,
//     and say whether the tip of the day is to be shown.
// Exit (exitProgram(), once): delete the marker; write the profile and the data
// files unless a data file the user chose failed to load; free the scene, the
// brushes, the paints and the back buffer.

#include "platform/link_transport.h"
#include "platform/profile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daub {

class Session;

inline constexpr std::string_view kProfileFileName = "daubwerk.ini";
inline constexpr std::string_view kBrushFileName = "Brushes.Dat";
inline constexpr std::string_view kPaintFileName = "Paints.Dat";
// The tiles of the starter set's stamp paint, named by the paint without a directory:
// it lies beside the data files.
inline constexpr std::string_view kStarterTilesFileName = "StarterTiles.bmp";
inline constexpr std::string_view kBrushFileProblemText =
    "There was a problem opening Brushes.Dat, please make sure it is located in: ";
inline constexpr std::string_view kPaintFileProblemText =
    "There was a problem opening Paints.Dat, please make sure it is located in: ";

// Shown once in the warning window, followed by why, when the link's runtime
// directory is refused (the host plug-ins find the program only through it).
inline constexpr std::string_view kLinkDirectoryRefusedText = "Host plug-ins will not find this program: ";

struct ProgramPaths {
    std::filesystem::path home;       // the profile and the data files
    std::filesystem::path installDir; // starter copies of tips.txt and the data files; may be empty
    std::filesystem::path profile() const { return home / kProfileFileName; }
    std::filesystem::path tipsFile() const;
};

// home from the environment ($DAUBWERK_HOME, ...), installDir beside the executable.
ProgramPaths defaultProgramPaths();

struct CommandLine {
    std::string fileToOpen;       // empty: none
    bool showTip = true;          // "--no-tip" turns the start-up tip off
    std::vector<std::string> ignored; // options not understood
};

// Arguments after the program name. The first argument that is not an option is
// the file to open.
CommandLine parseCommandLine(const std::vector<std::string>& args);

class Application {
public:
    Application(Session& session, ProgramPaths paths);
    // Deletes the marker if the exit sequence never ran (an exception, a test),
    // so no marker outlives the process that made it.
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    void startUp(const CommandLine& commandLine);
    // Returns true when the tip of the day is to be shown now.
    bool finishStartUp();
    // Safe to call more than once; only the first call does anything.
    void exitProgram();

    const ProgramPaths& paths() const { return m_paths; }
    const std::string& fileToOpen() const { return m_commandLine.fileToOpen; }
    bool markerHeld() const { return m_markerHeld; }

    // The profile as it is on disk now, and writing it back (atomically). Used by
    // the dialogs that store their state at once (the tip of the day).
    platform::Profile loadProfile() const;
    bool saveProfile(const platform::Profile& profile) const;

private:
    void copyStarterFiles() const;
    void loadDataFiles();

    Session& m_session;
    ProgramPaths m_paths;
    CommandLine m_commandLine;
    std::optional<platform::AtomTable> m_atoms;
    bool m_markerHeld = false;
    bool m_exited = false;
};

} // namespace daub

#pragma once
// UiServices: the core's one door to the user. The core never shows a window; it
// asks through this interface with the system's exact texts, titles and icons.
// Implementations: the Qt front end (real dialogs), the CLI (non-interactive) and
// the tests' scripted fake (records everything, answers from a queue).
//
// Dialog-specific requests are added here as the features that need them arrive;
// each gets a non-interactive default in the base class so that adding one does
// not break the other implementations.

#include "model/map_types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daub {

enum class MessageIcon { None, Information, Warning, Stop, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };
enum class SaveChangesAnswer { Save, Discard, Cancel };

struct FileDialogRequest {
    std::string title;
    std::string filter;       // Windows-style "Name (*.a;*.b)|*.a;*.b||" filter text
    std::string initialPath;  // directory or file
    std::string defaultExtension;
};

// How a map is drawn into a texture of another size.
enum class FitMode : std::uint8_t { Scale = 0, Tile = 1, Decal = 2 };

// The "Bitmap Texture" dialog: a material without maps.
struct BitmapTextureRequest {
    std::string materialName;
    int width = 512;  // offered size
    int height = 512;
};
struct BitmapTextureChoice {
    bool generateFromDiffuse = true; // false: "Use the diffuse colour for rendering"
    int width = 512;
    int height = 512;
};

// The "Texturemap Size" dialog: a material whose maps differ in size.
struct TexturemapSizeRequest {
    std::string materialName;
    struct Map {
        bool inUse = false;
        std::string fileName;
        int width = 0;
        int height = 0;
    };
    std::array<Map, kMapTypeCount> maps; // by MapType
    int width = 0;                       // offered: the largest width and height in use
    int height = 0;
};
struct TexturemapSizeChoice {
    int width = 0;
    int height = 0;
    std::array<FitMode, kMapTypeCount> fit{};
};

// The merge dialog of the data files: the entries of a file by name, several of
// which the user selects.
struct MergeRequest {
    std::string caption; // "Merging Brush file " + path
    std::vector<std::string> names;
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

    // The set-up dialogs of a newly imported material. Empty optional: Cancel.
    virtual std::optional<BitmapTextureChoice> askBitmapTexture(const BitmapTextureRequest& request)
    {
        return BitmapTextureChoice{true, request.width, request.height};
    }
    virtual std::optional<TexturemapSizeChoice> askTexturemapSize(const TexturemapSizeRequest& request)
    {
        return TexturemapSizeChoice{request.width, request.height, {}};
    }

    // "Save changes to <name>?" with Save, Discard and Cancel, before unsaved work
    // would be thrown away. A front end without a user to ask (the CLI) saves
    // explicitly and never has work to lose, so the default discards.
    virtual SaveChangesAnswer askSaveChanges(std::string_view question)
    {
        (void)question;
        return SaveChangesAnswer::Discard;
    }

    // The wait cursor over the program while a long operation runs; every begin is
    // followed by one end.
    virtual void beginWaitCursor() {}
    virtual void endWaitCursor() {}

    // The merge dialog. The positions (0-based, into names) of the selected entries in
    // list order; empty optional: Cancel. Without a user to choose, nothing is merged.
    virtual std::optional<std::vector<int>> chooseMergeEntries(const MergeRequest& request)
    {
        (void)request;
        return std::nullopt;
    }

    // Progress of a long operation; value runs from 0 to maximum.
    virtual void progressBegin(std::string_view title, int maximum) { (void)title; (void)maximum; }
    virtual void progressStep(int value) { (void)value; }
    virtual void progressEnd() {}

    // The fatal allocation report ends the program through here after its message.
    virtual void terminateProgram(int status) = 0;
};

} // namespace daub

#pragma once
// The painting program's command set: one id per command, the menu bar as a table
// of rows, and the frame's keyboard accelerators as a table of (keys, command).
//
// Menu texts carry the shortcut they show after a "\t", exactly as the user sees
// them; the menu items themselves get no shortcut, the accelerator table binds the
// keys (several keys may reach one command, and some commands have keys but no
// menu item). A command is enabled once its id is listed in kBuiltCommands: the
// work that builds a command adds its id there and its handler in the frame.

#include <cstdint>
#include <span>
#include <string_view>

namespace daub::ui {

enum class CommandId : std::uint16_t {
    None,
    // File
    FileOpen, FileSave, FileSaveAs, FileSaveAllMaps, FilePrint, FileRecent,
    PrefRenderLevel, PrefMapPaths, PrefPointerShape, PrefPressureSensitivity, PrefBeepOnWarn,
    PrefSpaceWare, PrefUndo, AppExit,
    // Edit
    EditUndo, EditUndoSingle, EditRedo, EditCut, EditCopy, EditPaste, EditDropFloater, EditClear,
    // View
    ViewFileToolbar, ViewPositionToolbar, ViewControlPanel, ViewStatusBar, ViewInfoWindow,
    ViewColourPicker, ViewIgnoreWarning,
    // Tools
    PositionPan, PositionRotate, PositionZoomDynamic, PositionZoomWindow, PositionZoomExtents,
    LightLockToViewport, LightToFront, LightMove,
    WindowBookmarks, WindowLayers, WindowLights, WindowObjects,
    ToolBrush, ToolFill, ToolLinePolygon, ToolTexturePaint, ToolText, ToolSampler, ToolEraser, ToolSelection,
    ThreeDOut,
    BrushSettings, BrushLoadFile, BrushSaveFile, BrushMergeFile,
    PaintSettings, PaintLoadFile, PaintSaveFile, PaintMergeFile, PaintRandomize,
    // Help
    HelpTopics, HelpWhatsThis, HelpAbout, HelpTipOfTheDay, HelpPaintingWizard,
    // Keys and position toolbar buttons without a menu item
    RotateLeft, RotateRight, RotateUp, RotateDown, RotateCtrlLeft, RotateCtrlRight,
    RedrawScreen, NextPane, PreviousPane, PositionLockTools, FrameRateTest,
    Count,
};

enum class MenuRow : std::uint8_t {
    Menu,      // opens a (sub)menu titled text; closed by the matching End
    End,
    Item,
    CheckItem, // an item that shows a check mark
    Separator,
};

struct MenuEntry {
    MenuRow row;
    CommandId id;
    std::string_view text;
};

// A button of the position toolbar; a row with id None is a separator. The text is
// the button's label and tip.
struct ToolbarButton {
    CommandId id;
    std::string_view text;
    bool checkable = false;
};

struct Accelerator {
    std::string_view keys; // in QKeySequence's portable text form
    CommandId id;
};

// What a command shows while it is highlighted: its status-bar text, then after
// "\n" its short name (the tool tip).
struct CommandPrompt {
    CommandId id;
    std::string_view text;
};

std::span<const MenuEntry> menuBarTable();
std::span<const CommandPrompt> commandPromptTable();
std::span<const Accelerator> acceleratorTable();
std::span<const ToolbarButton> positionToolbarTable();
std::span<const CommandId> builtCommands();

// The status-bar text of a command: the prompt, "\n", and the short name its tip
// shows. Empty for a command that has none yet.
std::string_view statusText(CommandId id);

// A stable name for each command (object names of the actions, for tests and
// diagnostics): "FileOpen", "AppExit", ...
std::string_view commandName(CommandId id);

} // namespace daub::ui

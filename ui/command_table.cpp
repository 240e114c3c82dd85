/*
 * Holds the program's command data as constexpr tables in an unnamed namespace and hands them out
 * through accessor functions that return spans or single strings. The menu bar is one flat array
 * in which Menu and End rows bracket each submenu. The accelerators map key text to ids, and the
 * position toolbar lists its buttons in order. Short tables give prompts and status texts for a
 * few ids. kNames is indexed directly by an id's numeric value, so its order must follow
 * CommandId; nothing here is mutable.
 */
#include "ui/command_table.h"

#include <array>

namespace daub::ui {

namespace {

using enum CommandId;
using R = MenuRow;

// Rows are read top to bottom, and each Menu row opens a submenu that every following row joins
// until its matching End, so Menu and End rows must stay balanced. Here Preferences sits inside
// File, and Toolbars, Position Object, Lighting, Utilities, Painting Tools, Brushes and Paints sit
// inside View or Tools, so nesting is two levels at most. Separator rows carry None and no text.
// The "&" before a letter marks it as the mnemonic, so "E&xit" is reached by X.
constexpr MenuEntry kMenuBar[] = {
    {R::Menu, None, "&File"},
        {R::Item, FileOpen, "&Open...\tCtrl + O"},
        {R::Item, FileSave, "&Save\tCtrl + S"},
        {R::Item, FileSaveAs, "Save &As..."},
        {R::Separator, None, {}},
        {R::Item, FileSaveAllMaps, "Save all &Maps"},
        {R::Separator, None, {}},
        {R::Item, FilePrint, "&Print\tCtrl + P"},
        {R::Separator, None, {}},
        {R::Item, FileRecent, "Recent File"},
        {R::Separator, None, {}},
        {R::Menu, None, "&Preferences"},
            {R::Item, PrefRenderLevel, "&Render Level..."},
            {R::Item, PrefMapPaths, "&Map Paths..."},
            {R::Item, PrefPointerShape, "&Pointer Shape"},
            {R::Item, PrefPressureSensitivity, "Pressure &Sensitivity"},
            {R::CheckItem, PrefBeepOnWarn, "&Beep On Warn"},
            {R::Item, PrefSpaceWare, "Space&Ware Prefs"},
            {R::Item, PrefUndo, "&Undo Prefs"},
        {R::End, None, {}},
        {R::Separator, None, {}},
        {R::Item, AppExit, "E&xit"},
    {R::End, None, {}},
    {R::Menu, None, "&Edit"},
        {R::Item, EditUndo, "&Undo\tCtrl + Z"},
        {R::Item, EditUndoSingle, "Undo &Single\tCtrl + Alt + Z"},
        {R::Item, EditRedo, "&Redo\tCtrl + A"},
        {R::Separator, None, {}},
        {R::Item, EditCut, "Cu&t\tCtrl + X"},
        {R::Item, EditCopy, "&Copy\tCtrl + C"},
        {R::Item, EditPaste, "&Paste\tCtrl + V"},
        {R::Item, EditDropFloater, "&Drop Floater\tCtrl + D"},
        {R::Item, EditClear, "C&lear"},
    {R::End, None, {}},
    {R::Menu, None, "&View"},
        {R::Menu, None, "&Toolbars"},
            {R::CheckItem, ViewFileToolbar, "&File Toolbar"},
            {R::CheckItem, ViewPositionToolbar, "&Position Toolbar"},
            {R::CheckItem, ViewControlPanel, "&Control Panel"},
        {R::End, None, {}},
        {R::CheckItem, ViewStatusBar, "&Status Bar"},
        {R::Separator, None, {}},
        {R::CheckItem, ViewInfoWindow, "&Info Window"},
        {R::CheckItem, ViewColourPicker, "&Colour Picker"},
        {R::Item, ViewIgnoreWarning, "Ignore &Warning\ti"},
    {R::End, None, {}},
    {R::Menu, None, "&Tools"},
        {R::Menu, None, "Position &Object"},
            {R::CheckItem, PositionPan, "&Pan\tP"},
            {R::CheckItem, PositionRotate, "&Rotate\tR"},
            {R::CheckItem, PositionZoomDynamic, "&Zoom Dynamic\tZ"},
            {R::CheckItem, PositionZoomWindow, "Zoom &Window\tW"},
            {R::Item, PositionZoomExtents, "Zoom &Extents\talt+Z"},
        {R::End, None, {}},
        {R::Menu, None, "&Lighting"},
            {R::CheckItem, LightLockToViewport, "&Lock Light To Viewport"},
            {R::Item, LightToFront, "Light To &Front"},
            {R::CheckItem, LightMove, "&Move Lights"},
        {R::End, None, {}},
        {R::Menu, None, "&Utilities"},
            {R::CheckItem, WindowBookmarks, "&Bookmarks Window"},
            {R::CheckItem, WindowLayers, "&Layers Window"},
            {R::CheckItem, WindowLights, "L&ights Window"},
            {R::CheckItem, WindowObjects, "&Objects Window"},
        {R::End, None, {}},
        {R::Menu, None, "Painting &Tools"},
            {R::CheckItem, ToolBrush, "&Brush Tool"},
            {R::CheckItem, ToolFill, "&Fill Tool"},
            {R::CheckItem, ToolLinePolygon, "&Line/Polygon Tool"},
            {R::CheckItem, ToolTexturePaint, "Texture &Paint Tool"},
            {R::CheckItem, ToolText, "&Text Tool"},
            {R::CheckItem, ToolSampler, "&Sampler Tool"},
            {R::CheckItem, ToolEraser, "&Eraser Tool"},
            {R::CheckItem, ToolSelection, "S&election Tool"},
        {R::End, None, {}},
        {R::Separator, None, {}},
        {R::Item, ThreeDOut, "&3D Out!"},
        {R::Separator, None, {}},
        {R::Menu, None, "&Brushes"},
            {R::Item, BrushSettings, "&Brush Settings\tCtrl + Shift+B"},
            {R::Separator, None, {}},
            {R::Item, BrushLoadFile, "&Load Brush File"},
            {R::Item, BrushSaveFile, "&Save Brush File"},
            {R::Item, BrushMergeFile, "&Merge Brush File"},
        {R::End, None, {}},
        {R::Menu, None, "&Paints"},
            {R::Item, PaintSettings, "&Paint Settings\tCtrl + Shift+P"},
            {R::Separator, None, {}},
            {R::Item, PaintLoadFile, "&Load Paint File"},
            {R::Item, PaintSaveFile, "&Save Paint File"},
            {R::Item, PaintMergeFile, "&Merge Paint File"},
            {R::Separator, None, {}},
            {R::Item, PaintRandomize, "&Randomize\tShift+ RClick"},
        {R::End, None, {}},
    {R::End, None, {}},
    {R::Menu, None, "&Help"},
        {R::Item, HelpTopics, "&Help Topics"},
        {R::Item, HelpWhatsThis, "What's This&?"},
        {R::Separator, None, {}},
        {R::Item, HelpAbout, "&About daubwerk..."},
        {R::Item, HelpTipOfTheDay, "&Tip Of The Day"},
        {R::CheckItem, HelpPaintingWizard, "Painting &Wizard"},
    {R::End, None, {}},
};

// Plain letters act without modifiers.
constexpr Accelerator kAccelerators[] = {
    {"B", ToolBrush},
    {"F", ToolFill},
    {"L", ToolLinePolygon},
    {"E", ToolEraser},
    {"P", PositionPan},
    {"R", PositionRotate},
    {"Z", PositionZoomDynamic},
    {"W", PositionZoomWindow},
    {"Alt+Z", PositionZoomExtents},
    {"I", ViewIgnoreWarning},
    {"Left", RotateLeft},
    {"Right", RotateRight},
    {"Up", RotateUp},
    {"Down", RotateDown},
    {"Ctrl+Left", RotateCtrlLeft},
    {"Ctrl+Right", RotateCtrlRight},
    {"F5", RedrawScreen},
    {"Ctrl+O", FileOpen},
    {"Ctrl+S", FileSave},
    {"Ctrl+P", FilePrint},
    {"Ctrl+Z", EditUndo},
    {"Alt+Backspace", EditUndo},
    {"Ctrl+Alt+Z", EditUndoSingle},
    {"Ctrl+A", EditRedo},
    {"Ctrl+X", EditCut},
    {"Shift+Del", EditCut},
    {"Ctrl+C", EditCopy},
    {"Ctrl+Ins", EditCopy},
    {"Ctrl+V", EditPaste},
    {"Shift+Ins", EditPaste},
    {"Ctrl+D", EditDropFloater},
    {"Ctrl+Shift+B", BrushSettings},
    {"Ctrl+Shift+P", PaintSettings},
    {"F1", HelpTopics},
    {"Shift+F1", HelpWhatsThis},
    {"F6", NextPane},
    {"Shift+F6", PreviousPane},
};

// The view's camera commands, as the position toolbar shows them. The frame-rate test
// has no text of its own; its label names what it does.
constexpr ToolbarButton kPositionToolbar[] = {
    {PositionRotate, "Rotate (R)", true},
    {PositionZoomDynamic, "Zoom Dynamic (Z)", true},
    {PositionZoomWindow, "Zoom Region (W)", true},
    {PositionPan, "Pan (P)", true},
    {LightMove, "Move Lights", true},
    {None, {}},
    {PositionZoomExtents, "Zoom Extents (Alt+Z)"},
    {LightToFront, "Light To Front"},
    {LightLockToViewport, "Light Lock", true},
    {PositionLockTools, "Lock Position Tools", true},
    {None, {}},
    {RotateLeft, "Rotate Left"},
    {RotateRight, "Rotate right"},
    {RedrawScreen, "Redraw Screen"},
    {None, {}},
    {PrefRenderLevel, "Rendering Levels"},
    {WindowLights, "Lighting Controls", true},
    {WindowBookmarks, "View Bookmarks", true},
    {FrameRateTest, "Frame Rate Test"},
};

// Only the six brush- and paint-file commands have prompts. commandPromptTable hands out the whole
// array, and finding an id in it is left to the caller.
constexpr CommandPrompt kPrompts[] = {
    {BrushLoadFile, "Load a set of previously saved brushes from disk\nLoad Brushes"},
    {BrushSaveFile, "Save all brushes to a disk file\nSave Brushes"},
    {BrushMergeFile, "Merge some or all of the brushes from a previously saved brush file\nMerge from brush file"},
    {PaintLoadFile, "Load a previously saved paint file\nLoad Paints"},
    {PaintSaveFile, "Save all paints to a disk file\nSave Paints"},
    {PaintMergeFile, "Merge some or all of the brushes from a previously saved paint file\nMerge from paint file"},
};

// The ids returned by builtCommands. An id may be listed here without any menu row: RotateLeft is
// reached by a key and FrameRateTest by the position toolbar. Menu items such as FilePrint or
// EditCut are not listed.
constexpr CommandId kBuilt[] = {
    ThreeDOut,
    EditUndo,
    EditUndoSingle,
    EditRedo,
    ToolBrush,
    FileOpen,
    FileSave,
    FileSaveAs,
    FileSaveAllMaps,
    PrefRenderLevel,
    PositionPan,
    PositionRotate,
    PositionZoomDynamic,
    PositionZoomWindow,
    PositionZoomExtents,
    LightLockToViewport,
    LightToFront,
    LightMove,
    RotateLeft,
    RotateRight,
    RotateUp,
    RotateDown,
    RotateCtrlLeft,
    RotateCtrlRight,
    RedrawScreen,
    PositionLockTools,
    FrameRateTest,
    ViewPositionToolbar,
    WindowBookmarks,
    WindowLights,
    WindowObjects,
    WindowLayers,
    PrefUndo,
    PrefSpaceWare,
    AppExit,
    PrefMapPaths,
    PrefBeepOnWarn,
    HelpTipOfTheDay,
    BrushSettings,
    PaintSettings,
    PaintRandomize,
    BrushLoadFile,
    BrushSaveFile,
    BrushMergeFile,
    PaintLoadFile,
    PaintSaveFile,
    PaintMergeFile,
};

// One row of kStatusTexts: an id and its text, in the same prompt, "\n", short-name form as
// kPrompts.
struct StatusTextRow {
    CommandId id;
    std::string_view text;
};

// Searched linearly by statusText. Only BrushSettings and PaintSettings have a text here. If an id
// were listed twice, the first row would win.
constexpr StatusTextRow kStatusTexts[] = {
    {BrushSettings, "Edit the current brush, or make a new one from it\nBrush Settings"},
    {PaintSettings, "Edit the current paint, or make a new one from it\nPaint Settings"},
};

// Indexed by static_cast<std::size_t>(id): kNames[0] is "None", kNames[1] is "FileOpen", and so
// on, so each string must sit at its enumerator's position. The array size is fixed at Count, so a
// shorter initializer list still compiles, with empty views filling the tail.
constexpr std::array<std::string_view, static_cast<std::size_t>(Count)> kNames = {
    "None",
    "FileOpen", "FileSave", "FileSaveAs", "FileSaveAllMaps", "FilePrint", "FileRecent",
    "PrefRenderLevel", "PrefMapPaths", "PrefPointerShape", "PrefPressureSensitivity", "PrefBeepOnWarn",
    "PrefSpaceWare", "PrefUndo", "AppExit",
    "EditUndo", "EditUndoSingle", "EditRedo", "EditCut", "EditCopy", "EditPaste", "EditDropFloater", "EditClear",
    "ViewFileToolbar", "ViewPositionToolbar", "ViewControlPanel", "ViewStatusBar", "ViewInfoWindow",
    "ViewColourPicker", "ViewIgnoreWarning",
    "PositionPan", "PositionRotate", "PositionZoomDynamic", "PositionZoomWindow", "PositionZoomExtents",
    "LightLockToViewport", "LightToFront", "LightMove",
    "WindowBookmarks", "WindowLayers", "WindowLights", "WindowObjects",
    "ToolBrush", "ToolFill", "ToolLinePolygon", "ToolTexturePaint", "ToolText", "ToolSampler", "ToolEraser",
    "ToolSelection",
    "ThreeDOut",
    "BrushSettings", "BrushLoadFile", "BrushSaveFile", "BrushMergeFile",
    "PaintSettings", "PaintLoadFile", "PaintSaveFile", "PaintMergeFile", "PaintRandomize",
    "HelpTopics", "HelpWhatsThis", "HelpAbout", "HelpTipOfTheDay", "HelpPaintingWizard",
    "RotateLeft", "RotateRight", "RotateUp", "RotateDown", "RotateCtrlLeft", "RotateCtrlRight",
    "RedrawScreen", "NextPane", "PreviousPane", "PositionLockTools", "FrameRateTest",
};

// Every id has a name: a missing one would leave a trailing empty entry.
static_assert(!kNames.back().empty(), "commandName table out of step with CommandId");

} // namespace

// Each accessor returns a span over a static constexpr array, so the span stays valid for the
// whole run, its size is the table's row count, and nothing is copied.
std::span<const MenuEntry> menuBarTable() { return kMenuBar; }
std::span<const CommandPrompt> commandPromptTable() { return kPrompts; }
std::span<const ToolbarButton> positionToolbarTable() { return kPositionToolbar; }
std::span<const Accelerator> acceleratorTable() { return kAccelerators; }
std::span<const CommandId> builtCommands() { return kBuilt; }

// Returns the text of the first kStatusTexts row whose id matches. For example,
// statusText(PaintSettings) yields the "Edit the current paint..." string, while
// statusText(FileOpen) finds no row.
std::string_view statusText(CommandId id)
{
    for (const StatusTextRow& row : kStatusTexts)
        if (row.id == id)
            return row.text;
    // Default-constructed, so empty() is true for any id without a row.
    return {};
}

std::string_view commandName(CommandId id)
{
    const auto i = static_cast<std::size_t>(id);
    // Ids from None through FrameRateTest fall inside the table. Count itself equals
    // kNames.size(), so it returns "?", as does any larger value cast to CommandId, instead of
    // reading past the array.
    return i < kNames.size() ? kNames[i] : std::string_view("?");
}

} // namespace daub::ui

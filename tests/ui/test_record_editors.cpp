// The "Brush Settings" and "Paint Settings" windows driven as a user would: opened
// from the menu and the lists, fields changed, OK, Save as New and Delete answered
// from a script, the 100-entry refusals; the lists and the next dab follow at once.

#include "paint/effect_catalogue.h"
#include "platform/byte_io.h"
#include "session/session.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/frame_test_support.h"
#include "ui/brush_settings_window.h"
#include "ui/main_frame.h"
#include "ui/paint_controls_dock.h"
#include "ui/paint_settings_window.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

using daub::EditOutcome;
using daub::MessageAnswer;
using daub::ui::CommandId;

namespace {

// Collects every action's text in menu order; a separator would show up as an empty string, so the
// exact list comparisons below also show that neither menu holds one.
QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

// Matching is on the full text, mnemonic ampersand included, so callers pass "&Default All" rather
// than "Default All"; the first match wins, and nullptr means no action has that text.
QAction* menuAction(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Selecting everything first makes the typed keys replace the current name: with "Red" in the
// field, typing "Crimson" leaves "Crimson", not "RedCrimson". The text goes in as key events, as a
// user's typing would.
void typeName(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Each paint is value-initialised rather than built from makeDefaultPaint, and only its name is
// set. Names are appended after the existing entries, so with just the default paint at 0, {"Red",
// "Blue"} lands at rows 1 and 2.
void addPaints(daub::Session& session, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        auto paint = std::make_unique<daub::Paint>();
        paint->name = name;
        session.paints.paints.push_back(std::move(paint));
    }
}

// Grows the brush table up to exactly count entries and does nothing if it already holds that
// many. Each brush is named by its index at insertion, so starting from one brush,
// fillBrushes(session, 2) adds "Brush 1".
void fillBrushes(daub::Session& session, std::size_t count)
{
    while (session.brushes.brushes.size() < count) {
        auto brush = std::make_unique<daub::Brush>(daub::makeDefaultBrush());
        brush->name = "Brush " + std::to_string(session.brushes.brushes.size());
        session.brushes.brushes.push_back(std::move(brush));
    }
}

// A 32 x 32 8-bit Windows bitmap whose every pixel byte is value.
std::string flatBitmapHead(std::uint8_t value)
{
    daub::ByteWriter w;
    // The 14-byte file header, the 40-byte info header and 256 four-byte palette entries come to
    // 1078 bytes before the pixels.
    constexpr std::uint32_t kHeaders = 14 + 40 + 256 * 4;
    // The two signature bytes that open a Windows bitmap file.
    w.u8('B');
    w.u8('M');
    // The total file size is 1078 + 32 * 32 = 2102 bytes.
    w.u32le(kHeaders + 32 * 32);
    // The two reserved 16-bit fields, written together as zero.
    w.u32le(0);
    // The offset of the pixel data, just past the palette.
    w.u32le(kHeaders);
    // The info header size is 40. Width and height follow, both 32.
    w.u32le(40);
    w.i32le(32);
    w.i32le(32);
    // One plane at 8 bits per pixel is the only depth the loader accepts, according to its refusal
    // text.
    w.u16le(1);
    w.u16le(8);
    // The remaining 24 info-header bytes (compression, image size, resolution and palette counts)
    // are all zero.
    w.zeros(24);
    // The palette is written as zeros; the test reads only the index bytes, never colours.
    w.zeros(256 * 4);
    // A 32-byte row is already a multiple of 4, so no row padding is needed. Every byte is equal,
    // so the row order does not matter.
    for (int i = 0; i < 32 * 32; ++i)
        w.u8(value);
    // Copied into a string because writeFile takes the file contents that way.
    return std::string(w.buffer().begin(), w.buffer().end());
}

// Two masks match only if they have the same dimension and byte-for-byte equal contents.
bool sameMask(const daub::HeadMask& a, const daub::HeadMask& b)
{
    return a.dimension() == b.dimension() && std::ranges::equal(a.bytes(), b.bytes());
}

} // namespace

// QtTest runs init before every private slot, so each test starts from isolated.use() and none
// sees what an earlier one saved.
class RecordEditorsTest : public QObject {
    Q_OBJECT
    daub::test::IsolatedHome isolated;

private slots:
    void init() { isolated.use(); }

    void commandsAndContextMenusOpenTheEditors()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        daub::ui::CMainFrame frame(session);
        // Each entry pairs the menu text with the portable shortcut. In the menu text, the part
        // after the tab is the shortcut label.
        const struct {
            CommandId id;
            const char* menuText;
            const char* keys;
        } commands[] = {{CommandId::BrushSettings, "&Brush Settings\tCtrl + Shift+B", "Ctrl+Shift+B"},
                        {CommandId::PaintSettings, "&Paint Settings\tCtrl + Shift+P", "Ctrl+Shift+P"}};
        for (const auto& c : commands) {
            bool hasMenuItem = false;
            bool hasKeys = false;
            // A command can have several actions. Every one must be enabled, but only some action
            // needs the menu text with a status tip, and only some action needs the shortcut.
            for (QAction* action : frame.actions(c.id)) {
                QVERIFY(action->isEnabled());
                hasMenuItem = hasMenuItem || (action->text() == QLatin1String(c.menuText) && !action->statusTip().isEmpty());
                hasKeys = hasKeys || action->shortcut() == QKeySequence(QLatin1String(c.keys), QKeySequence::PortableText);
            }
            QVERIFY2(hasMenuItem && hasKeys, c.menuText);
        }
        // The settings window does not exist until its command first runs.
        QVERIFY(!frame.brushSettingsWindow());
        frame.actions(CommandId::BrushSettings).front()->trigger();
        QVERIFY(frame.brushSettingsWindow() && frame.brushSettingsWindow()->isVisible());
        QCOMPARE(frame.brushSettingsWindow()->windowTitle(), QStringLiteral("Brush Settings"));

        // One context menu for both lists.
        QMenu* listMenu = frame.paintControlsDock()->listMenu();
        QCOMPARE(menuTexts(listMenu), (QStringList{"Edit &Brush", "Edit &Paint"}));
        menuAction(listMenu, QStringLiteral("Edit &Paint"))->trigger();
        QVERIFY(frame.paintSettingsWindow() && frame.paintSettingsWindow()->isVisible());
        QCOMPARE(frame.paintSettingsWindow()->windowTitle(), QStringLiteral("Paint Settings"));

        // The texts are compared exactly, capitalisation included, and that differs between the
        // two windows.
        QCOMPARE(menuTexts(frame.brushSettingsWindow()->contextMenu()), (QStringList{"&Default All", "&Save to Scene"}));
        QCOMPARE(menuTexts(frame.paintSettingsWindow()->contextMenu()), (QStringList{"&Default All", "&Save To Scene"}));
    }

    void paintEditorAppliesSavesAsNewAndDeletes()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        addPaints(session, {"Red", "Blue"});
        // Row 1 is "Red", so the editor opens on Red.
        session.paints.current = 1;
        daub::ui::CMainFrame frame(session);
        frame.paintControlsDock()->refresh();
        frame.actions(CommandId::PaintSettings).front()->trigger();
        auto* editor = frame.paintSettingsWindow();
        QListWidget* list = frame.paintControlsDock()->paintList();
        QCOMPARE(editor->nameEdit()->text(), QStringLiteral("Red"));

        // Untouched: OK asks nothing and writes nothing.
        editor->okButton()->click();
        // The editor reports Unchanged when OK is pressed with no field altered, and no message is
        // recorded.
        QCOMPARE(editor->lastOutcome(), EditOutcome::Unchanged);
        QVERIFY(ui.messages.empty());

        // The swatch follows the slider as it moves.
        const int rendersBefore = editor->swatchRenders();
        // Moving the slider alone must redraw the swatch, before any OK.
        editor->dirtinessSlider()->setValue(40);
        QVERIFY(editor->swatchRenders() > rendersBefore);
        // Queued answers reply to the next questions in order; this Yes accepts replacing Red.
        ui.answers = {MessageAnswer::Yes};
        editor->okButton()->click();
        QCOMPARE(ui.messageTexts().back(), std::string("Replace existing Red?"));
        QCOMPARE(session.paints.currentPaint().dirtiness, 40);

        // Renamed and answered Yes: a new paint, current, and in the list at once.
        frame.actions(CommandId::PaintSettings).front()->trigger();
        typeName(editor->nameEdit(), QStringLiteral("Crimson"));
        ui.answers = {MessageAnswer::Yes};
        editor->okButton()->click();
        QCOMPARE(ui.messageTexts().back(),
                 std::string("Create a new Paint called Crimson? If you select 'No' the paint you edited will be replaced."));
        // Four entries: the default, Red, Blue and Crimson. The new paint is appended at index 3
        // and made current.
        QCOMPARE(session.paints.paints.size(), std::size_t{4});
        QCOMPARE(session.paints.current, 3);
        QCOMPARE(list->count(), 4);
        QCOMPARE(list->item(3)->text(), QStringLiteral("Crimson"));
        QCOMPARE(list->currentRow(), 3);

        // Save as New under another name asks nothing.
        typeName(editor->nameEdit(), QStringLiteral("Scarlet"));
        // The message count is remembered so the check below can show that Save as New asked
        // nothing.
        const std::size_t asked = ui.messages.size();
        editor->saveAsNewButton()->click();
        QCOMPARE(ui.messages.size(), asked);
        // Scarlet becomes the fifth entry and the current paint.
        QCOMPARE(list->count(), 5);
        QCOMPARE(session.paints.currentPaint().name, std::string("Scarlet"));

        // Delete: No keeps it; Yes removes it and paint 0 becomes current everywhere.
        ui.answers = {MessageAnswer::No};
        // Answered No, the delete is abandoned and the list still holds 5.
        editor->deleteButton()->click();
        QCOMPARE(ui.messageTexts().back(), std::string("Do you really want to delete the current paint?"));
        QCOMPARE(list->count(), 5);
        ui.answers = {MessageAnswer::Yes};
        // Answered Yes, Scarlet goes, and the current paint falls back to row 0 in the session,
        // the list and the editor.
        editor->deleteButton()->click();
        QCOMPARE(list->count(), 4);
        QCOMPARE(session.paints.current, 0);
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(editor->nameEdit()->text(), QStringLiteral("<Default Paint>"));
        // Paint 0 is refused outright, and the count stays at 4.
        editor->deleteButton()->click();
        QCOMPARE(ui.messageTexts().back(), std::string("Paint 0, the default paint, cannot be deleted."));
        QCOMPARE(list->count(), 4);

        // The list's Delete key does the same to the chosen entry.
        list->setCurrentRow(1);
        QCOMPARE(editor->nameEdit()->text(), QStringLiteral("Red")); // the editor follows the list
        ui.answers = {MessageAnswer::Yes};
        // The dock deletes the row it is given after the same question. Removing Red leaves the
        // default, Blue and Crimson, so Blue moves up to row 1.
        frame.paintControlsDock()->deletePaint(list->currentRow());
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(1)->text(), QStringLiteral("Blue"));
    }

    void effectListCarriesIdsLabelsAndTheBitmapWindow()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        addPaints(session, {"Plain"});
        session.paints.current = 1;
        daub::ui::CMainFrame frame(session);
        frame.actions(CommandId::PaintSettings).front()->trigger();
        auto* editor = frame.paintSettingsWindow();
        QComboBox* effects = editor->effectCombo();
        const auto catalogue = daub::effectList();
        // One combo entry for each catalogue effect, plus a trailing bitmap-paint entry.
        QCOMPARE(effects->count(), static_cast<int>(catalogue.size()) + 1);
        for (int i = 0; i < static_cast<int>(catalogue.size()); ++i)
            QCOMPARE(effects->itemData(i).toInt(), daub::effectIdForListPosition(i));
        QCOMPARE(effects->itemData(effects->count() - 1).toInt(), daub::kBitmapPaintEffectId);
        // Stored id 0 shows the default effect; special A of 0 is shown on a 1..255
        // slider; neither is an edit.
        QCOMPARE(effects->currentText(), QStringLiteral("<Default>"));
        editor->okButton()->click();
        QCOMPARE(editor->lastOutcome(), EditOutcome::Unchanged);

        // The entry is found by effect id 28, not by its row.
        const int marbled = effects->findData(28);
        effects->setCurrentIndex(marbled);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices; the
        // editor refreshes its labels on activated, so the signal is emitted by hand.
        emit effects->activated(marbled);
        QCOMPARE(editor->specialALabel()->text(), QStringLiteral("Size"));
        QCOMPARE(editor->specialBLabel()->text(), QStringLiteral("Density"));
        QVERIFY(editor->specialBSlider()->isEnabled());
        QVERIFY(!editor->helpText()->text().isEmpty());
        // The bitmap options stay disabled until the bitmap flag is set.
        QVERIFY(!editor->bitmapOptionsButton()->isEnabled());
        editor->specialBSlider()->setValue(90);

        // The bitmap flag opens the bitmap-paint window, whose fields are applied too.
        editor->findChild<QCheckBox*>(QStringLiteral("bitmapPaint"))->setChecked(true);
        QVERIFY(editor->bitmapOptionsButton()->isEnabled());
        editor->bitmapOptionsButton()->click();
        QVERIFY(editor->bitmapWindow()->isVisible());
        editor->bitmapWindow()->xTilingBox()->setValue(3);
        editor->bitmapWindow()->useBox(daub::PaintImage::Colour)->setChecked(true);
        // The scripted file answer stands in for the file dialog's choice, and the path is stored
        // as given.
        ui.files = {std::string("/maps/leaf.bmp")};
        // The first tool button in the bitmap window is the one that asks for the colour image's
        // file.
        editor->bitmapWindow()->findChildren<QToolButton*>().front()->click();
        // Yes accepts replacing "Plain", so every edited field, bitmap ones included, reaches the
        // record.
        ui.answers = {MessageAnswer::Yes};
        editor->okButton()->click();
        const daub::Paint& paint = session.paints.currentPaint();
        QCOMPARE(paint.effectId, 28);
        QCOMPARE(paint.specialB, 90);
        QCOMPARE(paint.bitmapPaint, 1);
        QCOMPARE(paint.xTiling, 3);
        QVERIFY(paint.uses(daub::PaintImage::Colour));
        QCOMPARE(paint.colourPath, std::string("/maps/leaf.bmp"));

        // Default All puts back the record's defaults but keeps the name.
        frame.actions(CommandId::PaintSettings).front()->trigger();
        // Default All resets the edited copy in the window; the stored record is not checked here.
        menuAction(editor->contextMenu(), QStringLiteral("&Default All"))->trigger();
        QCOMPARE(editor->edited().effectId, 0);
        QCOMPARE(editor->edited().name, std::string("Plain"));
        QCOMPARE(editor->effectCombo()->currentText(), QStringLiteral("<Default>"));
    }

    void brushEditReachesTheListAndTheNextDab()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        fillBrushes(session, 2);
        // A brush with the unnamed marker is listed as "New Brush".
        session.brushes.brushes[1]->name = daub::kUnnamedRecordName;
        session.brushes.current = 1;
        session.brushScale = 2;
        daub::ui::CMainFrame frame(session);
        frame.paintControlsDock()->refresh();
        QListWidget* list = frame.paintControlsDock()->brushList();
        QCOMPARE(list->item(1)->text(), QStringLiteral("New Brush"));
        // The icon is snapshotted so the test can show later that OK redraws it.
        const QImage iconBefore = list->item(1)->icon().pixmap(48, 48).toImage();

        // The paint editor is opened first so its render count can show that a brush edit also
        // redraws the paint swatch.
        frame.actions(CommandId::PaintSettings).front()->trigger();
        const int swatchesBefore = frame.paintSettingsWindow()->swatchRenders();
        frame.actions(CommandId::BrushSettings).front()->trigger();
        auto* editor = frame.brushSettingsWindow();
        QCOMPARE(editor->nameEdit()->text(), QStringLiteral("New Brush"));
        // The head preview is the mask at the current scale.
        QCOMPARE(editor->headPreview()->pixmap().width(),
                 daub::headDimension(2) * daub::ui::BrushSettingsWindow::kPreviewZoom);

        auto* headType = editor->findChild<QComboBox*>(QStringLiteral("headType"));
        // Head type 0 is chosen by its data value. As with the effect combo, activated is emitted
        // by hand because setting the index does not emit it.
        headType->setCurrentIndex(headType->findData(0));
        emit headType->activated(headType->currentIndex());
        editor->findChild<QSpinBox*>(QStringLiteral("xSize"))->setValue(3);
        typeName(editor->nameEdit(), QStringLiteral("Thin"));
        // A copy of the edited brush taken before OK; the session's head mask must equal a mask
        // built from it at scale 2.
        const daub::Brush edited = editor->edited();
        editor->okButton()->click();
        // The unnamed brush takes the new name without a question.
        QVERIFY(ui.messages.empty());
        QCOMPARE(session.brushes.currentBrush().name, std::string("Thin"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Thin"));
        QVERIFY(list->item(1)->icon().pixmap(48, 48).toImage() != iconBefore);
        QVERIFY(sameMask(session.headMask, daub::HeadMask(edited, 2)));
        QVERIFY(frame.paintSettingsWindow()->swatchRenders() > swatchesBefore);
    }

    void bitmapHeadIsLoadedOrRefused()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        fillBrushes(session, 2);
        session.brushes.current = 1;
        daub::ui::CMainFrame frame(session);
        frame.actions(CommandId::BrushSettings).front()->trigger();
        auto* editor = frame.brushSettingsWindow();
        auto* load = editor->findChild<QPushButton*>(QStringLiteral("loadBitmapHead"));

        daub::test::TempDir dir;
        // A file with a .bmp name but text contents must be refused.
        daub::test::writeFile(dir / "notes.bmp", "not a bitmap");
        ui.files = {(dir / "notes.bmp").string()};
        load->click();
        // The refusal text is compared exactly, double space included.
        QCOMPARE(ui.messageTexts(), std::vector<std::string>{"Sorry,  can only load 32 x 32 x 8bit brushes."});
        // After a refusal the edited copy still equals the stored brush.
        QVERIFY(editor->edited() == session.brushes.currentBrush());

        daub::test::writeFile(dir / "flat.bmp", flatBitmapHead(200));
        ui.files = {(dir / "flat.bmp").string()};
        load->click();
        // Loading a valid file switches the head to type 2 and copies the pixel bytes into head.
        QCOMPARE(editor->edited().headType, 2);
        QCOMPARE(editor->edited().head[0], std::uint8_t{200});
        // What the editor showed is what OK stores.
        ui.answers = {MessageAnswer::Yes};
        editor->okButton()->click();
        QCOMPARE(session.brushes.currentBrush().head, editor->edited().head);
        // Every head byte is 200, so the mask entry near the centre reads 200 as well.
        QCOMPARE(session.headMask.entry(15, 15), std::uint8_t{200});
    }

    void fullTablesRefuseNewEntries()
    {
        daub::test::ScriptedUi ui;
        daub::Session session(ui);
        // Filling both tables to their limits; the final size checks show each limit is 100.
        fillBrushes(session, daub::kMaxBrushes);
        session.brushes.current = 7;
        while (session.paints.paints.size() < daub::kMaxPaints)
            addPaints(session, {"Paint"});
        // Paint 9 gets a distinct name so the test can see whether it was overwritten.
        session.paints.current = 9;
        session.paints.currentPaint().name = "Ninth";
        daub::ui::CMainFrame frame(session);
        frame.paintControlsDock()->refresh();

        frame.actions(CommandId::BrushSettings).front()->trigger();
        auto* brushes = frame.brushSettingsWindow();
        typeName(brushes->nameEdit(), QStringLiteral("Extra"));
        // Save as New on a full table is refused at once, giving the first expected message.
        brushes->saveAsNewButton()->click();
        ui.answers = {MessageAnswer::Yes};
        // OK with a new name first asks whether to create; after Yes the full table refuses, and
        // the window stays open with the edit.
        brushes->okButton()->click();
        QCOMPARE(brushes->lastOutcome(), EditOutcome::Refused);
        QVERIFY(brushes->isVisible()); // the edit stays on screen

        frame.actions(CommandId::PaintSettings).front()->trigger();
        auto* paints = frame.paintSettingsWindow();
        typeName(paints->nameEdit(), QStringLiteral("Extra"));
        paints->saveAsNewButton()->click();
        ui.answers = {MessageAnswer::Yes};
        paints->okButton()->click();

        // Each table gives three messages in the same order: the Save as New refusal, the create
        // question, then the refusal that follows Yes.
        const std::vector<std::string> expected = {
            "Can't create more than 100 brushes.  Sorry",
            "Create a new Brush called Extra? If you select 'No' the brush you edited will be replaced.",
            "A maximum of 100 Brushes are allowed, to add a new Brush, delete an existing one first.",
            "Can't create more than 100 Paints.  Sorry",
            "Create a new Paint called Extra? If you select 'No' the paint you edited will be replaced.",
            "A maximum of 100 Paints are allowed, to add a new Paint, delete an existing one first.",
        };
        QCOMPARE(ui.messageTexts(), expected);
        QCOMPARE(session.brushes.brushes.size(), std::size_t{100});
        QCOMPARE(session.paints.paints.size(), std::size_t{100});
        QCOMPARE(session.brushes.current, 7);
        QCOMPARE(session.paints.currentPaint().name, std::string("Ninth"));
        QCOMPARE(frame.paintControlsDock()->paintList()->count(), 100);

        // Answered No, the rename overwrites the paint that was edited.
        ui.answers = {MessageAnswer::No};
        paints->okButton()->click();
        QCOMPARE(session.paints.currentPaint().name, std::string("Extra"));
        QCOMPARE(frame.paintControlsDock()->paintList()->item(9)->text(), QStringLiteral("Extra"));
    }
};

// QTEST_MAIN supplies main and runs the slots. The moc include is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(RecordEditorsTest)
#include "test_record_editors.moc"

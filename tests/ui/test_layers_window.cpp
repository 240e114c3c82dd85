// The Layers window: it lists what the document holds, choosing a layer makes it the
// one painted, its context menu runs the layer commands with their questions, and the
// render-layer-on-object box shows the chosen layer on the model.

#include "session/session.h"
#include "paint/layer_commands.h"
#include "tests/support/chunk_writer.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/temp_dir.h"
#include "ui/daubwerk_view.h"
#include "ui/layers_dock.h"
#include "ui/main_frame.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QtTest>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// A quad of two triangles: "Painted" gets a 16x16 colour layer generated from its
// red diffuse colour, "Plain" is left without maps (its diffuse colour only).
fs::path writeTwoMaterialModel(const fs::path& dir)
{
    daub::test::FixtureMaterial painted;
    painted.name = "Painted";
    painted.diffuse = {0.8f, 0.2f, 0.2f};
    daub::test::FixtureMaterial plain;
    plain.name = "Plain";
    plain.diffuse = {0.2f, 0.2f, 0.8f};
    daub::test::FixtureMesh mesh;
    mesh.name = "Quad";
    mesh.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    mesh.faces = {{0, 1, 2}, {0, 2, 3}};
    mesh.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh.groups = {{"Painted", {0}}, {"Plain", {1}}};
    const auto bytes = daub::test::build3ds({mesh}, {painted, plain});
    const fs::path path = dir / "two.3ds";
    daub::test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

struct Opened {
    daub::test::ScriptedUi ui;
    daub::Session session{ui};
    daub::ui::CMainFrame frame{session};
    daub::ui::LayersDock* dock = nullptr;

    bool open(const fs::path& model)
    {
        ui.bitmapTextureAnswers.push_back(daub::BitmapTextureChoice{true, 16, 16});
        ui.bitmapTextureAnswers.push_back(daub::BitmapTextureChoice{false, 16, 16});
        frame.show();
        if (!QTest::qWaitForWindowExposed(&frame) || !frame.openFile(QString::fromStdString(model.string())))
            return false;
        dock = frame.layersDock();
        if (!dock->isVisible())
            frame.actions(daub::ui::CommandId::WindowLayers).front()->trigger();
        return dock && dock->isVisible();
    }
    daub::Material& painted() { return session.scene.materials[1]; }
    QAction* menuItem(int row) { return dock->contextMenu()->actions().at(row); }
};

} // namespace

class LayersWindowTest : public QObject {
    Q_OBJECT
    daub::test::IsolatedHome isolated;
    daub::test::TempDir models;

private slots:
    void init() { isolated.use(); }

    void listsFollowTheDocumentAndChoosingALayerMakesItCurrent()
    {
        Opened o;
        // Before any document the window lists nothing.
        QCOMPARE(o.frame.layersDock()->materialList()->count(), 0);
        QVERIFY(o.open(writeTwoMaterialModel(models.path())));
        QVERIFY(o.frame.actions(daub::ui::CommandId::WindowLayers).front()->isChecked());

        QCOMPARE(texts(o.dock->materialList()), QStringList({"Painted", "Plain"}));
        QCOMPARE(texts(o.dock->typeList()),
                 QStringList({"Colour", "Self Illum", "Bump", "Shininess", "Opacity"}));
        QCOMPARE(texts(o.dock->layerList()), QStringList({"Renderer Layer (View Only)", "Colour Base Layer"}));
        QCOMPARE(o.dock->layerList()->currentRow(), 1);
        QCOMPARE(o.dock->titleLabel()->text(),
                 QStringLiteral("Material: Painted  -  Layer: Colour Base Layer  -  Type: Colour"));

        // Layer 0 is listed and may be chosen, but then nothing is painted in Colour.
        o.dock->layerList()->setCurrentRow(0);
        QCOMPARE(o.painted().currentLayer[daub::index(daub::MapType::Colour)], 0);
        QCOMPARE(o.dock->titleLabel()->text(),
                 QStringLiteral("Material: Painted  -  Layer: Renderer Layer (view only)  -  Type: Colour"));
        o.dock->layerList()->setCurrentRow(1);
        QCOMPARE(o.painted().currentLayer[daub::index(daub::MapType::Colour)], 1);

        // A map type without a base layer lists its renderer layer alone.
        o.dock->typeList()->setCurrentRow(1);
        QCOMPARE(texts(o.dock->layerList()), QStringList({"Renderer Layer (View Only)"}));
        QVERIFY(o.dock->titleLabel()->text().endsWith(QStringLiteral("Type: Illum")));

        // The material without maps has no layers to list.
        o.dock->materialList()->setCurrentRow(1);
        QCOMPARE(o.dock->typeList()->count(), 0);
        QCOMPARE(o.dock->layerList()->count(), 0);
        QCOMPARE(o.dock->titleLabel()->text(), QStringLiteral("Material has no texture.  No layers defined"));

        // Another document replaces the lists.
        QVERIFY(o.open(writeTwoMaterialModel(models.path())));
        QCOMPARE(o.dock->materialList()->count(), 2);
    }

    void contextMenuRunsTheLayerCommandsWithTheirQuestions()
    {
        Opened o;
        QVERIFY(o.open(writeTwoMaterialModel(models.path())));
        QStringList items;
        for (QAction* action : o.dock->contextMenu()->actions())
            items << action->text();
        QCOMPARE(items, QStringList({"Collapse &All", "&New Layer", "&Delete Layer", "&Promote Layer", "D&emote Layer"}));

        // New: named in the "New Layer Name" dialog, listed on top, current, and drawn.
        const int framesBefore = o.frame.view()->framesRendered();
        o.ui.texts.push_back(std::string("Glaze"));
        o.menuItem(1)->trigger();
        QCOMPARE(o.ui.textPrompts.back(), std::string("New Layer Name|Name:"));
        QCOMPARE(texts(o.dock->layerList()),
                 QStringList({"Renderer Layer (View Only)", "Colour Base Layer", "Glaze"}));
        QCOMPARE(o.dock->layerList()->currentRow(), 2);
        QCOMPARE(o.painted().currentLayer[daub::index(daub::MapType::Colour)], 2);
        QVERIFY(o.frame.view()->framesRendered() > framesBefore);

        // Cancelling the name adds nothing.
        o.ui.texts.push_back(std::nullopt);
        o.menuItem(1)->trigger();
        QCOMPARE(o.dock->layerList()->count(), 3);

        // Promote refuses the base layer; Demote refuses the top.
        o.menuItem(4)->trigger();
        QCOMPARE(o.ui.messageTexts().back(), std::string(daub::kDemoteRefusalText));
        o.dock->layerList()->setCurrentRow(1);
        o.menuItem(3)->trigger();
        QCOMPARE(o.ui.messageTexts().back(), std::string(daub::kPromoteRefusalText));
        o.menuItem(4)->trigger(); // the base goes above "Glaze"
        QCOMPARE(texts(o.dock->layerList()),
                 QStringList({"Renderer Layer (View Only)", "Glaze", "Colour Base Layer"}));
        QCOMPARE(o.dock->layerList()->currentRow(), 2);

        // Delete asks first; No keeps the layer, Yes removes it.
        o.ui.answers.push_back(daub::MessageAnswer::No);
        o.menuItem(2)->trigger();
        QCOMPARE(o.ui.messageTexts().back(), std::string("Do you really want to delete this layer? <No Undo>"));
        QCOMPARE(o.dock->layerList()->count(), 3);
        o.ui.answers.push_back(daub::MessageAnswer::Yes);
        o.menuItem(2)->trigger();
        QCOMPARE(texts(o.dock->layerList()), QStringList({"Renderer Layer (View Only)", "Glaze"}));
        QCOMPARE(o.dock->layerList()->currentRow(), 1);

        // The renderer layer cannot go.
        o.dock->layerList()->setCurrentRow(0);
        o.ui.answers.push_back(daub::MessageAnswer::Yes);
        o.menuItem(2)->trigger();
        QCOMPARE(o.ui.messageTexts().back(), std::string("Can't delete Renderer layer"));
        QCOMPARE(o.dock->layerList()->count(), 2);

        // Collapse All asks its own question.
        o.menuItem(0)->trigger();
        QCOMPARE(o.ui.messageTexts().back(), std::string("Do you really want to collapse all the layers? <No Undo>"));
    }

    void renderLayerOnObjectShowsTheChosenLayer()
    {
        Opened o;
        QVERIFY(o.open(writeTwoMaterialModel(models.path())));
        const daub::CDIB& renderer = *o.painted().stack(daub::MapType::Colour).images[0];
        QVERIFY(renderer.row(0)[2] > 150); // red diffuse colour, stored blue, green, red

        // A new layer starts transparent: shown on its own it is black everywhere.
        o.ui.texts.push_back(std::string("Glaze"));
        o.menuItem(1)->trigger();
        const QByteArray composite(reinterpret_cast<const char*>(renderer.bits()),
                                   static_cast<qsizetype>(renderer.byteSize()));
        const int framesBefore = o.frame.view()->framesRendered();
        o.dock->renderLayerOnObjectBox()->setChecked(true);
        QCOMPARE(o.painted().renderLayerOnObject, std::uint8_t{1});
        QCOMPARE(renderer.row(0)[2], std::uint8_t{0});
        QVERIFY(o.frame.view()->framesRendered() > framesBefore);

        // Choosing the base layer shows it instead: opaque, so its own colour.
        o.dock->layerList()->setCurrentRow(1);
        QVERIFY(renderer.row(0)[2] > 150);

        // Off again: the plain composite, byte for byte.
        o.dock->renderLayerOnObjectBox()->setChecked(false);
        QCOMPARE(o.painted().renderLayerOnObject, std::uint8_t{0});
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(renderer.bits()), static_cast<qsizetype>(renderer.byteSize())),
                 composite);
    }
};

QTEST_MAIN(LayersWindowTest)
#include "test_layers_window.moc"

/*
 * Builds the Layers dock from three single-selection lists (materials, map types, layers), a title
 * label, the render-on-object check box and a context menu, and keeps them in step with the scene
 * through the layers_page functions. Choosing a material refills the map types and the layers,
 * choosing a type refills the layers, and choosing a layer only makes it current and updates the
 * title. Each refill sets m_filling, so the currentRowChanged and toggled signals that clear(),
 * setCurrentRow() and setChecked() raise are not taken as the user's choices. m_material counts
 * from 1, while list rows count from 0.
 */
#include "ui/layers_dock.h"

#include "session/session.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace daub::ui {

namespace {

// Converts by explicit length, so the view needs no terminating zero.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Each list gets an object name, so it can be found by name.
QListWidget* list(const QString& name, QWidget* parent)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

} // namespace

LayersDock::LayersDock(Session& session, ViewDisplay& display, QWidget* parent)
    : QDockWidget(QStringLiteral("Layers"), parent), m_session(session), m_display(display)
{
    setObjectName(QStringLiteral("layersDock"));
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    m_materials = list(QStringLiteral("layerMaterials"), page);
    m_types = list(QStringLiteral("layerTypes"), page);
    m_layers = list(QStringLiteral("layerList"), page);
    // The map types never scroll; the layers get the most room.
    for (const std::string_view name : kLayerTypeListNames)
        m_types->addItem(qs(name));
    // The list was filled just above so that sizeHintForRow(0) has a row to measure. The height is
    // that row times kMapTypeCount plus the frame at the top and bottom. For rows of 18 pixels, 6
    // types and a 1-pixel frame, that gives 18 * 6 + 2 = 110.
    m_types->setFixedHeight(m_types->sizeHintForRow(0) * kMapTypeCount + 2 * m_types->frameWidth());
    layout->addWidget(new QLabel(QStringLiteral("Materials"), page));
    // Stretch factors 1 here and 2 for the layers split the spare height one to two.
    layout->addWidget(m_materials, 1);
    layout->addWidget(new QLabel(QStringLiteral("Map Types"), page));
    layout->addWidget(m_types);
    layout->addWidget(new QLabel(QStringLiteral("Layers"), page));
    layout->addWidget(m_layers, 2);
    m_title = new QLabel(page);
    m_title->setObjectName(QStringLiteral("layerTitle"));
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    m_onObject = new QCheckBox(qs(kRenderLayerOnObjectLabel), page);
    m_onObject->setObjectName(QStringLiteral("renderLayerOnObject"));
    layout->addWidget(m_onObject);
    setWidget(page);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("layerMenu"));
    // Each item captures its own command by value, and all of them end in runCommand.
    for (const LayerMenuItem& item : kLayerContextMenu) {
        QAction* action = m_menu->addAction(qs(item.text));
        const LayerMenuCommand command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    }
    m_layers->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request position is in viewport coordinates, so it is mapped from the viewport to global
    // coordinates for popup().
    connect(m_layers, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_menu->popup(m_layers->viewport()->mapToGlobal(at));
    });

    // A row of -1 arrives when the list is cleared. Row 0 is material number 1.
    connect(m_materials, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling || row < 0)
            return;
        m_material = row + 1;
        fillTypes();
        fillLayers();
    });
    connect(m_types, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling || row < 0)
            return;
        m_typeRow = row;
        fillLayers();
    });
    connect(m_layers, &QListWidget::currentRowChanged, this, [this](int row) {
        Material* m = chosenMaterial();
        if (m_filling || row < 0 || !m)
            return;
        // Only the title follows: the list must not be rebuilt inside its own signal.
        if (chooseLayer(*m, m_display, chosenType(), row))
            showTitle();
    });
    // setChecked in fillLayers also raises toggled; m_filling keeps that from being written back
    // to the material.
    connect(m_onObject, &QCheckBox::toggled, this, [this](bool on) {
        if (Material* m = chosenMaterial(); m && !m_filling)
            setRenderLayerOnObject(*m, m_display, on);
    });
    refresh();
}

// Looks the material up by its 1-based number; the result may be null, and every caller checks it.
Material* LayersDock::chosenMaterial() const { return layerMaterial(m_session.scene, m_material); }

MapType LayersDock::chosenType() const
{
    // The clamp keeps the index inside kNewLayerTypeOrder, so a row of -1 reads entry 0.
    return kNewLayerTypeOrder[static_cast<std::size_t>(std::clamp(m_typeRow, 0, kMapTypeCount - 1))];
}

// A number that no longer exists falls back to 1. For example, 5 with three materials becomes 1.
// With no materials, no row is selected.
void LayersDock::refresh()
{
    m_filling = true;
    m_materials->clear();
    const std::vector<std::string> names = layerMaterialNames(m_session.scene);
    for (const std::string& name : names)
        m_materials->addItem(QString::fromStdString(name));
    if (m_material < 1 || m_material > static_cast<int>(names.size()))
        m_material = 1;
    if (!names.empty())
        m_materials->setCurrentRow(m_material - 1);
    m_filling = false;
    fillTypes();
    fillLayers();
}

// Without a material, or for an untextured one, the type list stays empty. m_typeRow is kept, so
// the same type is chosen again when a textured material is picked.
void LayersDock::fillTypes()
{
    m_filling = true;
    m_types->clear();
    const Material* m = chosenMaterial();
    if (m && m->textured) {
        for (const std::string_view name : kLayerTypeListNames)
            m_types->addItem(qs(name));
        m_types->setCurrentRow(std::clamp(m_typeRow, 0, kMapTypeCount - 1));
    }
    m_filling = false;
}

// A current row of -1 leaves nothing selected. The check box is usable only on a textured
// material, and every menu command is disabled while the stack has no rows.
void LayersDock::fillLayers()
{
    m_filling = true;
    m_layers->clear();
    Material* m = chosenMaterial();
    const MapType type = chosenType();
    const std::vector<std::string> rows = m ? layerRowNames(*m, type) : std::vector<std::string>{};
    for (const std::string& row : rows)
        m_layers->addItem(QString::fromStdString(row));
    const int current = m ? currentLayerRow(*m, type) : -1;
    if (current >= 0)
        m_layers->setCurrentRow(current);
    showTitle();
    m_onObject->setEnabled(m && m->textured);
    m_onObject->setChecked(m && m->renderLayerOnObject);
    for (QAction* action : m_menu->actions())
        action->setEnabled(!rows.empty());
    m_filling = false;
}

void LayersDock::showTitle()
{
    const Material* m = chosenMaterial();
    if (!m) {
        m_title->clear();
        return;
    }
    const MapType type = chosenType();
    // The title is built from the stack's current layer row, read fresh from the material.
    m_title->setText(QString::fromStdString(layerViewTitle(*m, type, currentLayerRow(*m, type))));
}

void LayersDock::runCommand(LayerMenuCommand command)
{
    // Only the layers list is rebuilt, because a command changes the stack and not the materials
    // or types. commandRun lets the frame update its title.
    runLayerMenuCommand(m_session, m_display, m_material, chosenType(), command);
    fillLayers();
    emit commandRun();
}

} // namespace daub::ui

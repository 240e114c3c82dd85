#pragma once
// The Layers window as a dock: the scene's materials, the map types of the chosen
// material, and the layers of the chosen stack with the current layer selected.
// Choosing a layer makes it current and shows the layer view's title; the "Render
// Layer On Object" box shows the chosen layer on the model; the layers list's
// context menu runs New, Delete, Promote, Demote and Collapse All. A thin face over
// paint/layers_page.h; refresh() reloads it after the document changed.

#include "model/map_types.h"
#include "interaction/layers_page.h"

#include <QDockWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class QMenu;

namespace daub {
class Session;
class ViewDisplay;
}

namespace daub::ui {

class LayersDock : public QDockWidget {
    Q_OBJECT
public:
    LayersDock(Session& session, ViewDisplay& display, QWidget* parent = nullptr);

    // Reloads the lists from the scene, keeping the chosen material and map type
    // while they still exist (the first material otherwise).
    void refresh();

    // Runs a context-menu command on the chosen stack, as its menu item does.
    void runCommand(LayerMenuCommand command);

    QListWidget* materialList() const { return m_materials; }
    QListWidget* typeList() const { return m_types; }
    QListWidget* layerList() const { return m_layers; }
    QLabel* titleLabel() const { return m_title; }
    QCheckBox* renderLayerOnObjectBox() const { return m_onObject; }
    // The layers list's context menu (shown on a right click).
    QMenu* contextMenu() const { return m_menu; }

signals:
    // A context-menu command ran (it may have changed the document).
    void commandRun();

private:
    Material* chosenMaterial() const;
    MapType chosenType() const;
    void fillTypes();
    void fillLayers();
    void showTitle();

    Session& m_session;
    ViewDisplay& m_display;
    QListWidget* m_materials;
    QListWidget* m_types;
    QListWidget* m_layers;
    QLabel* m_title;
    QCheckBox* m_onObject;
    QMenu* m_menu;
    int m_material = 1; // material number in the scene (1..count)
    int m_typeRow = 0;  // row of kNewLayerTypeOrder
    bool m_filling = false;
};

} // namespace daub::ui

#pragma once
// The control panel's pages as dock windows: "View Bookmarks" (the standard views
// and named bookmarks: add, select, delete), "Objects" (hide an object, or exclude
// it from picking) and "Lights" (ambient, spotlight and backdrop sliders). Each
// page is a thin face over its interaction counterpart; refresh() reloads it after a
// scene change.

#include "interaction/lighting_controls.h"

#include <QDockWidget>

class QCheckBox;
class QListWidget;
class QSlider;
class QTableWidget;

namespace daub {
class Session;
class ViewDisplay;
}

namespace daub::ui {

class BookmarksDock : public QDockWidget {
    Q_OBJECT
public:
    BookmarksDock(Session& session, ViewDisplay& display, QWidget* parent = nullptr);
    void refresh();

private:
    Session& m_session;
    ViewDisplay& m_display;
    QListWidget* m_list;
};

class ObjectsDock : public QDockWidget {
    Q_OBJECT
public:
    // Columns of the table: the object's name, "Hidden" and "No Pick" check boxes.
    static constexpr int kHiddenColumn = 1;
    static constexpr int kExcludedColumn = 2;

    ObjectsDock(Session& session, ViewDisplay& display, QWidget* parent = nullptr);
    void refresh();

private:
    Session& m_session;
    ViewDisplay& m_display;
    QTableWidget* m_table;
    bool m_filling = false; // itemChanged fires while the table is refilled
};

class LightsDock : public QDockWidget {
    Q_OBJECT
public:
    LightsDock(Session& session, ViewDisplay& display, QWidget* parent = nullptr);
    void refresh();

private:
    void showPage();

    LightingPage m_page;
    QSlider* m_ambient;
    QSlider* m_spot;
    QSlider* m_backdrop;
    QCheckBox* m_autoUpdate;
    bool m_filling = false;
};

} // namespace daub::ui

/*
 * Builds three dock windows, each showing one part of the scene and forwarding widget signals to
 * free functions or to a LightingPage that holds the rules. Every dock keeps the session and
 * display it was built with, and each refresh rebuilds the widgets from scene data rather than
 * patching them. The objects and lights docks raise m_filling while they write widget values
 * themselves. The signals those writes trigger are then ignored instead of being sent back as user
 * edits.
 */
#include "ui/control_docks.h"

#include "session/session.h"
#include "interaction/bookmarks.h"
#include "interaction/objects_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

namespace daub::ui {

namespace {

// Creates a push button parented to the page and gives it an object name, so a dock's widgets can
// be found by name.
QPushButton* button(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// A horizontal slider running from 0 to maximum inclusive, named the same way as button().
QSlider* slider(const QString& name, int maximum, QWidget* parent)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(0, maximum);
    return s;
}

} // namespace

BookmarksDock::BookmarksDock(Session& session, ViewDisplay& display, QWidget* parent)
    : QDockWidget(QStringLiteral("View Bookmarks"), parent), m_session(session), m_display(display)
{
    setObjectName(QStringLiteral("bookmarksDock"));
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    m_list = new QListWidget(page);
    m_list->setObjectName(QStringLiteral("bookmarkList"));
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    QPushButton* add = button(QStringLiteral("&Add"), QStringLiteral("addBookmark"), page);
    QPushButton* remove = button(QStringLiteral("&Delete"), QStringLiteral("deleteBookmark"), page);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    layout->addLayout(buttons);
    setWidget(page);

    // The clicked row indexes bookmarks in the order refresh() added bookmarkNames, so list rows
    // and bookmark indices stay in step as long as refresh runs after every change.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        selectBookmark(m_session, m_display, m_list->row(item));
    });
    // The list is rebuilt only when addBookmark reports that it made a bookmark.
    connect(add, &QPushButton::clicked, this, [this] {
        if (addBookmark(m_session))
            refresh();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = m_list->currentRow();
        // A row counts as chosen only if it is current and its item is still selected. Otherwise
        // nullopt is passed, and deleteBookmark decides what happens without a selection.
        const std::optional<int> selected = row >= 0 && m_list->currentItem() && m_list->currentItem()->isSelected()
                                                ? std::optional<int>(row)
                                                : std::nullopt;
        if (deleteBookmark(m_session, selected))
            refresh();
    });
    refresh();
}

void BookmarksDock::refresh()
{
    m_list->clear();
    for (const std::string& name : bookmarkNames(m_session.scene))
        m_list->addItem(QString::fromStdString(name));
}

ObjectsDock::ObjectsDock(Session& session, ViewDisplay& display, QWidget* parent)
    : QDockWidget(QStringLiteral("Objects"), parent), m_session(session), m_display(display)
{
    setObjectName(QStringLiteral("objectsDock"));
    // Starts with no rows and three columns; refresh() sets the row count from the scene.
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("objectTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Object"), QStringLiteral("Hidden"), QStringLiteral("No Pick")});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Names cannot be edited in place. The check boxes still toggle, because that uses the
    // user-checkable flag rather than edit triggers.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWidget(m_table);
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling)
            return;
        // Re-reads the scene's rows and compares the box with the current flag, so only a real
        // difference calls a toggle function. A repeated signal for a box that already matches the
        // scene flips nothing. A change in the name column matches neither branch.
        const std::vector<ObjectRow> rows = objectRows(m_session.scene);
        const int row = item->row();
        if (row < 0 || static_cast<std::size_t>(row) >= rows.size())
            return;
        const bool checked = item->checkState() == Qt::Checked;
        const ObjectRow& now = rows[static_cast<std::size_t>(row)];
        if (item->column() == kHiddenColumn && checked != now.hidden)
            toggleObjectHidden(m_session.scene, m_display, row);
        else if (item->column() == kExcludedColumn && checked != now.excludedFromPicking)
            toggleObjectExcluded(m_session.scene, row);
    });
    refresh();
}

void ObjectsDock::refresh()
{
    // Set before any setItem call, because placing each new item makes the table emit itemChanged.
    m_filling = true;
    const std::vector<ObjectRow> rows = objectRows(m_session.scene);
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const ObjectRow& row = rows[static_cast<std::size_t>(r)];
        auto* name = new QTableWidgetItem(QString::fromStdString(row.name));
        // Enabled only, so the name cell can be neither selected nor checked.
        name->setFlags(Qt::ItemIsEnabled);
        m_table->setItem(r, 0, name);
        // Fills the Hidden and No Pick cells the same way, from the row's two flags.
        for (const auto& [column, on] : {std::pair{kHiddenColumn, row.hidden}, std::pair{kExcludedColumn, row.excludedFromPicking}}) {
            auto* box = new QTableWidgetItem;
            box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            m_table->setItem(r, column, box);
        }
    }
    m_filling = false;
}

LightsDock::LightsDock(Session& session, ViewDisplay& display, QWidget* parent)
    : QDockWidget(QStringLiteral("Lights"), parent), m_page(session, display)
{
    setObjectName(QStringLiteral("lightsDock"));
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    // Ambient and spot share one range; the backdrop slider has its own maximum.
    m_ambient = slider(QStringLiteral("ambient"), kStrengthSliderMax, page);
    m_spot = slider(QStringLiteral("spot"), kStrengthSliderMax, page);
    m_backdrop = slider(QStringLiteral("backdrop"), kBackdropSliderMax, page);
    form->addRow(QStringLiteral("Ambient Strength"), m_ambient);
    form->addRow(QStringLiteral("Spotlight Strength"), m_spot);
    form->addRow(QStringLiteral("Backdrop Colour"), m_backdrop);
    layout->addLayout(form);
    m_autoUpdate = new QCheckBox(QStringLiteral("Auto-&Update"), page);
    m_autoUpdate->setObjectName(QStringLiteral("autoUpdate"));
    layout->addWidget(m_autoUpdate);
    auto* buttons = new QHBoxLayout;
    QPushButton* ambientFull = button(QStringLiteral("Am&bient To Full"), QStringLiteral("ambientFull"), page);
    QPushButton* spotFull = button(QStringLiteral("&Spot To Full"), QStringLiteral("spotFull"), page);
    QPushButton* mix = button(QStringLiteral("Ambient/Spot &Mix"), QStringLiteral("mix"), page);
    QPushButton* apply = button(QStringLiteral("&Apply"), QStringLiteral("apply"), page);
    for (QPushButton* b : {ambientFull, spotFull, mix, apply})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    layout->addStretch();
    setWidget(page);

    // The page keeps the sum rule: a slider move may move the other one, so the
    // sliders are reloaded from the page after every change.
    connect(m_ambient, &QSlider::valueChanged, this, [this](int v) {
        if (!m_filling) { m_page.setAmbient(v); showPage(); }
    });
    connect(m_spot, &QSlider::valueChanged, this, [this](int v) {
        if (!m_filling) { m_page.setSpot(v); showPage(); }
    });
    connect(m_backdrop, &QSlider::valueChanged, this, [this](int v) {
        if (!m_filling) { m_page.setBackdrop(v); showPage(); }
    });
    connect(m_autoUpdate, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling) m_page.setAutoUpdate(on);
    });
    connect(ambientFull, &QPushButton::clicked, this, [this] { m_page.fullAmbient(); showPage(); });
    connect(spotFull, &QPushButton::clicked, this, [this] { m_page.fullSpot(); showPage(); });
    connect(mix, &QPushButton::clicked, this, [this] { m_page.mix(); showPage(); });
    connect(apply, &QPushButton::clicked, this, [this] { m_page.apply(); });

    // The menu is built once and parented to the dock. Each action captures its command by value,
    // so the loop variable is not referred to after the loop.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("lightingMenu"));
    for (const LightingMenuItem& item : kLightingContextMenu) {
        QAction* action = menu->addAction(QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size())));
        const LightingMenuCommand command = item.command;
        connect(action, &QAction::triggered, this, [this, command] {
            m_page.run(command);
            showPage();
        });
    }
    page->setContextMenuPolicy(Qt::CustomContextMenu);
    // Requests arrive in page coordinates, so they are mapped to global ones before the popup
    // opens.
    connect(page, &QWidget::customContextMenuRequested, this,
            [page, menu](const QPoint& at) { menu->popup(page->mapToGlobal(at)); });
    showPage();
}

void LightsDock::refresh()
{
    // reload() pulls the values from the scene, and then showPage copies them into the widgets.
    m_page.reload();
    showPage();
}

void LightsDock::showPage()
{
    // setValue emits valueChanged, which the slider lambdas would turn back into page setters;
    // with m_filling set, they return at once. For example, after setAmbient(80) the page may
    // lower spot, and writing that lower spot back must not call setSpot again.
    m_filling = true;
    m_ambient->setValue(m_page.ambient());
    m_spot->setValue(m_page.spot());
    m_backdrop->setValue(m_page.backdrop());
    m_autoUpdate->setChecked(m_page.autoUpdate());
    m_filling = false;
}

} // namespace daub::ui

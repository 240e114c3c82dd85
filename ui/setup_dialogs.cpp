/*
 * Builds the two set-up dialogs for an imported material from a request and returns the user's
 * answer through choice(). Both dialogs show the material's name when there is one, two side spin
 * boxes seeded from the request, and OK/Cancel buttons wired to accept and reject. The Bitmap
 * Texture dialog chooses between generating a bitmap and using the diffuse colour. The Texturemap
 * Size dialog lists the maps in use, copies a picked map's size into the spin boxes, and offers
 * one fit combo per map type.
 */
#include "ui/setup_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstdlib>

namespace daub::ui {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QSpinBox* sideBox(const QString& name, int value, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(1, kMaxTextureSide);
    // A side is shown by its magnitude and zero becomes 1: a request width of -256 shows 256 and 0
    // shows 1. setRange then clamps anything above kMaxTextureSide.
    box->setValue(std::abs(value) > 0 ? std::abs(value) : 1);
    return box;
}

QDialogButtonBox* okCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// choice() casts a fit combo's index straight to FitMode, so these names must stay in FitMode's
// order: index 0 Scale, 1 Tile, 2 Decal.
constexpr std::array<const char*, 3> kFitNames{"Scale", "Tile", "Decal"};

// The material the dialog is about, when it has a name.
void addMaterialName(QVBoxLayout* layout, const std::string& materialName, QWidget* parent)
{
    // An empty name adds no label, so no "materialName" widget exists then.
    if (materialName.empty())
        return;
    auto* name = new QLabel(qs(materialName), parent);
    name->setObjectName(QStringLiteral("materialName"));
    layout->addWidget(name);
}

} // namespace

BitmapTextureDialog::BitmapTextureDialog(const BitmapTextureRequest& request, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Bitmap Texture"));
    auto* layout = new QVBoxLayout(this);
    addMaterialName(layout, request.materialName, this);
    layout->addWidget(new QLabel(QStringLiteral("This material has no bitmap associated with it."), this));
    m_generate = new QRadioButton(QStringLiteral("Generate a bitmap from diffuse colour"), this);
    m_generate->setObjectName(QStringLiteral("generate"));
    m_useDiffuse = new QRadioButton(QStringLiteral("Use the diffuse colour for rendering"), this);
    m_useDiffuse->setObjectName(QStringLiteral("useDiffuse"));
    // Generate starts checked, so the spin boxes start enabled; choosing useDiffuse unchecks it
    // and disables them through the connections below.
    m_generate->setChecked(true);
    layout->addWidget(m_generate);
    layout->addWidget(m_useDiffuse);
    auto* size = new QFormLayout;
    m_x = sideBox(QStringLiteral("x"), request.width, this);
    m_y = sideBox(QStringLiteral("y"), request.height, this);
    size->addRow(QStringLiteral("X:"), m_x);
    size->addRow(QStringLiteral("Y:"), m_y);
    layout->addLayout(size);
    // The size only matters for a generated bitmap.
    connect(m_generate, &QRadioButton::toggled, m_x, &QWidget::setEnabled);
    connect(m_generate, &QRadioButton::toggled, m_y, &QWidget::setEnabled);
    layout->addWidget(okCancel(this));
}

BitmapTextureChoice BitmapTextureDialog::choice() const
{
    // Both sizes are returned even when useDiffuse is chosen; the first member tells which option
    // was picked.
    return {m_generate->isChecked(), m_x->value(), m_y->value()};
}

TexturemapSizeDialog::TexturemapSizeDialog(const TexturemapSizeRequest& request, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Texturemap Size"));
    auto* layout = new QVBoxLayout(this);
    addMaterialName(layout, request.materialName, this);
    layout->addWidget(new QLabel(QStringLiteral("Choose bitmap for default size,  or enter x and y size below"), this));

    m_maps = new QListWidget(this);
    m_maps->setObjectName(QStringLiteral("maps"));
    // Only map types in use get a row, so a list row does not match a map-type index; each row
    // instead carries its own size in UserRole and UserRole + 1.
    for (int t = 0; t < kMapTypeCount; ++t) {
        const auto& map = request.maps[static_cast<std::size_t>(t)];
        if (!map.inUse)
            continue;
        // Only the file's name is shown, without its folder.
        const QString file = QFileInfo(qs(map.fileName)).fileName();
        // The two-argument arg fills %1 with the type name and %2 with the file name; the next two
        // calls fill %3 and %4 with the size, giving text such as "...: a.bmp  (256 x 128)".
        auto* item = new QListWidgetItem(QStringLiteral("%1: %2  (%3 x %4)")
                                             .arg(qs(kMapTypes[static_cast<std::size_t>(t)].uiName), file)
                                             .arg(map.width)
                                             .arg(map.height),
                                         m_maps);
        item->setData(Qt::UserRole, map.width);
        item->setData(Qt::UserRole + 1, map.height);
    }
    layout->addWidget(m_maps);

    auto* size = new QFormLayout;
    m_x = sideBox(QStringLiteral("x"), request.width, this);
    m_y = sideBox(QStringLiteral("y"), request.height, this);
    size->addRow(QStringLiteral("X:"), m_x);
    size->addRow(QStringLiteral("Y:"), m_y);
    layout->addLayout(size);
    // Selection, not the current item: focusing the list makes its first row
    // current without the user choosing it, which must not change the size.
    connect(m_maps, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_maps->selectedItems();
        if (selected.isEmpty())
            return;
        const QListWidgetItem* item = selected.front();
        // Picking a row overwrites any size the user typed, and a map larger than kMaxTextureSide
        // is clamped by the spin box.
        m_x->setValue(item->data(Qt::UserRole).toInt());
        m_y->setValue(item->data(Qt::UserRole + 1).toInt());
    });

    auto* fitBox = new QGroupBox(this);
    auto* fits = new QFormLayout(fitBox);
    // Every map type gets a combo, in use or not, so each entry of m_fit is set before choice()
    // reads it.
    for (int t = 0; t < kMapTypeCount; ++t) {
        auto* combo = new QComboBox(fitBox);
        combo->setObjectName(QStringLiteral("fit%1").arg(t));
        for (const char* name : kFitNames)
            combo->addItem(QString::fromLatin1(name));
        // A map type without a map has nothing to fit.
        combo->setEnabled(request.maps[static_cast<std::size_t>(t)].inUse);
        fits->addRow(qs(kMapTypes[static_cast<std::size_t>(t)].uiName), combo);
        m_fit[static_cast<std::size_t>(t)] = combo;
    }
    layout->addWidget(fitBox);
    layout->addWidget(okCancel(this));
}

TexturemapSizeChoice TexturemapSizeDialog::choice() const
{
    TexturemapSizeChoice result;
    result.width = m_x->value();
    result.height = m_y->value();
    // A disabled combo still reports its index, 0 unless changed, so a type without a map comes
    // back as Scale.
    for (std::size_t t = 0; t < m_fit.size(); ++t)
        result.fit[t] = static_cast<FitMode>(m_fit[t]->currentIndex());
    return result;
}

} // namespace daub::ui

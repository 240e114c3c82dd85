#include "ui/paint_controls_dock.h"

#include "app/record_editing.h"
#include "session/session.h"
#include "ui/record_previews.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace daub::ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

constexpr std::uint32_t kStrengthMask = 0xFF000000u;
// The brush list's heads: big enough to tell a speckle from a soft round.
constexpr int kHeadIconSide = 48;

} // namespace

QColor colourOfWord(std::uint32_t word)
{
    return QColor(static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0xFF), static_cast<int>((word >> 16) & 0xFF));
}

std::uint32_t wordOfColour(const QColor& colour, std::uint32_t keepTopByteOf)
{
    return (keepTopByteOf & kStrengthMask) | static_cast<std::uint32_t>(colour.red()) |
           static_cast<std::uint32_t>(colour.green()) << 8 | static_cast<std::uint32_t>(colour.blue()) << 16;
}

PaintControlsDock::PaintControlsDock(Session& session, QWidget* parent)
    : QDockWidget(QStringLiteral("Brushes and Paints"), parent), m_session(session)
{
    setObjectName(QStringLiteral("PaintControlsDock"));
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    m_brushes = new QListWidget(page);
    m_paints = new QListWidget(page);
    m_scale = new QSlider(Qt::Horizontal, page);
    m_scale->setRange(kMinBrushScale, kMaxBrushScale);
    m_scale->setPageStep(1);
    m_scale->setTickPosition(QSlider::TicksBelow);
    m_strength = new QSlider(Qt::Horizontal, page);
    m_strength->setRange(0, 255);
    m_foreground = new QToolButton(page);
    m_background = new QToolButton(page);
    m_foreground->setToolTip(QStringLiteral("Foreground colour"));
    m_background->setToolTip(QStringLiteral("Background colour"));

    layout->addWidget(new QLabel(QStringLiteral("Brushes"), page));
    layout->addWidget(m_brushes);
    layout->addWidget(new QLabel(QStringLiteral("Paints"), page));
    layout->addWidget(m_paints);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Brush scale"), m_scale);
    form->addRow(QStringLiteral("Strength"), m_strength);
    auto* swatches = new QHBoxLayout;
    swatches->addWidget(m_foreground);
    swatches->addWidget(m_background);
    swatches->addStretch();
    form->addRow(QStringLiteral("Colours"), swatches);
    layout->addLayout(form);
    setWidget(page);

    m_brushes->setIconSize(QSize(kHeadIconSide, kHeadIconSide));
    connect(m_brushes, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling || row < 0 || row >= static_cast<int>(m_session.brushes.brushes.size()))
            return;
        m_session.brushes.current = row;
        currentRecordsChanged(m_session);
        emit brushChosen();
    });
    connect(m_paints, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling || row < 0 || row >= static_cast<int>(m_session.paints.paints.size()))
            return;
        m_session.paints.current = row;
        currentRecordsChanged(m_session);
        emit paintChosen();
    });
    m_listMenu = new QMenu(this);
    m_listMenu->addAction(QStringLiteral("Edit &Brush"), this, &PaintControlsDock::editBrushRequested);
    m_listMenu->addAction(QStringLiteral("Edit &Paint"), this, &PaintControlsDock::editPaintRequested);
    for (QListWidget* list : {m_brushes, m_paints}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) { m_listMenu->popup(list->viewport()->mapToGlobal(at)); });
    }
    auto* deleteBrushKey = new QShortcut(QKeySequence::Delete, m_brushes, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteBrushKey, &QShortcut::activated, this, [this] { deleteBrush(m_brushes->currentRow()); });
    auto* deletePaintKey = new QShortcut(QKeySequence::Delete, m_paints, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deletePaintKey, &QShortcut::activated, this, [this] { deletePaint(m_paints->currentRow()); });
    connect(m_scale, &QSlider::valueChanged, this, [this](int scale) {
        if (!m_filling)
            setBrushScale(scale);
    });
    connect(m_strength, &QSlider::valueChanged, this, [this](int strength) {
        if (!m_filling)
            setStrength(strength);
    });
    connect(m_foreground, &QToolButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(colourOfWord(m_session.paintValues.foreground), this);
        if (c.isValid())
            setForeground(c);
    });
    connect(m_background, &QToolButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(colourOfWord(m_session.paintValues.background), this);
        if (c.isValid())
            setBackground(c);
    });
    refresh();
}

void PaintControlsDock::refresh()
{
    m_filling = true;
    m_brushes->clear();
    for (const auto& brush : m_session.brushes.brushes)
        m_brushes->addItem(qs(shownBrushName(brush->name)));
    m_brushes->setCurrentRow(m_session.brushes.current);
    m_paints->clear();
    for (const auto& paint : m_session.paints.paints)
        m_paints->addItem(qs(shownPaintName(paint->name)));
    m_paints->setCurrentRow(m_session.paints.current);
    m_scale->setValue(m_session.brushScale);
    m_strength->setValue(static_cast<int>(m_session.paintValues.foreground >> 24));
    m_filling = false;
    showSwatches();
    showBrushHeads();
}

void PaintControlsDock::showBrushHeads()
{
    const auto& brushes = m_session.brushes.brushes;
    for (int row = 0; row < m_brushes->count() && row < static_cast<int>(brushes.size()); ++row) {
        const HeadMask mask(*brushes[static_cast<std::size_t>(row)], m_session.brushScale);
        m_brushes->item(row)->setIcon(QIcon(QPixmap::fromImage(headMaskImage(mask))));
    }
}

void PaintControlsDock::deleteBrush(int row)
{
    if (deleteBrushEntry(m_session, row) == EditOutcome::Deleted) {
        refresh();
        emit brushChosen();
    }
}

void PaintControlsDock::deletePaint(int row)
{
    if (deletePaintEntry(m_session, row) == EditOutcome::Deleted) {
        refresh();
        emit paintChosen();
    }
}

void PaintControlsDock::setForeground(const QColor& colour)
{
    m_session.paintValues.foreground = wordOfColour(colour, m_session.paintValues.foreground);
    showSwatches();
}

void PaintControlsDock::setBackground(const QColor& colour)
{
    m_session.paintValues.background = wordOfColour(colour, m_session.paintValues.background);
    showSwatches();
}

void PaintControlsDock::setStrength(int strength)
{
    const auto s = static_cast<std::uint32_t>(std::clamp(strength, 0, 255));
    m_session.paintValues.foreground = (m_session.paintValues.foreground & ~kStrengthMask) | s << 24;
}

void PaintControlsDock::setBrushScale(int scale)
{
    m_session.brushScale = clampBrushScale(scale);
    currentRecordsChanged(m_session);
    showBrushHeads();
    emit brushScaleChanged();
}

void PaintControlsDock::refreshColours()
{
    const int strength = static_cast<int>(m_session.paintValues.foreground >> 24);
    if (m_strength->value() != strength) {
        m_filling = true;
        m_strength->setValue(strength);
        m_filling = false;
    }
    showSwatches();
}

void PaintControlsDock::showSwatches()
{
    const std::uint32_t foreground = m_session.paintValues.foreground & ~kStrengthMask;
    const std::uint32_t background = m_session.paintValues.background & ~kStrengthMask;
    if (m_swatchesShown && foreground == m_shownForeground && background == m_shownBackground)
        return;
    m_swatchesShown = true;
    m_shownForeground = foreground;
    m_shownBackground = background;
    const auto paintSwatch = [](QToolButton* button, const QColor& colour) {
        QPixmap pixmap(24, 24);
        pixmap.fill(colour);
        button->setIcon(QIcon(pixmap));
    };
    paintSwatch(m_foreground, colourOfWord(m_session.paintValues.foreground));
    paintSwatch(m_background, colourOfWord(m_session.paintValues.background));
}

} // namespace daub::ui

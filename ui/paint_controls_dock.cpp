/*
 * Provides a dock that edits the session's painting state directly: the current brush and paint,
 * the brush scale, the strength, and the foreground and background colours. refresh copies the
 * session into the widgets while m_filling is set, so the widgets' change signals do not write the
 * same values back. Colours are 32-bit words with red in the low byte, then green, then blue. The
 * top byte is kept across colour edits, and in the foreground word that byte holds the strength.
 */
#include "ui/paint_controls_dock.h"

#include "session/session.h"

#include <QColorDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace daub::ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The top byte of a colour word, which is the strength in the foreground word.
constexpr std::uint32_t kStrengthMask = 0xFF000000u;

} // namespace

// The top byte is ignored. For example, 0x80336699 gives red 0x99, green 0x66 and blue 0x33.
QColor colourOfWord(std::uint32_t word)
{
    return QColor(static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0xFF), static_cast<int>((word >> 16) & 0xFF));
}

// The top byte comes from keepTopByteOf. For example, colour (0x99, 0x66, 0x33) with 0x80000000
// gives 0x80336699.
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
    // The range 0 to 255 matches the byte that holds the strength.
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

    // This returns early for rows set during refresh, for -1 while the list is cleared, and for
    // any row outside the table. current is set before currentBrush() is read, so the spacing and
    // the head mask are built from the newly chosen brush.
    connect(m_brushes, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling || row < 0 || row >= static_cast<int>(m_session.brushes.brushes.size()))
            return;
        m_session.brushes.current = row;
        applyBitmapPaintSpacing(m_session.paints.currentPaint(), m_session.paintValues.bitmapPaintScale,
                                m_session.brushes.currentBrush());
        m_session.headMask.build(m_session.brushes.currentBrush(), m_session.brushScale);
    });
    // The head mask is built from the brush and the scale only, so a paint change does not rebuild
    // it.
    connect(m_paints, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling || row < 0 || row >= static_cast<int>(m_session.paints.paints.size()))
            return;
        m_session.paints.current = row;
        // A bitmap paint whose images are in memory steps the brush one image cell at a time.
        applyBitmapPaintSpacing(m_session.paints.currentPaint(), m_session.paintValues.bitmapPaintScale,
                                m_session.brushes.currentBrush());
    });
    connect(m_scale, &QSlider::valueChanged, this, [this](int scale) {
        if (!m_filling)
            setBrushScale(scale);
    });
    connect(m_strength, &QSlider::valueChanged, this, [this](int strength) {
        if (!m_filling)
            setStrength(strength);
    });
    // getColor returns an invalid colour on Cancel, which leaves the session unchanged.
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
    // m_filling stays set through every setCurrentRow and setValue below, so the connected lambdas
    // return without touching the session.
    m_filling = true;
    m_brushes->clear();
    for (const auto& brush : m_session.brushes.brushes)
        m_brushes->addItem(qs(brush->name));
    m_brushes->setCurrentRow(m_session.brushes.current);
    m_paints->clear();
    for (const auto& paint : m_session.paints.paints)
        m_paints->addItem(qs(paint->name));
    m_paints->setCurrentRow(m_session.paints.current);
    m_scale->setValue(m_session.brushScale);
    // The slider shows the foreground's top byte. For example, 0x80336699 gives 128.
    m_strength->setValue(static_cast<int>(m_session.paintValues.foreground >> 24));
    m_filling = false;
    showSwatches();
}

void PaintControlsDock::setForeground(const QColor& colour)
{
    // Passing the old word keeps its strength byte.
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
    // Out-of-range input is clamped. For example, 300 stores 255, and strength 0x80 on foreground
    // 0x12336699 gives 0x80336699.
    const auto s = static_cast<std::uint32_t>(std::clamp(strength, 0, 255));
    m_session.paintValues.foreground = (m_session.paintValues.foreground & ~kStrengthMask) | s << 24;
}

void PaintControlsDock::setBrushScale(int scale)
{
    // The head mask depends on the scale, so it is rebuilt with the clamped value.
    m_session.brushScale = clampBrushScale(scale);
    m_session.headMask.build(m_session.brushes.currentBrush(), m_session.brushScale);
}

// Brings the slider and the swatches up to date after the foreground word changed elsewhere. The
// slider is moved under m_filling so that setStrength does not run again.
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
    // The comparison leaves out the strength byte, so a strength change alone does not repaint the
    // icons. m_swatchesShown forces the first paint.
    if (m_swatchesShown && foreground == m_shownForeground && background == m_shownBackground)
        return;
    m_swatchesShown = true;
    m_shownForeground = foreground;
    m_shownBackground = background;
    const auto paintSwatch = [](QToolButton* button, const QColor& colour) {
        // Each swatch is a plain 24×24 pixmap filled with the colour and set as the button's icon.
        QPixmap pixmap(24, 24);
        pixmap.fill(colour);
        button->setIcon(QIcon(pixmap));
    };
    paintSwatch(m_foreground, colourOfWord(m_session.paintValues.foreground));
    paintSwatch(m_background, colourOfWord(m_session.paintValues.background));
}

} // namespace daub::ui

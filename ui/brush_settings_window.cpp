/*
 * Implements an editor window for the current brush. Its widgets work on a copy, m_edited, which
 * showCurrent fills from the session's current brush before loadFields puts it into the widgets.
 * Each field is bound through a getter that returns a reference to one member of that copy, so the
 * widgets read and write that member. Saving, deleting and resetting go through runBrushEditor,
 * deleteBrushEntry and makeDefaultBrush. fieldsChanged redraws a zoomed preview of the head mask,
 * built from the copy at the session's brush scale. A loaded bitmap head replaces the copy's head
 * and switches its head type.
 */
#include "ui/brush_settings_window.h"

#include "platform/file_bytes.h"
#include "session/session.h"
#include "ui/record_previews.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <limits>

namespace daub::ui {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The spacing and fade boxes span the whole int32 range, negatives included.
constexpr int kIntMax = std::numeric_limits<std::int32_t>::max();
constexpr int kIntMin = std::numeric_limits<std::int32_t>::min();
// A head wider than the stored 31 texels at scale 1 no longer fits; the boxes stop
// where it is of no use at any scale.
constexpr int kMaxHeadSize = 999;
// The angle box runs from -360 to 360 degrees.
constexpr int kMaxDegrees = 360;
// The bitmap head is a small file; anything larger is not one.
constexpr std::uintmax_t kMaxBitmapHeadFileBytes = 64 * 1024;

} // namespace

BrushSettingsWindow::BrushSettingsWindow(Session& session, QWidget* parent)
    : RecordEditorWindow(session, QStringLiteral("Brush Settings"), QStringLiteral("brushSettingsWindow"),
                         "&Save to Scene", parent)
{
    auto* form = new QFormLayout;
    m_body->addLayout(form);
    // field turns a pointer to a Brush member into a getter returning a reference into m_edited.
    // The binding therefore still works after showCurrent or a reset reassigns m_edited.
    auto field = [this](auto member) { return [this, member]() -> auto& { return m_edited.*member; }; };

    comboField(form, QStringLiteral("Head"), {{"Generated", 0}, {"Bristle Head", 1}, {"Bitmap Head", 2}},
               field(&Brush::headType))
        ->setObjectName(QStringLiteral("headType"));
    comboField(form, QStringLiteral("Shape"), {{"Circle", 0}, {"Rect.", 1}}, field(&Brush::shape))
        ->setObjectName(QStringLiteral("shape"));
    spinField(form, QStringLiteral("X Size"), 0, kMaxHeadSize, field(&Brush::xSize))->setObjectName(QStringLiteral("xSize"));
    spinField(form, QStringLiteral("Y Size"), 0, kMaxHeadSize, field(&Brush::ySize))->setObjectName(QStringLiteral("ySize"));
    spinField(form, QStringLiteral("Feather"), 0, kMaxHeadSize, field(&Brush::feathering))
        ->setObjectName(QStringLiteral("feathering"));
    spinField(form, QStringLiteral("Angle"), -kMaxDegrees, kMaxDegrees, field(&Brush::rotation))
        ->setObjectName(QStringLiteral("rotation"));
    comboField(form, QStringLiteral("Bump"), {{"None", 0}, {"Bump: up", 1}, {"Bump: down", 2}}, field(&Brush::bump))
        ->setObjectName(QStringLiteral("bump"));
    auto* dabs = spinField(form, QStringLiteral("No. Dabs"), 0, kIntMax, field(&Brush::dabCount));
    dabs->setObjectName(QStringLiteral("dabCount"));
    // At its minimum of 0 the box shows "infinite" instead of the number, following Qt's special
    // value text.
    dabs->setSpecialValueText(QStringLiteral("infinite"));
    comboField(form, QStringLiteral("Spacing"), {{"Natural", 0}, {"Auto", 1}, {"Manual", 2}, {"Continuous", 3}},
               field(&Brush::spacingMode))
        ->setObjectName(QStringLiteral("spacingMode"));
    spinField(form, QStringLiteral("X Spacing"), kIntMin, kIntMax, field(&Brush::xSpacing))
        ->setObjectName(QStringLiteral("xSpacing"));
    spinField(form, QStringLiteral("Y Spacing"), kIntMin, kIntMax, field(&Brush::ySpacing))
        ->setObjectName(QStringLiteral("ySpacing"));
    auto* repeat = checkField(QStringLiteral("Auto Repeat"), field(&Brush::autoRepeat));
    repeat->setObjectName(QStringLiteral("autoRepeat"));
    form->addRow(QString(), repeat);
    spinField(form, QStringLiteral("Fade Time"), kIntMin, kIntMax, field(&Brush::fadeTime))
        ->setObjectName(QStringLiteral("fadeTime"));

    auto* load = new QPushButton(QStringLiteral("Load Bitmap Head..."), this);
    load->setObjectName(QStringLiteral("loadBitmapHead"));
    form->addRow(QString(), load);
    connect(load, &QPushButton::clicked, this, [this] {
        FileDialogRequest request;
        request.title = "Load Bitmap Head";
        request.filter = "Windows Bitmap (*.bmp)|*.bmp|All Files (*.*)|*.*||";
        request.defaultExtension = "bmp";
        // A cancelled dialog gives no path and leaves the brush alone.
        if (const auto path = m_session.ui().chooseOpenFile(request))
            loadBitmapHead(QString::fromStdString(*path));
    });

    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("headPreview"));
    m_preview->setAlignment(Qt::AlignCenter);
    // The preview is sized for the largest head at the highest brush scale, so it keeps its size
    // as the head grows.
    m_preview->setMinimumSize(headDimension(kMaxBrushScale) * kPreviewZoom, headDimension(kMaxBrushScale) * kPreviewZoom);
    m_body->addWidget(m_preview);

    connect(m_name, &QLineEdit::textEdited, this, onEdit([this](const QString& text) {
                // The typed name goes through brushNameFromEditor together with the name the brush
                // had when it was shown.
                m_edited.name = brushNameFromEditor(text.toStdString(), m_nameWhenShown);
            }));
    addLoader([this] { m_name->setText(qs(shownBrushName(m_edited.name))); });
    connect(m_notes, &QLineEdit::textEdited, this, onEdit([this](const QString& text) { m_edited.notes = text.toStdString(); }));
    addLoader([this] { m_notes->setText(qs(m_edited.notes)); });
    showCurrent();
}

void BrushSettingsWindow::showCurrent()
{
    m_edited = m_session.brushes.currentBrush();
    // Kept for the name field's handler, which works from this name while the user types.
    m_nameWhenShown = m_edited.name;
    loadFields();
}

void BrushSettingsWindow::loadBitmapHead(const QString& path)
{
    std::vector<std::uint8_t> bytes;
    const auto read = platform::readFileBytes(path.toStdString(), bytes, kMaxBitmapHeadFileBytes);
    // The qualified name reaches the free parser, which the member function of the same name would
    // otherwise hide. A failed read and unparsable bytes both end in the same warning, and the
    // brush stays unchanged.
    const auto head = read == platform::FileReadError::None ? daub::loadBitmapHead(bytes) : std::nullopt;
    if (!head) {
        m_session.ui().message(kBitmapHeadRefusalText, "", MessageIcon::Warning);
        return;
    }
    m_edited.head = *head;
    // The copy also switches to the bitmap head type, so the loaded head is the type it names.
    m_edited.headType = static_cast<std::int32_t>(HeadType::Bitmap);
    loadFields();
}

EditOutcome BrushSettingsWindow::run(EditorCommand command) { return runBrushEditor(m_session, command, m_edited); }

// Deletes the session's current brush entry by index, not the edited copy.
EditOutcome BrushSettingsWindow::deleteEntry() { return deleteBrushEntry(m_session, m_session.brushes.current); }

void BrushSettingsWindow::resetToDefaults()
{
    // A reset keeps the name and notes; every other field takes its default value.
    Brush defaults = makeDefaultBrush();
    defaults.name = m_edited.name;
    defaults.notes = m_edited.notes;
    m_edited = std::move(defaults);
}

void BrushSettingsWindow::fieldsChanged()
{
    // The preview is built at the session's current brush scale, so a larger scale gives a larger
    // mask.
    const HeadMask mask(m_edited, m_session.brushScale);
    const int side = mask.dimension() * kPreviewZoom;
    // Fast scaling is nearest-neighbour, so each mask texel shows as a sharp block kPreviewZoom
    // pixels wide.
    m_preview->setPixmap(QPixmap::fromImage(headMaskImage(mask).scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

} // namespace daub::ui

/*
 * Builds the paint editor on the shared record-editor window: every field widget is bound through
 * a getter lambda to one member of m_edited, the working copy of the session's current paint, and
 * a loader per field copies that record back into its widget. showCurrent takes a fresh copy and
 * runs all loaders; loadFields then calls fieldsChanged, which relabels the two special sliders
 * from the effect catalogue, enables the bitmap options and redraws the swatch. The bitmap-paint
 * window is a separate top-level window whose widgets are built here and edit the same m_edited
 * record. Save, save as new and delete pass that record or the current index to the paint editor
 * commands.
 */
#include "ui/paint_settings_window.h"

#include "paint/effect_catalogue.h"
#include "paint/paint_preview.h"
#include "session/session.h"
#include "ui/record_previews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

namespace daub::ui {

namespace {

// Builds the QString from pointer and length, so the view needs no terminating zero.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A tiling of thousands of cells already makes cells below a texel.
constexpr int kMaxTiling = 9999;
// Upper bound of the byte-sized fields: the level spin box and the dirtiness slider run 0..255.
constexpr int kMaxByteValue = 255;

// One bitmap-window row: the image slot, its label and a pointer to the Paint member holding that
// image's path, so one loop can build, load and browse all rows.
struct ImageRow {
    PaintImage image;
    const char* label;
    std::string Paint::*path;
};
// The table order is the row order on screen; widgets are stored by the enum value of image, not
// by position in this table.
constexpr ImageRow kImageRows[kPaintImageCount] = {
    {PaintImage::Colour, "Colour", &Paint::colourPath},
    {PaintImage::Bump, "Bump", &Paint::bumpPath},
    {PaintImage::SelfIllum, "Self Illum", &Paint::selfIllumPath},
    {PaintImage::Opacity, "Opacity", &Paint::opacityPath},
    {PaintImage::Shininess, "Shininess", &Paint::shininessPath},
    {PaintImage::Alpha, "Alpha", &Paint::alphaPath},
};

// A slider with its value beside it.
QWidget* withValue(QSlider* slider)
{
    auto* row = new QWidget(slider->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* value = new QLabel(row);
    // Reserves three digits of width so the row does not shift as the value moves, for example,
    // from 9 to 255.
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("000")));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setNum(slider->value());
    // The label follows every value change, from the user or from a loader; qOverload picks the
    // int overload of setNum.
    QObject::connect(slider, &QSlider::valueChanged, value, qOverload<int>(&QLabel::setNum));
    layout->addWidget(slider);
    layout->addWidget(value);
    return row;
}

} // namespace

// With Qt::Window the child shows as its own top-level window but is still owned and deleted by
// its parent; the form stays empty until PaintSettingsWindow fills it as a friend.
BitmapPaintWindow::BitmapPaintWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("bitmapPaintWindow"));
    setWindowTitle(QStringLiteral("Bitmap Paint"));
    m_form = new QFormLayout(this);
}

PaintSettingsWindow::PaintSettingsWindow(Session& session, QWidget* parent)
    : RecordEditorWindow(session, QStringLiteral("Paint Settings"), QStringLiteral("paintSettingsWindow"),
                         "&Save To Scene", parent)
{
    // field(&Paint::x) gives a getter that yields m_edited.x each time it is called, so one helper
    // call binds a widget to that member.
    auto field = [this](auto member) { return [this, member]() -> auto& { return m_edited.*member; }; };
    auto* form = new QFormLayout;
    m_body->addLayout(form);

    // The item data are the stored area modes: Everywhere 0, Wash 1, Highlight 2.
    comboField(form, QStringLiteral("Paint Area"), {{"Everywhere", 0}, {"Wash", 1}, {"Highlight", 2}},
               field(&Paint::areaMode))
        ->setObjectName(QStringLiteral("areaMode"));
    spinField(form, QStringLiteral("Level"), 0, kMaxByteValue, field(&Paint::level))->setObjectName(QStringLiteral("level"));

    auto* maps = new QHBoxLayout;
    // The five map flags are int32 members; each box's object name is its label without spaces, so
    // "Self Illum" becomes "mapSelfIllum".
    const std::pair<const char*, std::int32_t Paint::*> mapFlags[] = {
        {"Colour", &Paint::colourOn}, {"Bump", &Paint::bumpOn}, {"Self Illum", &Paint::selfIllumOn},
        {"Opacity", &Paint::opacityOn}, {"Shininess", &Paint::shininessOn}};
    for (const auto& [text, member] : mapFlags) {
        QCheckBox* box = checkField(QString::fromUtf8(text), field(member));
        box->setObjectName(QStringLiteral("map") + QString::fromUtf8(text).remove(QLatin1Char(' ')));
        maps->addWidget(box);
    }
    form->addRow(QStringLiteral("Map Types"), maps);

    m_effect = new QComboBox(this);
    m_effect->setObjectName(QStringLiteral("effect"));
    // Each item carries the effect id as data, so the loader and the handler work by id, not by
    // row; the bitmap paint is appended after the whole catalogue.
    for (const EffectInfo& effect : effectList())
        m_effect->addItem(qs(effect.name), static_cast<int>(effect.id));
    m_effect->addItem(QStringLiteral("Bitmap Paint"), kBitmapPaintEffectId);
    form->addRow(QStringLiteral("Special Paint"), m_effect);
    // A paint whose id is 0 or unknown paints as the default effect: show that row,
    // but leave the stored id as it is until the user chooses.
    addLoader([this] {
        // If findData finds no item it returns -1, and setCurrentIndex(-1) leaves the combo with
        // nothing selected.
        m_effect->setCurrentIndex(m_effect->findData(static_cast<int>(dispatchedEffect(m_edited.effectId))));
    });
    // activated fires only for a user's choice, not for the loader's setCurrentIndex, so loading
    // never rewrites effectId.
    connect(m_effect, &QComboBox::activated, this,
            onEdit([this](int index) { m_edited.effectId = m_effect->itemData(index).toInt(); }));

    auto* flags = new QHBoxLayout;
    QCheckBox* bitmap = checkField(QStringLiteral("Bitmap Paint"), field(&Paint::bitmapPaint));
    bitmap->setObjectName(QStringLiteral("bitmapPaint"));
    QCheckBox* wet = checkField(QStringLiteral("Wetness"), field(&Paint::wetness));
    wet->setObjectName(QStringLiteral("wetness"));
    flags->addWidget(bitmap);
    flags->addWidget(wet);
    form->addRow(QString(), flags);

    // The special sliders' labels start empty here and are filled by fieldsChanged for whichever
    // effect is chosen.
    m_dirtiness = sliderField(0, kMaxByteValue, field(&Paint::dirtiness));
    m_dirtiness->setObjectName(QStringLiteral("dirtiness"));
    form->addRow(QStringLiteral("Dirtiness"), withValue(m_dirtiness));
    m_specialA = sliderField(kSpecialMin, kSpecialMax, field(&Paint::specialA));
    m_specialA->setObjectName(QStringLiteral("specialA"));
    m_specialALabel = new QLabel(this);
    form->addRow(m_specialALabel, withValue(m_specialA));
    m_specialB = sliderField(kSpecialMin, kSpecialMax, field(&Paint::specialB));
    m_specialB->setObjectName(QStringLiteral("specialB"));
    m_specialBLabel = new QLabel(this);
    form->addRow(m_specialBLabel, withValue(m_specialB));
    m_help = new QLabel(this);
    m_help->setObjectName(QStringLiteral("help"));
    m_help->setWordWrap(true);
    // A row with a single widget spans both columns, so the wrapped help text gets the full width.
    form->addRow(m_help);

    m_bitmapOptions = new QPushButton(QStringLiteral("Bitmap Paint Options..."), this);
    m_bitmapOptions->setObjectName(QStringLiteral("bitmapOptions"));
    form->addRow(QString(), m_bitmapOptions);
    // Built before showCurrent so that the bitmap window's loaders exist when the first load runs.
    buildBitmapWindow();
    // The window is built once and kept; this only shows it and brings it to the front.
    connect(m_bitmapOptions, &QPushButton::clicked, this, [this] {
        m_bitmapWindow->show();
        m_bitmapWindow->raise();
    });

    m_swatch = new QLabel(this);
    m_swatch->setObjectName(QStringLiteral("swatch"));
    m_swatch->setAlignment(Qt::AlignCenter);
    m_swatch->setMinimumSize(kSwatchWidth, kSwatchHeight);
    m_body->addWidget(m_swatch);

    // The stored name is derived from the typed text and the name the paint had when shown, while
    // the loader shows shownPaintName of the stored name, so screen text and stored name may
    // differ.
    connect(m_name, &QLineEdit::textEdited, this, onEdit([this](const QString& text) {
                m_edited.name = paintNameFromEditor(text.toStdString(), m_nameWhenShown);
            }));
    addLoader([this] { m_name->setText(QString::fromStdString(shownPaintName(m_edited.name))); });
    connect(m_notes, &QLineEdit::textEdited, this, onEdit([this](const QString& text) { m_edited.notes = text.toStdString(); }));
    addLoader([this] { m_notes->setText(QString::fromStdString(m_edited.notes)); });
    // Loads the current paint only after every widget and loader above exists.
    showCurrent();
}

void PaintSettingsWindow::buildBitmapWindow()
{
    m_bitmapWindow = new BitmapPaintWindow(this);
    QFormLayout* form = m_bitmapWindow->m_form;
    auto field = [this](auto member) { return [this, member]() -> auto& { return m_edited.*member; }; };
    // The divisions start at 1, so neither tiling count can be zero.
    m_bitmapWindow->m_xTiling = spinField(form, QStringLiteral("X Divisions"), 1, kMaxTiling, field(&Paint::xTiling));
    m_bitmapWindow->m_xTiling->setObjectName(QStringLiteral("xTiling"));
    spinField(form, QStringLiteral("Y Divisions"), 1, kMaxTiling, field(&Paint::yTiling))
        ->setObjectName(QStringLiteral("yTiling"));
    comboField(form, QStringLiteral("Tile Order"), {{"Sequencial Order", 0}, {"Random Order", 1}}, field(&Paint::tileOrder))
        ->setObjectName(QStringLiteral("tileOrder"));
    // Each row gets one loader, one edit connection and one browse connection, all capturing that
    // row's member pointer.
    for (const ImageRow& row : kImageRows) {
        const int i = static_cast<int>(row.image);
        auto* line = new QHBoxLayout;
        auto* path = new QLineEdit(m_bitmapWindow);
        path->setObjectName(QStringLiteral("path%1").arg(i));
        auto* browse = new QToolButton(m_bitmapWindow);
        browse->setText(QStringLiteral("..."));
        // useImage is indexed by the enum value i, and the box is bound to that one byte.
        QCheckBox* use = checkField(QStringLiteral("Use"), [this, i]() -> std::uint8_t& { return m_edited.useImage[i]; });
        // Moves the checkbox into the bitmap window so it shows there beside its path.
        use->setParent(m_bitmapWindow);
        use->setObjectName(QStringLiteral("use%1").arg(i));
        line->addWidget(path);
        line->addWidget(browse);
        line->addWidget(use);
        form->addRow(QString::fromUtf8(row.label), line);
        m_bitmapWindow->m_paths[i] = path;
        m_bitmapWindow->m_use[i] = use;
        const auto member = row.path;
        addLoader([this, path, member] { path->setText(QString::fromStdString(m_edited.*member)); });
        connect(path, &QLineEdit::textEdited, this,
                onEdit([this, member](const QString& text) { m_edited.*member = text.toStdString(); }));
        // label points into the static kImageRows table, so the captured pointer stays valid.
        connect(browse, &QToolButton::clicked, this, [this, path, member, label = row.label] {
            FileDialogRequest request;
            // For the Bump row the title reads "Bump Bitmap".
            request.title = std::string(label) + " Bitmap";
            request.filter = "All Files (*.*)|*.*||";
            request.initialPath = m_edited.*member;
            const auto chosen = m_session.ui().chooseOpenFile(request);
            // A cancelled dialog leaves both the path field and the record as they were.
            if (!chosen)
                return;
            path->setText(QString::fromStdString(*chosen));
            // setText does not emit textEdited, so the record is written here and fieldsChanged
            // called directly to redraw.
            m_edited.*member = *chosen;
            fieldsChanged();
        });
    }
}

void PaintSettingsWindow::showCurrent()
{
    // A copy: edits stay in this window until a command writes them back.
    m_edited = m_session.paints.currentPaint();
    // Kept so paintNameFromEditor can compare later typing with the name the paint had when shown.
    m_nameWhenShown = m_edited.name;
    loadFields();
}

EditOutcome PaintSettingsWindow::run(EditorCommand command) { return runPaintEditor(m_session, command, m_edited); }

// Acts on the session's current paint index, not on the edited copy.
EditOutcome PaintSettingsWindow::deleteEntry() { return deletePaintEntry(m_session, m_session.paints.current); }

void PaintSettingsWindow::resetToDefaults()
{
    // Default All keeps the record's name and notes and resets every other field; defaultAll then
    // reloads the widgets.
    Paint defaults = makeDefaultPaint();
    defaults.name = m_edited.name;
    defaults.notes = m_edited.notes;
    m_edited = std::move(defaults);
}

void PaintSettingsWindow::fieldsChanged()
{
    // With no catalogue entry, both labels read "(not used)", both sliders are disabled and the
    // help text is empty.
    const EffectInfo* effect = findEffect(static_cast<std::int32_t>(dispatchedEffect(m_edited.effectId)));
    const auto label = [](std::string_view text) { return text.empty() ? QStringLiteral("(not used)") : qs(text); };
    m_specialALabel->setText(label(effect ? effect->specialALabel : std::string_view()));
    m_specialBLabel->setText(label(effect ? effect->specialBLabel : std::string_view()));
    // A special slider is enabled only when the effect gives its parameter a label.
    m_specialA->setEnabled(effect && !effect->specialALabel.empty());
    m_specialB->setEnabled(effect && !effect->specialBLabel.empty());
    m_help->setText(effect ? qs(effect->helpText) : QString());
    m_bitmapOptions->setEnabled(m_edited.isBitmapPaint());

    // Drawn with the session's current brush, paint values and brush scale at 160 by 64, so a
    // brush or scale change shows here only at the next fieldsChanged.
    const CDIB swatch = renderPaintPreview(m_edited, m_session.brushes.currentBrush(), m_session.paintValues,
                                           m_session.brushScale, kSwatchWidth, kSwatchHeight);
    m_swatch->setPixmap(QPixmap::fromImage(colourImage(swatch)));
    // Counts each redraw.
    ++m_swatchRenders;
}

} // namespace daub::ui

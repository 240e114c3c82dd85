/*
 * Builds the undo preferences dialog from the caller's current values. It holds a slider over the
 * allowed megabyte range with a live size label, the shared help text shown three ways, the Use
 * Undo check box, and OK and Cancel. The two getters read the widgets back, and nothing is stored
 * here.
 */
#include "ui/undo_prefs_dialog.h"

#include "model/preferences.h"
#include "session/undo_preferences.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace daub::ui {

namespace {

// The explicit length lets views that are not NUL-terminated convert correctly.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Lowest size the slider offers.
constexpr std::int32_t kMinUndoMegabytes = 1;

QString sizeText(int megabytes) { return QStringLiteral("%1 MB").arg(megabytes); }

} // namespace

UndoPrefsDialog::UndoPrefsDialog(bool useUndo, std::int32_t megabytes, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Undo Preferences"));
    auto* layout = new QVBoxLayout(this);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Buffer Size"), this));
    m_size = new QSlider(Qt::Horizontal, this);
    m_size->setObjectName(QStringLiteral("bufferSize"));
    // The profile and the buffer refuse anything above the limit, so the slider
    // offers nothing the buffer would turn down for its size alone.
    m_size->setRange(kMinUndoMegabytes, kMaxUndoBufferMegabytes);
    // Out-of-range input is pulled inside the slider's range: a stored 0 shows as 1, and anything
    // above kMaxUndoBufferMegabytes shows at that limit. megabytes() then returns the clamped
    // value even if the user never moves the slider.
    m_size->setValue(std::clamp(megabytes, kMinUndoMegabytes, kMaxUndoBufferMegabytes));
    const QString help = qs(kUndoSliderHelpText);
    m_size->setToolTip(help);
    m_size->setWhatsThis(help);
    sizeRow->addWidget(m_size, 1);
    // Reads the value back after clamping, so the label matches the slider's position.
    m_sizeText = new QLabel(sizeText(m_size->value()), this);
    m_sizeText->setObjectName(QStringLiteral("bufferSizeText"));
    sizeRow->addWidget(m_sizeText);
    layout->addLayout(sizeRow);
    auto* helpLabel = new QLabel(help, this);
    helpLabel->setObjectName(QStringLiteral("bufferSizeHelp"));
    helpLabel->setWordWrap(true);
    layout->addWidget(helpLabel);
    m_useUndo = new QCheckBox(QStringLiteral("Use Undo"), this);
    m_useUndo->setObjectName(QStringLiteral("useUndo"));
    m_useUndo->setChecked(useUndo);
    layout->addWidget(m_useUndo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Connected after the initial value is set. Each move relabels the size, so a value of 48
    // shows "48 MB".
    connect(m_size, &QSlider::valueChanged, this, [this](int value) { m_sizeText->setText(sizeText(value)); });
}

bool UndoPrefsDialog::useUndo() const { return m_useUndo->isChecked(); }

// Always within the slider's range, so the caller never receives 0 or a value above the limit.
std::int32_t UndoPrefsDialog::megabytes() const { return m_size->value(); }

} // namespace daub::ui

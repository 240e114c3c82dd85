/*
 * Builds a modal dialog from a RenderingOptions value: two level combos listing kRenderLevelNames,
 * a spin box for acceleration and two check boxes, each with an object name. The caller runs it
 * and reads the edited value back with options(); the dialog itself writes nothing anywhere. A
 * combo's item index is the level itself, both when the constructor selects it and when options()
 * reads it, so kRenderLevelNames must stay in level order.
 */
#include "ui/rendering_options_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace daub::ui {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QComboBox* levelBox(const QString& name, int level, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const std::string_view levelName : kRenderLevelNames)
        box->addItem(qs(levelName));
    // A stored level outside 0..kMaxRenderLevel, such as -1, selects kFallbackRenderLevel instead,
    // so options() then returns the fallback rather than the stored value.
    box->setCurrentIndex(level >= 0 && level <= kMaxRenderLevel ? level : kFallbackRenderLevel);
    return box;
}

} // namespace

RenderingOptionsDialog::RenderingOptionsDialog(const RenderingOptions& options, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(qs(kRenderingOptionsTitle));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_still = levelBox(QStringLiteral("still"), options.stillLevel, this);
    m_move = levelBox(QStringLiteral("move"), options.moveLevel, this);
    form->addRow(QStringLiteral("Static:"), m_still);
    form->addRow(QStringLiteral("Move:"), m_move);
    m_acceleration = new QSpinBox(this);
    m_acceleration->setObjectName(QStringLiteral("acceleration"));
    // setValue clamps a stored acceleration outside kMinAcceleration..kMaxAcceleration to the
    // nearer bound, so the value read back can differ from the one passed in.
    m_acceleration->setRange(kMinAcceleration, kMaxAcceleration);
    m_acceleration->setValue(options.acceleration);
    form->addRow(QStringLiteral("Acceleration:"), m_acceleration);
    layout->addLayout(form);
    m_twoSided = new QCheckBox(QStringLiteral("Render Two Sided"), this);
    m_twoSided->setObjectName(QStringLiteral("twoSided"));
    m_twoSided->setChecked(options.twoSided);
    m_dualLight = new QCheckBox(QStringLiteral("Light Both Sides Of Object"), this);
    m_dualLight->setObjectName(QStringLiteral("dualLight"));
    m_dualLight->setChecked(options.dualLight);
    layout->addWidget(m_twoSided);
    layout->addWidget(m_dualLight);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

RenderingOptions RenderingOptionsDialog::options() const
{
    // Every field is taken from the controls, not from the value the dialog was built with.
    RenderingOptions o;
    // The selected index is the level, narrowed to the field's 8-bit type.
    o.stillLevel = static_cast<std::int8_t>(m_still->currentIndex());
    o.moveLevel = static_cast<std::int8_t>(m_move->currentIndex());
    o.twoSided = m_twoSided->isChecked();
    o.dualLight = m_dualLight->isChecked();
    o.acceleration = m_acceleration->value();
    return o;
}

} // namespace daub::ui

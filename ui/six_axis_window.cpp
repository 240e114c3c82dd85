/*
 * Builds the controller's preferences window: two action lists filled from kSixAxisActionNames, a
 * single-axis check box, and a sensitivity slider with a label showing its number. Each control
 * writes straight into the referenced SixAxisSettings as the user changes it. showSettings()
 * copies the settings into the controls with m_filling set, so loading them writes nothing back.
 * The writers are connected before the constructor calls showSettings(), which is why that guard
 * is needed even on first display.
 */
#include "ui/six_axis_window.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace daub::ui {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QListWidget* actionList(const QString& name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    for (const std::string_view action : kSixAxisActionNames)
        list->addItem(qs(action));
    return list;
}

int actionRow(std::int32_t action)
{
    // An action outside the table, such as 99 with fewer names listed, gives row -1, which leaves
    // the list with no current row.
    return action >= 0 && action < static_cast<std::int32_t>(kSixAxisActionNames.size()) ? action : -1;
}

} // namespace

SixAxisWindow::SixAxisWindow(SixAxisSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), m_settings(settings)
{
    setObjectName(QStringLiteral("sixAxisWindow"));
    setWindowTitle(QStringLiteral("Six-Axis Controller"));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    m_button1 = actionList(QStringLiteral("button1Actions"), this);
    m_button2 = actionList(QStringLiteral("button2Actions"), this);
    for (const auto& [title, list] : {std::pair{QStringLiteral("Button 1"), m_button1},
                                      std::pair{QStringLiteral("Button 2"), m_button2}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(title, this));
        column->addWidget(list);
        lists->addLayout(column);
    }
    layout->addLayout(lists);
    m_singleAxis = new QCheckBox(QStringLiteral("Single Axis"), this);
    m_singleAxis->setObjectName(QStringLiteral("singleAxis"));
    layout->addWidget(m_singleAxis);
    auto* form = new QFormLayout;
    m_sensitivity = new QSlider(Qt::Horizontal, this);
    m_sensitivity->setObjectName(QStringLiteral("sensitivity"));
    m_sensitivity->setRange(kMinSensitivity, kMaxSensitivity);
    auto* sensitivityRow = new QHBoxLayout;
    sensitivityRow->addWidget(m_sensitivity, 1);
    auto* sensitivityValue = new QLabel(this);
    sensitivityRow->addWidget(sensitivityValue);
    // The label follows every slider change, including the one made by showSettings(), because
    // this connection has no filling guard.
    connect(m_sensitivity, &QSlider::valueChanged, sensitivityValue, qOverload<int>(&QLabel::setNum));
    form->addRow(QStringLiteral("Sensitivity"), sensitivityRow);
    layout->addLayout(form);

    connect(m_button1, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row -1, as after an out-of-range action, never overwrites the stored action.
        if (!m_filling && row >= 0)
            m_settings.button1Action = row;
    });
    connect(m_button2, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling && row >= 0)
            m_settings.button2Action = row;
    });
    connect(m_singleAxis, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_settings.singleAxis = on;
    });
    connect(m_sensitivity, &QSlider::valueChanged, this, [this](int value) {
        if (!m_filling)
            m_settings.sensitivity = value;
    });
    showSettings();
}

void SixAxisWindow::showSettings()
{
    m_filling = true;
    m_button1->setCurrentRow(actionRow(m_settings.button1Action));
    m_button2->setCurrentRow(actionRow(m_settings.button2Action));
    m_singleAxis->setChecked(m_settings.singleAxis);
    // A stored sensitivity outside the range is shown clamped, but the stored value stays as it
    // is, because m_filling blocks the write-back.
    m_sensitivity->setValue(std::clamp(m_settings.sensitivity, kMinSensitivity, kMaxSensitivity));
    m_filling = false;
}

} // namespace daub::ui

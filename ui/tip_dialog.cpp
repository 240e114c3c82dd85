/*
 * Builds the tip dialog and keeps the profile in step with it. The constructor loads the profile,
 * hands it with the tips file to a TipOfTheDay, lays out the heading, the tip label, the start-up
 * check box and two buttons, then shows the first tip. "Next Tip" asks the same TipOfTheDay for
 * the following one. done() writes the result back once, whichever way the dialog closes.
 */
#include "ui/tip_dialog.h"

#include "platform/home_dir.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace daub::ui {

TipDialog::TipDialog(const ProgramPaths& paths, QWidget* parent) : QDialog(parent), m_paths(paths)
{
    setWindowTitle(QStringLiteral("Tip of the Day"));
    // The profile is loaded before m_tips is built, because TipOfTheDay is constructed from
    // m_profile.
    m_profile.load(m_paths.profile());
    m_tips = std::make_unique<TipOfTheDay>(m_profile, m_paths.tipsFile());

    auto* heading = new QLabel(QStringLiteral("Did you know..."), this);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    m_tip = new QLabel(this);
    m_tip->setObjectName(QStringLiteral("tipText"));
    m_tip->setWordWrap(true);
    m_tip->setMinimumSize(360, 96);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text keeps a tip from being read as rich text or markup.
    m_tip->setTextFormat(Qt::PlainText);

    m_startUp = new QCheckBox(QStringLiteral("&Show tips at start-up"), this);
    // The check box starts from the choice already stored in the profile.
    m_startUp->setChecked(tipsShownAtStartUp(m_profile));

    auto* next = new QPushButton(QStringLiteral("&Next Tip"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    connect(next, &QPushButton::clicked, this, &TipDialog::nextTip);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_startUp);
    buttons->addStretch();
    buttons->addWidget(next);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_tip, 1);
    layout->addLayout(buttons);

    // Fills the label before the dialog is first shown.
    nextTip();
}

TipDialog::~TipDialog() = default;

QString TipDialog::tipText() const { return m_tip->text(); }
bool TipDialog::showAtStartUp() const { return m_startUp->isChecked(); }

void TipDialog::nextTip() { m_tip->setText(QString::fromStdString(m_tips->nextTip())); }

void TipDialog::done(int result)
{
    // Stored however the dialog closes (button, Escape, window close).
    if (!m_stored) {
        // Setting the flag first means a second call to done() skips the store.
        m_stored = true;
        m_tips->close(m_startUp->isChecked());
        // The home directory is created before saving, so the profile has a place to be written.
        platform::ensureDirectory(m_paths.home);
        m_profile.save(m_paths.profile());
    }
    QDialog::done(result);
}

} // namespace daub::ui

/*
 * Provides the "3D Out!" dock: a radio pair for the bitmap method and a prefix for new bitmap
 * names, both mirrored from the session's prefs. refresh() copies the prefs into the controls. Go!
 * writes the controls back into the prefs and only then calls the go callback, so the callback
 * sees the choices just made.
 */
#include "ui/three_d_out_dock.h"

#include "link/link_block.h"
#include "session/session.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace daub::ui {

ThreeDOutDock::ThreeDOutDock(Session& session, std::function<void()> go, QWidget* parent)
    : QDockWidget(QStringLiteral("3D Out!"), parent), m_session(session), m_goAction(std::move(go))
{
    setObjectName(QStringLiteral("ThreeDOutDock"));
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);

    auto* method = new QGroupBox(QStringLiteral("Method"), page);
    auto* methodLayout = new QVBoxLayout(method);
    m_overwrite = new QRadioButton(QStringLiteral("Overwrite Old Bitmaps"), method);
    m_generate = new QRadioButton(QStringLiteral("Generate New Bitmaps"), method);
    methodLayout->addWidget(m_overwrite);
    methodLayout->addWidget(m_generate);
    layout->addWidget(method);

    auto* names = new QGroupBox(QStringLiteral("New Bitmap Names"), page);
    auto* namesLayout = new QVBoxLayout(names);
    m_prefix = new QLineEdit(names);
    m_prefix->setPlaceholderText(QStringLiteral("Prefix"));
    // The limit counts characters, while the stored prefix is cut to kPrefixLength bytes after the
    // Latin-1 conversion.
    m_prefix->setMaxLength(static_cast<int>(link::kPrefixLength));
    namesLayout->addWidget(m_prefix);
    layout->addWidget(names);

    m_go = new QPushButton(QStringLiteral("Go!"), page);
    layout->addWidget(m_go);
    layout->addStretch();
    setWidget(page);

    connect(m_go, &QPushButton::clicked, this, [this] {
        m_session.prefs.overwriteBitmaps = m_overwrite->isChecked() ? 1 : 0;
        // The prefix travels as bytes; the field takes Latin-1 text only as far as it fits.
        m_session.prefs.bitmapNamePrefix = m_prefix->text().toLatin1().left(static_cast<int>(link::kPrefixLength)).toStdString();
        // With an empty callback, the prefs are still updated.
        if (m_goAction)
            m_goAction();
    });
    refresh();
}

void ThreeDOutDock::refresh()
{
    // Any nonzero value counts as overwrite; both buttons are set explicitly, so exactly one of
    // them ends up checked.
    const bool overwrite = m_session.prefs.overwriteBitmaps != 0;
    m_overwrite->setChecked(overwrite);
    m_generate->setChecked(!overwrite);
    // c_str ends at the first zero byte, so a prefix with an embedded zero shows only the part
    // before it.
    m_prefix->setText(QString::fromLatin1(m_session.prefs.bitmapNamePrefix.c_str()));
}

} // namespace daub::ui

#pragma once
// The tip of the day dialog: shows one tip from tips.txt, "Next Tip" moves on, and
// closing stores the place reached and the start-up choice in the profile at once.

#include "app/startup.h"
#include "app/tips.h"
#include "platform/profile.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;

namespace daub::ui {

class TipDialog : public QDialog {
    Q_OBJECT
public:
    explicit TipDialog(const ProgramPaths& paths, QWidget* parent = nullptr);
    ~TipDialog() override;

    QString tipText() const;
    bool showAtStartUp() const;

public slots:
    void nextTip();
    void done(int result) override;

private:
    ProgramPaths m_paths;
    platform::Profile m_profile;
    std::unique_ptr<TipOfTheDay> m_tips;
    QLabel* m_tip = nullptr;
    QCheckBox* m_startUp = nullptr;
    bool m_stored = false;
};

} // namespace daub::ui

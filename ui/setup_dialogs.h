#pragma once
// The set-up dialogs of a newly imported material: "Bitmap Texture" (a material
// without maps) and "Texturemap Size" (a material whose maps differ in size).
// Controls carry object names so tests can answer the dialogs.

#include "model/ui_services.h"

#include <QDialog>

#include <array>

class QComboBox;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace daub::ui {

// Largest texture side the dialogs offer.
constexpr int kMaxTextureSide = 16384;

class BitmapTextureDialog : public QDialog {
    Q_OBJECT
public:
    explicit BitmapTextureDialog(const BitmapTextureRequest& request, QWidget* parent = nullptr);
    BitmapTextureChoice choice() const;

private:
    QRadioButton* m_generate;
    QRadioButton* m_useDiffuse;
    QSpinBox* m_x;
    QSpinBox* m_y;
};

class TexturemapSizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TexturemapSizeDialog(const TexturemapSizeRequest& request, QWidget* parent = nullptr);
    TexturemapSizeChoice choice() const;

private:
    QListWidget* m_maps;
    QSpinBox* m_x;
    QSpinBox* m_y;
    std::array<QComboBox*, kMapTypeCount> m_fit{};
};

} // namespace daub::ui

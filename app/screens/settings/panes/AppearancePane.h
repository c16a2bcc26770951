#pragma once

#include <QCoroTask>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <optional>

#include "models/settings/BackgroundStyle.h"
#include "screens/settings/panes/SettingsPane.h"

class QLabel;
class QSlider;
class WrapGrid;

// The appearance section: preview, accent colour, background style (with its gradient
// colours, image, blur and dimming), interface scale and the cover-art switch.
class AppearancePane : public SettingsPane {
    Q_OBJECT
public:
    static const QList<QRgb>& accentSwatches();
    static const QList<QRgb>& gradientSwatches();
    // Tiles a row: 3 from 520 wide, else 2.
    static int tilesPerRow(int width);
    // The name of a picked image's copy: "background_" + ms + the name's own extension when it is
    // a dot and 1 to 5 letters or digits, else ".jpg".
    static QString backgroundCopyName(const QString& picked, qint64 epochMs);

    using SettingsPane::SettingsPane;

    void refresh() override;
    QCoro::Task<> pickBackgroundImage();
    WrapGrid* backgroundTiles() const;

protected:
    void build(QWidget* column, QVBoxLayout* layout) override;

private:
    QWidget* previewCard(QWidget* parent);
    QWidget* colorPicker(QWidget* parent);
    QWidget* backgroundPicker(QWidget* parent);
    QWidget* bgTile(BackgroundStyle style, QWidget* parent);
    QWidget* gradientRow(bool first, QWidget* parent);
    QWidget* labeledSlider(const QString& name, const QString& label, double maximum, double value, QWidget* parent);
    QWidget* scaleSlider(QWidget* parent);
    QString structureKey() const;
    void showValues();
    QPixmap imagePreview(const QString& path);

    QString m_builtKey;
    QPointer<WrapGrid> m_tiles;
    QPointer<QSlider> m_blur;
    QPointer<QSlider> m_dim;
    QPointer<QSlider> m_scale;
    QPointer<QLabel> m_blurText;
    QPointer<QLabel> m_dimText;
    QPointer<QLabel> m_scaleText;
    // What the last build showed, so that a change of choice moves the marks from there.
    std::optional<QRgb> m_shownAccent;
    std::optional<QRgb> m_shownGradientA;
    std::optional<QRgb> m_shownGradientB;
    std::optional<BackgroundStyle> m_shownStyle;
    QString m_previewPath;
    QPixmap m_preview;
};

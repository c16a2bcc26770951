#pragma once

#include "models/settings/BackgroundStyle.h"
#include "services/store/StoredSetting.h"
#include "services/store/keys/ThemeKeys.h"

#include <QColor>
#include <QLinearGradient>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <utility>

class PreferencesStore;

// The appearance settings: accent colour, interface scale, the artwork switch and the backdrop
// (style, gradient colours, background image, blur, dimming), each a stored setting read when
// the controller is made. Every setter shows the value and notifies first, then stores it; the
// sliders' reals are stored 400 ms after the last move.
class ThemeController : public QObject {
    Q_OBJECT
public:
    static constexpr QRgb defaultAccent = PrefKeys::accentColorDefault;
    static constexpr QRgb defaultGradientA = PrefKeys::bgGradientADefault;
    static constexpr QRgb defaultGradientB = PrefKeys::bgGradientBDefault;
    static constexpr double defaultScale = PrefKeys::uiScaleDefault;
    static constexpr double minScale = 0.8;
    static constexpr double maxScale = 1.5;
    static constexpr double defaultBlur = PrefKeys::bgBlurDefault;
    static constexpr double maxBlur = PrefKeys::bgBlurMax;
    static constexpr double defaultDim = PrefKeys::bgDimDefault;
    static constexpr double maxDim = PrefKeys::bgDimMax;
    static constexpr int saveDelayMs = 400;

    // The backdrop base the built-in gradient is blended from, and the panel fills.
    static constexpr QRgb baseColor = 0xFF121212;
    static constexpr QRgb amoledPanel = 0xCC0C0C0C;
    static constexpr QRgb classicPanel = 0xB31C1C1C;
    static constexpr QRgb otherPanel = 0x8C161616;

    // Picked background images are copied into the application-support folder under this prefix;
    // only such copies are ever deleted.
    static inline const QString backgroundCopyPrefix = QStringLiteral("background_");

    explicit ThemeController(PreferencesStore& store, QObject* parent = nullptr);

    QColor accentColor() const { return QColor::fromRgba(accentRgb()); }
    double uiScale() const { return m_scale.value(); }
    bool showArtwork() const { return m_showArtwork.value(); }
    BackgroundStyle backgroundStyle() const;
    QColor gradientA() const;
    QColor gradientB() const;
    // None while no picture was picked.
    std::optional<QString> imagePath() const;
    double blur() const { return m_blur.value(); }
    double dim() const { return m_dim.value(); }

    // In object coordinates (0..1 of the painted rectangle): vertical for `gradient`, diagonal
    // from gradientA to gradientB for `customGradient`, none for the other styles.
    std::optional<QLinearGradient> backgroundGradient() const;
    // The translucent fill of bars, cards and sheets over the backdrop.
    QColor panelColor() const;

    // Reads the store again and tells.
    void load();
    void setAccentColor(QColor color);
    void setScale(double scale);
    void setShowArtwork(bool show);
    void setBackgroundStyle(BackgroundStyle style);
    void setGradientColors(std::optional<QColor> a = std::nullopt, std::optional<QColor> b = std::nullopt);
    void setImage(QString path);
    void setBlur(double blur);
    void setDim(double dim);

    // Linear per channel, alpha included.
    static QRgb blend(QRgb from, QRgb to, double amount);
    // Where a copy of the picked image `pickedPath` goes: the application-support folder,
    // the prefix, the time in milliseconds and the picked name's extension (".jpg" without one).
    static QString backgroundCopyPath(const QString& pickedPath, qint64 epochMs);
    // True only for a file directly in the application-support folder whose name has the prefix.
    static bool isOwnBackgroundCopy(const QString& path);

Q_SIGNALS:
    void changed();
    // After a delayed write: the keys written, in order.
    void realsSaved(const QStringList& keys);

private:
    QRgb accentRgb() const;
    // An image style whose picture is gone shows the classic backdrop this run only.
    void showClassicForAMissingImage();
    void saveLater(StoredSetting<double>& setting, double value);
    void flushPending();

    PreferencesStore& m_store;
    // Colours as 32-bit ARGB, the style as its position.
    StoredSetting<qint64> m_accent;
    StoredSetting<double> m_scale;
    StoredSetting<bool> m_showArtwork;
    StoredSetting<qint64> m_style;
    StoredSetting<qint64> m_gradientA;
    StoredSetting<qint64> m_gradientB;
    StoredSetting<QString> m_imagePath;
    StoredSetting<double> m_blur;
    StoredSetting<double> m_dim;

    // The reals shown but not yet stored, in the order they were first moved.
    QList<StoredSetting<double>*> m_pending;
    QTimer m_saveTimer;
};

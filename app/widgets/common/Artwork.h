#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "widgets/kit/pages/SharedElement.h"

class PictureCaches;
class ThemeController;

// The small rounded cover of song rows, bars and players: a picture from a web address, from
// the picture caches' covers for a local file, or a placeholder with a music note. Tagged, it flies between pages
// as a shared element.
class Artwork : public QWidget, public SharedElement {
    Q_OBJECT
public:
    static constexpr double defaultRadius = 8;
    static constexpr QRgb placeholderBase = 0xFF282828;
    static constexpr double accentTowardBase = 0.55;
    static constexpr double noteScale = 0.45;
    static constexpr double noteOpacity = 0.54;
    // Safe limits for pictures from outside: download size, whole-exchange time, pixel count.
    static constexpr qint64 maxDownloadBytes = 8LL * 1024 * 1024;
    static constexpr int downloadLimitMs = 20000;
    static constexpr qint64 maxSourcePixels = 40LL * 1000 * 1000;

    enum class Shown { placeholder, nothing, picture };

    explicit Artwork(QWidget* parent = nullptr);
    Artwork(std::optional<QString> path, std::optional<QString> coverUrl, int size, double radius = defaultRadius,
        QWidget* parent = nullptr);

    void setSource(std::optional<QString> path, std::optional<QString> coverUrl);
    void setSide(int size);
    void setRadius(double radius);

    int side() const { return m_side; }
    Shown shown() const { return m_shown; }
    const QImage& picture() const { return m_picture; }

    QSize sizeHint() const override { return {m_side, m_side}; }

    // What is shown, drawn into any box (the shared element's copy).
    void paintShared(QPainter& painter, const QRectF& box, double radius) const override;
    double sharedRadius() const override { return m_radius; }
    bool sharedReady() const override { return !m_loading; }

    // The placeholder's gradient start: the accent mixed 55 % toward the dark base.
    static QColor placeholderTop(const QColor& accent);
    // Decodes image bytes at `width` pixels (keeping the aspect ratio); a null image for bytes
    // that are not a picture or would decode to more than maxSourcePixels.
    static QImage decode(const QByteArray& bytes, int width);
    // Only http and https addresses count.
    static std::optional<QUrl> webAddress(const std::optional<QString>& coverUrl);

Q_SIGNALS:
    // After each change of what is shown (tests and owners that resize around it).
    void shownChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh(bool force = false);
    void showPlaceholder();
    void showPicture(QImage image);
    // The decoded picture, or the placeholder when there is none or it does not decode.
    void showBytes(const std::optional<QByteArray>& bytes, int width);
    int pixelWidth() const;
    QColor accent() const;
    void bindTheme();
    // Follows the covers of the nearest caches: an override changed for this file shows at once.
    void bindCovers();
    QCoro::Task<> loadLocal(QString path, int width, quint64 serial);
    QCoro::Task<> loadWeb(QUrl url, int width, quint64 serial);

    std::optional<QString> m_path;
    std::optional<QString> m_coverUrl;
    int m_side = 48;
    double m_radius = defaultRadius;
    Shown m_shown = Shown::placeholder;
    QImage m_picture;
    quint64 m_serial = 0;
    bool m_loading = false;
    QString m_loadedKey;
    QPointer<ThemeController> m_theme;
    QMetaObject::Connection m_themeConnection;
    QPointer<PictureCaches> m_caches;
    QMetaObject::Connection m_coversConnection;
    // What the picture drawn last depends on.
    struct PictureKey {
        int side = -1;
        double radius = 0;
        double ratio = 0;
        Shown shown = Shown::nothing;
        qint64 picture = 0;
        QRgb accent = 0;
        bool operator==(const PictureKey&) const = default;
    };
    PictureKey m_pictureKey;
    QImage m_drawn;
};

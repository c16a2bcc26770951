#pragma once

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

#include "models/library/Song.h"
#include "widgets/backdrop/BackdropView.h"

class BlurredImage;
class PerformanceService;
class QVariantAnimation;

// A song's blurred cover: the network cover, or the local file's picture from CoverArt, as a
// BlurredImage; without one a diagonal gradient from the base blended toward the accent to
// near black. A change of identity (another cover) fades the new content in over the old in
// 700 ms; the same identity updates in place.
class CoverBackdrop : public BackdropView {
    Q_OBJECT
public:
    explicit CoverBackdrop(PerformanceService& performance, QWidget* parent = nullptr);

    void setSong(const std::optional<Song>& song);
    void setBlur(double blur);
    void setDim(double dim);
    void setAccent(const QColor& accent);

    // "none", the cover address or the stream address.
    QString identity() const { return m_current.identity; }
    // The blurred image shown now, or null while the fallback shows.
    BlurredImage* image() const { return m_current.image; }
    bool fading() const;

    void paintLayer(QPainter& painter, const QRectF& area) override;
    bool settled() const override;
    static void paintFallback(QPainter& painter, const QRectF& area, const QColor& accent);

protected:
    void gateHostChanged() override;

private:
    struct Face {
        QString identity;
        QPointer<BlurredImage> image;
    };

    BlurredImage* makeImage();
    void paintFace(QPainter& painter, const QRectF& area, const Face& face);
    void startFade();
    QCoro::Task<> loadLocal(QString path, QString identity);

    PerformanceService& m_performance;
    std::optional<Song> m_song;
    double m_blur = 0;
    double m_dim = 0;
    QColor m_accent;
    Face m_current{QStringLiteral("none"), nullptr};
    Face m_previous;
    double m_fade = 1;
    bool m_loading = false;
    QPointer<QVariantAnimation> m_animation;
};

#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QTimer>

#include "widgets/backdrop/BackdropView.h"

class PerformanceService;

// A picture blurred once into an off-screen image, then only scaled: the picture is decoded
// to fit the performance tier's backdrop width, blurred on a worker with sigma = blur x width /
// 1280 (none on the low tier), and drawn to cover the view, cropped, under black at the
// opacity dim. A new source bakes at once, a new blur 120 ms after the last change, a new dim
// never; a tier change bakes again. Until the first bake only the base colour and the dim show.
class BlurredImage : public BackdropView {
    Q_OBJECT
public:
    struct Source {
        enum class Kind { none, file, address, bytes };
        Kind kind = Kind::none;
        QString text; // file path or network address
        QByteArray bytes;

        static Source file(const QString& path) { return {Kind::file, path, {}}; }
        static Source address(const QString& url) { return {Kind::address, url, {}}; }
        static Source data(const QByteArray& bytes) { return {Kind::bytes, {}, bytes}; }
        bool operator==(const Source& other) const
        {
            return kind == other.kind && text == other.text && bytes == other.bytes;
        }
    };

    explicit BlurredImage(PerformanceService& performance, QWidget* parent = nullptr);

    void setSource(const Source& source);
    void setBlur(double blur);
    void setDim(double dim);
    void setBaseColor(const QColor& color);

    const Source& source() const { return m_source; }
    double blur() const { return m_blur; }
    double dim() const { return m_dim; }
    const QImage& bakedImage() const { return m_baked; }
    // The sigma the shown image was baked with (device pixels of the baked image).
    double bakedSigma() const { return m_bakedSigma; }
    // Bakes started and bakes shown since the view was made (tests).
    int bakesStarted() const { return m_bakesStarted; }
    int bakesShown() const { return m_bakesShown; }

    void paintLayer(QPainter& painter, const QRectF& area) override;
    bool settled() const override { return !m_pending; }

    // The blurred picture for `side` and sigma base (blur, or 0 on the low tier): decoded to
    // fit, blurred with sigma = base x width / 1280. Any thread.
    static QImage bake(const QImage& decoded, double sigmaBase, double* sigmaUsed = nullptr);

Q_SIGNALS:
    // After a bake was shown (tests and owners).
    void bakeShown();

private:
    void startBake();
    QCoro::Task<> runBake(quint64 generation, Source source, int side, double sigmaBase);

    PerformanceService& m_performance;
    Source m_source;
    double m_blur = 0;
    double m_dim = 0;
    QColor m_base;
    QImage m_baked;
    double m_bakedSigma = 0;
    quint64 m_bakeGeneration = 0;
    int m_bakesStarted = 0;
    int m_bakesShown = 0;
    bool m_pending = false;
    QTimer m_debounce;
};

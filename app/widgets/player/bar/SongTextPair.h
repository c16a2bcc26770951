#pragma once

#include <QString>
#include <QWidget>

class QVariantAnimation;

// A title above an artist, each on one line cut with an ellipsis. A new song's pair fades in
// while rising from a quarter of its height below as the old one fades out.
class SongTextPair : public QWidget {
    Q_OBJECT
public:
    explicit SongTextPair(QWidget* parent = nullptr);

    // Shows the texts of song `id`; only a different id animates.
    void show(const QString& id, const QString& title, const QString& artist);
    void setFonts(int titlePx, int titleWeight, int artistPx);
    void setArtistColor(const QColor& color);
    QString title() const { return m_now.title; }
    QString artist() const { return m_now.artist; }
    bool switching() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Texts {
        QString id;
        QString title;
        QString artist;
    };
    void paintTexts(QPainter& painter, const Texts& texts, double dy, double opacity);

    Texts m_now;
    Texts m_before;
    bool m_first = true;
    double m_progress = 1;
    int m_titlePx = 14;
    int m_titleWeight = 600;
    int m_artistPx = 12;
    QColor m_artistColor = QColor(255, 255, 255, 179);
    QVariantAnimation* m_animation = nullptr;
};

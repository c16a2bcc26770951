#pragma once

#include <QColor>
#include <QWidget>

class QVBoxLayout;

// A rounded card of the downloader tab: the translucent accent glass, or an orange, red or
// amber signal card. Its content goes into body().
class DownloaderCard : public QWidget {
public:
    enum class Tone { glass, orange, red, amber };

    DownloaderCard(Tone tone, const QColor& accent, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return m_body; }
    Tone tone() const { return m_tone; }
    void setAccent(const QColor& accent);
    // The fill and border of a tone.
    static QColor fillOf(Tone tone, const QColor& accent);
    static QColor borderOf(Tone tone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone m_tone;
    QColor m_accent;
    QVBoxLayout* m_body;
};

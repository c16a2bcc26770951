#pragma once

#include <QCoroTask>
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/library/Lyrics.h"
#include "models/library/Song.h"

class BusySpinner;
class LyricsService;
class PlayerService;

// The scrolling lyrics pane: follows the player's position 300 ms ahead, lights up the current
// line and scrolls it to 0.4 of the height, seeks when a timed line is tapped. For 4 s after the
// user scrolls (wheel, drag) it does not scroll by itself. The highlight changes only when the
// line changes, so position updates within a line repaint nothing.
class LyricsView : public QWidget {
    Q_OBJECT
public:
    enum class Showing { noSong, loading, none, lyrics };
    static constexpr qint64 lookAheadMs = 300;
    static constexpr qint64 userPauseMs = 4000;
    static constexpr int scrollMs = 450;
    static constexpr int colourMs = 250;
    static constexpr double anchorShare = 0.4;
    static constexpr int tailSpace = 120;

    LyricsView(
        PlayerService* player, LyricsService* lyrics, double fontSize, QMargins inset, QWidget* parent = nullptr);

    void setPlayer(PlayerService* player);
    // Milliseconds since the epoch (tests).
    void setClock(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }

    Showing showing() const;
    const std::optional<Lyrics>& lyrics() const { return m_lyrics; }
    int currentIndex() const { return m_current; }
    double scrollOffset() const { return m_offset; }
    bool autoScrolling() const { return m_scroll.state() == QAbstractAnimation::Running; }
    qint64 pauseUntil() const { return m_pauseUntil; }
    // Where line i lies in the view now (empty when there is none).
    QRect lineRect(int index) const;
    // How often the lines were rendered (repaints from behind only copy the last rendering).
    int paintCount() const { return m_paints; }

    // What the user does (the mouse calls these; tests too).
    void userScroll(double dy);
    void tapLine(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        int top = 0;
        int height = 0;
    };
    void redraw();
    void onPlayer();
    void load();
    QCoro::Task<> lookUp(Song song, std::optional<std::chrono::milliseconds> hint, quint64 serial);
    void relayout();
    void scrollTo(int index);
    void setOffset(double offset);
    double maxOffset() const;
    int lineAt(QPoint point) const;
    QFont lineFont() const;
    QColor lineColor(int index) const;
    qint64 now() const;

    QPointer<PlayerService> m_player;
    QPointer<LyricsService> m_lyricsService;
    QMetaObject::Connection m_listening;
    double m_fontSize;
    QMargins m_inset;
    std::optional<QString> m_loadedId;
    bool m_hasLookup = false;
    bool m_lookupDone = false;
    quint64 m_serial = 0;
    std::optional<Lyrics> m_lyrics;
    int m_current = -2;
    int m_previous = -2;
    QList<Line> m_lines;
    int m_contentHeight = 0;
    qint64 m_pauseUntil = 0;
    double m_offset = 0;
    QVariantAnimation m_scroll;
    QVariantAnimation m_colour;
    std::optional<QPoint> m_pressAt;
    bool m_dragging = false;
    double m_dragStartOffset = 0;
    bool m_started = false;
    int m_paints = 0;
    QImage m_layer;
    bool m_layerStale = true;
    // The message shown without lines, and what it was drawn for.
    QImage m_message;
    QString m_messageKey;
    BusySpinner* m_spinner;
    std::function<qint64()> m_now;
};

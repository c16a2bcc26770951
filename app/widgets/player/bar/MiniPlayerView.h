#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

class Artwork;
class DesktopIntegration;
class ElidedText;
class IconButton;
class PlayerService;
class ProgressLine;

// The whole window in mini mode: cover, title and artist (both drag the window; a double tap
// goes back to the full window), previous, play/pause, next, back-to-full, close and a progress
// line. It follows the player's progress and changes its widgets in place.
class MiniPlayerView : public QWidget {
    Q_OBJECT
public:
    MiniPlayerView(PlayerService* player, DesktopIntegration* desktop, QWidget* parent = nullptr);

    // Leaves mini mode, then asks the host to close: the view may be gone after the first step,
    // so nothing of it is touched.
    static QCoro::Task<> closeFromMini(QPointer<DesktopIntegration> desktop);

    Artwork* cover() const { return m_cover; }
    ElidedText* titleLabel() const { return m_title; }
    ElidedText* artistLabel() const { return m_artist; }
    IconButton* previousButton() const { return m_previous; }
    IconButton* playButton() const { return m_play; }
    IconButton* nextButton() const { return m_next; }
    IconButton* exitButton() const { return m_exit; }
    IconButton* closeButton() const { return m_close; }
    ProgressLine* progressLine() const { return m_progress; }
    QWidget* coverDragArea() const { return m_coverArea; }
    QWidget* textDragArea() const { return m_textArea; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void retranslate();
    void leaveMini();
    void startDrag();

    QPointer<PlayerService> m_player;
    QPointer<DesktopIntegration> m_desktop;
    QString m_shownId;
    bool m_hadSong = false;
    QWidget* m_coverArea;
    Artwork* m_cover;
    QWidget* m_textArea;
    ElidedText* m_title;
    ElidedText* m_artist;
    IconButton* m_previous;
    IconButton* m_play;
    IconButton* m_next;
    IconButton* m_exit;
    IconButton* m_close;
    ProgressLine* m_progress;
};

#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class Artwork;
class IconButton;
class QHBoxLayout;

// What a song row shares: the 48 px cover, the title and artist on one line each, a row of
// trailing controls, the selected highlight, and tap and long-press handling.
class SongRow : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    explicit SongRow(QWidget* parent = nullptr);

    Artwork* artwork() const { return m_artwork; }
    QString titleText() const { return m_title; }
    QString subtitleText() const { return m_subtitle; }
    bool titleHighlighted() const { return m_highlightTitle; }

    QSize sizeHint() const override;

    // What a tap and a long press run (none: nothing).
    void setTapAction(Action tap) { m_tap = std::move(tap); }
    void setLongPressAction(Action hold) { m_hold = std::move(hold); }
    // A tap and a long press as a test or the keyboard makes them.
    void tap();
    void longPress();

Q_SIGNALS:
    // Pressed and held (also when no long-press action is set: a list may start a drag).
    void held();

protected:
    // Text of the row; the subtitle is the artist, or "unknown_artist" when empty.
    void setTexts(const QString& title, const QString& artist, bool highlight);
    void setHighlighted(bool selected);
    QHBoxLayout* trailing() const { return m_trailing; }
    // A grey heart, filled in the accent colour while `liked`.
    static void showHeart(IconButton* heart, bool liked);
    IconButton* makeButton(const QString& icon, const QString& tooltipKey);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    Artwork* m_artwork;
    QWidget* m_text;
    QHBoxLayout* m_trailing;
    QString m_title;
    QString m_artist;
    QString m_subtitle;
    bool m_highlightTitle = false;
    bool m_selected = false;
    bool m_pressed = false;
    bool m_heldDown = false;
    QTimer m_holdTimer;
    Action m_tap;
    Action m_hold;
};

#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <optional>

#include "models/library/LocalSong.h"
#include "screens/common/Route.h"
#include "services/locale/TextKey.h"

class Artwork;
class QHBoxLayout;
class QLabel;

// Sizes and colours of the Home page's cards and carousels.
namespace HomeStyle {
inline constexpr int cardWidth = 150;
inline constexpr int cardCover = 150;
inline constexpr int cardHeight = cardCover + 8 + 20 + 18;
inline constexpr double cardRadius = 14;
inline constexpr int carouselCard = 140;
inline constexpr double carouselRadius = 12;
inline constexpr int badgeSide = 30;
inline constexpr int carouselShown = 10;
inline constexpr int stripGap = 14;
inline constexpr int pagePadding = 20;
inline constexpr int playerBarRoom = 96;
inline constexpr int greetingPx = 30;
inline constexpr int sectionTitlePx = 20;
inline constexpr int pullThreshold = 240;
inline constexpr int dragPullPx = 90;
} // namespace HomeStyle

// An action card of the Home page: it stands above the carousel of its section while that is
// shown, and opens its page. Its title may name the year ("{year}").
struct HomeActionCard {
    // The section: HomeLayout::played or HomeLayout::most.
    QString section;
    // The card is called name + "Card", its button "open" + the name with a capital.
    QString name;
    QString icon;
    TextKey title;
    TextKey subtitle;
    Route (*page)();
};

// In the order they stand.
const QList<HomeActionCard>& homeActionCards();

// A horizontal strip of cards that scrolls sideways (the wheel scrolls it too).
class HomeStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit HomeStrip(int height, QWidget* parent = nullptr);
    void add(QWidget* card);
    QList<QWidget*> cards() const { return m_cards; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QHBoxLayout* m_row;
    QList<QWidget*> m_cards;
};

// A square card with a picture or an icon on a gradient, a title and a subtitle.
class HomeCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit HomeCard(QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);
    // A picture file decoded at the Home card width, or none for the icon.
    void setPicture(const std::optional<QString>& path);
    void setIconName(const QString& icon);
    void setGradient(const QColor& top, const QColor& bottom);
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    bool hasPicture() const { return !m_picture.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_subtitle;
    QString m_icon;
    QImage m_picture;
    QColor m_top;
    QColor m_bottom;
};

// One song of a carousel: its cover with a play or equaliser badge, the title and the artist.
class CarouselCard : public QAbstractButton {
    Q_OBJECT
public:
    CarouselCard(const LocalSong& song, QWidget* parent = nullptr);

    void setPlaying(bool playing);
    bool playing() const { return m_playing; }
    const LocalSong& song() const { return m_song; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeBadge();

    LocalSong m_song;
    Artwork* m_cover;
    QWidget* m_badge;
    bool m_playing = false;
};

// The first ten songs of a list as cards; a tap plays the whole list from that card.
class HomeCarousel : public HomeStrip {
    Q_OBJECT
public:
    using Play = std::function<void(const QList<LocalSong>& list, int index)>;
    HomeCarousel(QList<LocalSong> list, Play play, QWidget* parent = nullptr);

    // The playing marks follow the player in place.
    void follow(const QString& currentId, bool playing);
    QList<CarouselCard*> songCards() const;
    const QList<LocalSong>& list() const { return m_list; }

private:
    QList<LocalSong> m_list;
};

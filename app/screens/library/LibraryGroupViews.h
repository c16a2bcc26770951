#pragma once

#include <QAbstractButton>
#include <QList>
#include <functional>

#include "services/library/SongGroup.h"

class Artwork;

// One artist of the Library tab's artists view: a round cover, the name, the song count and
// an arrow.
class ArtistGroupRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit ArtistGroupRow(QWidget* parent = nullptr);
    void setGroup(const SongGroup& group);
    QString name() const { return m_name; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Artwork* m_cover;
    QString m_name;
    QString m_count;
};

// One line of the albums grid: up to `columns` album tiles (cover, name, artist).
class AlbumGridRow : public QWidget {
    Q_OBJECT
public:
    using Open = std::function<void(int groupIndex)>;

    explicit AlbumGridRow(QWidget* parent = nullptr);
    // Shows groups[first .. first + columns) at `tileWidth` each.
    void setTiles(const QList<SongGroup>& groups, int first, int columns, int tileWidth, Open open);
    int tileCount() const;

    // The grid's shape for a width: tiles at most 180 px wide, aspect 0.74.
    static int columnsFor(int width);
    static int tileWidthFor(int width, int columns);
    static int rowHeightFor(int tileWidth);
};

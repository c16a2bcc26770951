#pragma once

#include <QObject>

#include "services/media/CoverArt.h"
#include "services/media/CoverPalette.h"

// The picture caches of one run of the program: the covers of local files and the colours of
// covers. Made before the first service or view that shows a picture and gone after the last;
// services are handed what they use, views deep in a page find it through a PictureScope.
class PictureCaches : public QObject {
    Q_OBJECT
public:
    explicit PictureCaches(QObject* parent = nullptr);
    ~PictureCaches() override;

    CoverArt& covers() { return m_covers; }
    CoverPalette& palettes() { return m_palettes; }

private:
    CoverArt m_covers;
    CoverPalette m_palettes{m_covers};
};

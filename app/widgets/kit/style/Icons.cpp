#include "widgets/kit/style/Icons.h"

#include <QCache>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>
#include <cmath>
#include <utility>
#include <stdexcept>

QStringList Icons::all()
{
    return {playArrow, pause, skipNext, skipPrevious, shuffle, repeat, repeatOne, favorite, queueMusic, lyrics,
        musicNote, libraryMusic, album, person, people, search, home, settings, download, fileDownload, cloudDownload,
        cloudSync, sync, close, add, addCircle, remove, deleteIcon, edit, moreVert, moreHoriz, arrowBack, arrowForward,
        chevronLeft, chevronRight, expandMore, expandLess, check, checkCircle, error, warning, info, help, supportAgent,
        addPhotoAlternate, radioButtonUnchecked, forum, description, lightbulb, bolt, bugReport, feedback, chatBubble,
        contentCopy, openInNew, image, blurOn, volumeUp, volumeOff, volumeDown, speed, equalizer, graphicEq, tune,
        alarm, timer, bedtime, hourglassEmpty, pictureInPictureAlt, fullscreen, fullscreenExit, minimizeWindow,
        cropSquare, filterNone, playlistAdd, playlistPlay, playlistAddCheck, queue, folder, folderOpen, createNewFolder,
        driveFileMove, autoAwesome, workspacePremium, star, verified, logout, login, lock, lockOpen, visibility,
        visibilityOff, email, vpnKey, devices, computer, adminPanelSettings, shield, refresh, restartAlt, update,
        newReleases, celebration, cake, headphones, keyboard, keyboardCommandKey, videoLibrary, smartDisplay, language,
        translate, palette, darkMode, wallpaper, storage, memory, dns, wifi, link, contentPaste, gavel, allInclusive,
        playCircle, ondemandVideo, share, upload, history, schedule, sort, swapVert, dragHandle, dragIndicator, mic,
        trendingUp, insights, barChart, leaderboard, gridView, viewList, menu, accountCircle, manageAccounts, personAdd,
        group, dashboard, send, done, cancel, block, save, libraryAdd, musicOff, radio, explore, queuePlayNext, replay};
}

QString Icons::family()
{
    static const QString loaded = [] {
        // The database is filled before our copy joins it, so our copy is the one the family
        // resolves to: the system's copies of the same family may be WOFF2, which FreeType
        // decompresses on first use.
        QFontDatabase::families();
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    if (loaded.isEmpty())
        throw std::runtime_error("the Material Icons font is missing from the resources");
    return loaded;
}

QFont Icons::font(double pixelSize)
{
    QFont font(family());
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setStyleStrategy(QFont::PreferAntialias);
    // Ligatures turn the name into its glyph; kerning or spacing must not split it.
    font.setKerning(false);
    return font;
}

bool Icons::mirrorsInRightToLeft(const QString& name)
{
    static const QStringList directional{arrowBack, arrowForward, chevronLeft, chevronRight, send, login, logout};
    return directional.contains(name);
}

namespace {

// The glyph as text, centred in `rect`: shaping the ligature is the dear part of an icon.
void drawGlyph(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, bool mirrored)
{
    painter.save();
    if (mirrored) {
        painter.translate(rect.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    painter.setFont(Icons::font(qMin(rect.width(), rect.height())));
    painter.setPen(color);
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

// A QFont at a new size asks fontconfig again for the face's drawing settings (about half a
// millisecond each, and the first frame holds a dozen icon sizes); a raw font resized from one
// loaded face keeps that face's settings. GUI thread only: raw fonts belong to their thread.
class SizedFaces {
public:
    // Kept for the process like the icon pictures: a pure drawing cache of the one icon face.
    static SizedFaces& forProcess()
    {
        SizedFaces*& faces = current();
        if (!faces) {
            faces = new SizedFaces;
            // Gone with the toolkit: a face outliving it would be freed after FreeType.
            qAddPostRoutine([] { delete std::exchange(current(), nullptr); });
        }
        return *faces;
    }

    QRawFont at(int pixelSize)
    {
        auto found = m_sized.constFind(pixelSize);
        if (found != m_sized.constEnd())
            return *found;
        if (!m_base.isValid())
            m_base = QRawFont::fromFont(Icons::font(pixelSize));
        QRawFont face = m_base;
        face.setPixelSize(pixelSize);
        m_sized.insert(pixelSize, face);
        return face;
    }

    // Whether the name shapes to one glyph of the face; a word the font does not know is drawn
    // as text, with the fallback fonts a raw font lacks.
    bool isOneGlyph(const QString& name, const QRawFont& face)
    {
        auto found = m_oneGlyph.constFind(name);
        if (found != m_oneGlyph.constEnd())
            return *found;
        QTextLayout layout(name);
        layout.setRawFont(face);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        const bool one =
            runs.size() == 1 && runs.first().glyphIndexes().size() == 1 && runs.first().glyphIndexes().first() != 0;
        m_oneGlyph.insert(name, one);
        return one;
    }

private:
    static SizedFaces*& current()
    {
        static SizedFaces* faces = nullptr;
        return faces;
    }

    QRawFont m_base;
    QHash<int, QRawFont> m_sized;
    QHash<QString, bool> m_oneGlyph;
};

// As drawGlyph, laid out as QPainter::drawText lays out one line centred in a rect (clipped to
// it when the line overflows), from the resized face. On a scaled picture (a pixel ratio other
// than 1) text takes other glyph images than the raw face: drawn as text there.
void drawSizedGlyph(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, bool mirrored)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const int pixelSize = qMax(1, qRound(qMin(rect.width(), rect.height())));
    SizedFaces& faces = SizedFaces::forProcess();
    const QRawFont face = ratio == 1 ? faces.at(pixelSize) : QRawFont();
    if (!face.isValid() || !faces.isOneGlyph(name, face)) {
        drawGlyph(painter, rect, name, color, mirrored);
        return;
    }
    QTextLayout layout(name);
    layout.setRawFont(face);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const qreal height = line.height();
    const qreal width = line.naturalTextWidth();
    const qreal yoff = (rect.height() - height) / 2;
    const QRectF bounds(rect.x() + (rect.width() - width) / 2, rect.y() + yoff, width, height);

    painter.save();
    if (mirrored) {
        painter.translate(rect.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    if (!rect.contains(bounds))
        painter.setClipRect(rect, Qt::IntersectClip);
    painter.setPen(color);
    painter.setLayoutDirection(Qt::LeftToRight);
    line.draw(&painter, QPointF(rect.x() + (rect.width() - line.horizontalAdvance()) / 2, rect.y() + yoff));
    painter.restore();
}

// Everything a drawn glyph depends on. The rect's place enters only as its fraction of a device
// pixel: a whole-pixel shift moves the same picture.
struct PictureKey {
    QString name;
    QRgb color;
    qint64 width;
    qint64 height;
    qint64 fractionX;
    qint64 fractionY;
    qint64 ratio;
    bool mirrored;
    bool antialiased;
    bool operator==(const PictureKey&) const = default;
};

size_t qHash(const PictureKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.color, key.width, key.height, key.fractionX, key.fractionY, key.ratio,
        key.mirrored, key.antialiased);
}

// A glyph drawn once into a picture with room around it (a glyph may reach past its rect).
struct Picture {
    QImage image;
    int margin = 0;
};

constexpr double keyUnit = 1024;
constexpr qint64 cacheBytes = 4 << 20;

qint64 inUnits(double value)
{
    return std::llround(value * keyUnit);
}

// A pure drawing cache, kept for the process: a picture depends on nothing but its key.
QCache<PictureKey, Picture>& pictures()
{
    static QCache<PictureKey, Picture> cache(cacheBytes);
    return cache;
}

bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

void Icons::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color)
{
    const double side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    const bool mirrored = painter.layoutDirection() == Qt::RightToLeft && mirrorsInRightToLeft(name);
    QPaintDevice* device = painter.device();
    // A scaled or turned painter (an icon growing in) draws the glyph itself: its pictures would
    // differ on every frame.
    if (!device || painter.worldTransform().type() > QTransform::TxTranslate || painter.viewTransformEnabled()
        || !onGuiThread()) {
        drawGlyph(painter, rect, name, color, mirrored);
        return;
    }
    const double ratio = device->devicePixelRatioF();
    const QPointF logical = painter.worldTransform().map(rect.topLeft());
    const QPointF exact = logical * ratio;
    const QPointF whole(std::floor(exact.x()), std::floor(exact.y()));
    const QPointF fraction = exact - whole;
    const PictureKey key{name, color.rgba(), inUnits(rect.width()), inUnits(rect.height()), inUnits(fraction.x()),
        inUnits(fraction.y()), inUnits(ratio), mirrored, painter.testRenderHint(QPainter::TextAntialiasing)};
    Picture* picture = pictures().object(key);
    if (!picture) {
        auto made = std::make_unique<Picture>();
        made->margin = int(std::ceil(side * ratio / 4)) + 1;
        const QSize size(int(std::ceil(fraction.x() + rect.width() * ratio)) + 2 * made->margin,
            int(std::ceil(fraction.y() + rect.height() * ratio)) + 2 * made->margin);
        made->image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        made->image.setDevicePixelRatio(ratio);
        made->image.fill(Qt::transparent);
        {
            QPainter inner(&made->image);
            inner.setRenderHints(painter.renderHints());
            const QPointF origin = (fraction + QPointF(made->margin, made->margin)) / ratio;
            drawSizedGlyph(inner, QRectF(origin, rect.size()), name, color, mirrored);
        }
        const qint64 bytes = made->image.sizeInBytes();
        picture = made.get();
        if (!pictures().insert(key, made.release(), bytes)) {
            drawGlyph(painter, rect, name, color, mirrored);
            return;
        }
    }
    painter.save();
    painter.resetTransform();
    painter.drawImage((whole - QPointF(picture->margin, picture->margin)) / ratio, picture->image);
    painter.restore();
}

QPixmap Icons::pixmap(const QString& name, int pixelSize, const QColor& color, double devicePixelRatio)
{
    const int device = qMax(1, qRound(pixelSize * devicePixelRatio));
    QPixmap pixmap(device, device);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(0, 0, pixelSize, pixelSize), name, color);
    return pixmap;
}

QIcon Icons::icon(const QString& name, const QColor& color, int pixelSize)
{
    QIcon icon;
    icon.addPixmap(pixmap(name, pixelSize, color, 1));
    icon.addPixmap(pixmap(name, pixelSize, color, 2));
    return icon;
}

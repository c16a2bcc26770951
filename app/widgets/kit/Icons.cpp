/*
 * Draws icon glyphs from a Material Icons font in the resources, where each icon name is text that
 * the font's ligatures turn into one glyph. family loads the font on first use and throws when it
 * is missing. font builds on family, paint on font, and pixmap and icon on paint. paint also
 * mirrors a few directional glyphs when the painter runs right to left.
 */
#include "widgets/kit/Icons.h"

#include <QFontDatabase>
#include <QPainter>
#include <stdexcept>

QStringList Icons::all()
{
    return {playArrow, pause, skipNext, skipPrevious, shuffle, repeat, repeatOne, favorite, queueMusic, lyrics, musicNote, libraryMusic, album, person, people, search, home, settings, download, fileDownload, cloudDownload, cloudSync, sync, close, add, addCircle, remove, deleteIcon, edit, moreVert, moreHoriz, arrowBack, arrowForward, chevronLeft, chevronRight, expandMore, expandLess, check, checkCircle, error, warning, info, help, supportAgent, addPhotoAlternate, radioButtonUnchecked, forum, description, lightbulb, bolt, bugReport, feedback, chatBubble, contentCopy, openInNew, image, blurOn, volumeUp, volumeOff, volumeDown, speed, equalizer, graphicEq, tune, alarm, timer, bedtime, hourglassEmpty, pictureInPictureAlt, fullscreen, fullscreenExit, minimizeWindow, cropSquare, filterNone, playlistAdd, playlistPlay, playlistAddCheck, queue, folder, folderOpen, createNewFolder, driveFileMove, autoAwesome, workspacePremium, star, verified, logout, login, lock, lockOpen, visibility, visibilityOff, email, vpnKey, devices, computer, adminPanelSettings, shield, refresh, restartAlt, update, newReleases, celebration, cake, headphones, keyboard, keyboardCommandKey, videoLibrary, smartDisplay, language, translate, palette, darkMode, wallpaper, storage, memory, dns, wifi, link, contentPaste, gavel, allInclusive, playCircle, ondemandVideo, share, upload, history, schedule, sort, swapVert, dragHandle, dragIndicator, mic, trendingUp, insights, barChart, leaderboard, gridView, viewList, menu, accountCircle, manageAccounts, personAdd, group, dashboard, send, done, cancel, block, save, libraryAdd, musicOff, radio, explore, queuePlayNext, replay};
}

QString Icons::family()
{
    // The load runs once, as a function-local static; a failed load caches an empty name, so every
    // later call throws as well.
    static const QString loaded = [] {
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
    // Only these names flip in a right-to-left painter; every other glyph draws unchanged.
    static const QStringList directional{arrowBack, arrowForward, chevronLeft, chevronRight, send, login, logout};
    return directional.contains(name);
}

void Icons::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color)
{
    const double side = qMin(rect.width(), rect.height());
    // An empty or inverted rectangle draws nothing.
    if (side <= 0)
        return;
    const bool mirrored = painter.layoutDirection() == Qt::RightToLeft && mirrorsInRightToLeft(name);
    painter.save();
    if (mirrored) {
        // Translating by twice the centre's x and then scaling x by -1 maps x to 2c - x, a mirror
        // about the rect's vertical centre: with c = 12, x = 4 lands at 20.
        painter.translate(rect.center().x() * 2, 0);
        painter.scale(-1, 1);
    }
    // The pixel size is the rect's shorter side, so the glyph fills the square.
    painter.setFont(font(side));
    painter.setPen(color);
    // The name is laid out left to right whatever the painter's direction; any mirroring comes
    // from the transform above.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(rect, Qt::AlignCenter, name);
    // Restores the caller's transform, font, pen and direction.
    painter.restore();
}

QPixmap Icons::pixmap(const QString& name, int pixelSize, const QColor& color, double devicePixelRatio)
{
    // The backing store is in device pixels: 24 at ratio 2 gives 48 by 48, and the ratio makes it
    // draw as 24 logical pixels.
    const int device = qMax(1, qRound(pixelSize * devicePixelRatio));
    QPixmap pixmap(device, device);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Painted in logical coordinates; the pixmap's ratio scales them to device pixels.
    paint(painter, QRectF(0, 0, pixelSize, pixelSize), name, color);
    return pixmap;
}

QIcon Icons::icon(const QString& name, const QColor& color, int pixelSize)
{
    QIcon icon;
    // A 1x and a 2x pixmap, so QIcon can choose the sharper one on dense screens.
    icon.addPixmap(pixmap(name, pixelSize, color, 1));
    icon.addPixmap(pixmap(name, pixelSize, color, 2));
    return icon;
}

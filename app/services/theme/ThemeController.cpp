/*
 * Holds the appearance settings as stored settings that are shown at once and written afterwards.
 * Toggles, colours, style and image are stored immediately and shown back on a refusal; scale,
 * blur and dim are collected in m_pending and written together by the single-shot timer. The
 * backdrop helpers derive gradients, panel fills and the folder and names of copied background
 * images, and only those copies are ever deleted.
 */
#include "services/theme/ThemeController.h"

#include "services/common/AppPaths.h"
#include "services/common/Guard.h"
#include "services/store/PreferencesStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <exception>

namespace {

// Colours are kept as 32-bit ARGB; an older writer may have stored them sign-extended.
QRgb colourOf(qint64 stored)
{
    // Masking keeps the low 32 bits: a stored -16777216 (sign-extended 0xFF000000) becomes
    // 0xFF000000.
    return static_cast<QRgb>(static_cast<quint32>(stored & 0xFFFFFFFFLL));
}

} // namespace

ThemeController::ThemeController(PreferencesStore& store, QObject* parent)
    : QObject(parent), m_store(store), m_accent(store, PrefKeys::accentColor), m_scale(store, PrefKeys::uiScale),
      m_showArtwork(store, PrefKeys::showArtwork), m_style(store, PrefKeys::backgroundStyle),
      m_gradientA(store, PrefKeys::bgGradientA), m_gradientB(store, PrefKeys::bgGradientB),
      m_imagePath(store, PrefKeys::bgImagePath), m_blur(store, PrefKeys::bgBlur), m_dim(store, PrefKeys::bgDim)
{
    // Single-shot and restarted by every saveLater, so the write happens 400 ms after the last
    // move, not after the first.
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &ThemeController::flushPending);
    // Only shown, never stored, so the image style comes back once its file is present again.
    showClassicForAMissingImage();
}

QRgb ThemeController::accentRgb() const
{
    return colourOf(m_accent.value());
}

BackgroundStyle ThemeController::backgroundStyle() const
{
    // A stored position that names no style falls back to classic.
    return backgroundStyleAt(m_style.value()).value_or(BackgroundStyle::classic);
}

QColor ThemeController::gradientA() const
{
    return QColor::fromRgba(colourOf(m_gradientA.value()));
}

QColor ThemeController::gradientB() const
{
    return QColor::fromRgba(colourOf(m_gradientB.value()));
}

std::optional<QString> ThemeController::imagePath() const
{
    if (m_imagePath.value().isEmpty())
        return std::nullopt;
    return m_imagePath.value();
}

std::optional<QLinearGradient> ThemeController::backgroundGradient() const
{
    const BackgroundStyle style = backgroundStyle();
    if (style == BackgroundStyle::gradient) {
        const QRgb accent = accentRgb();
        // Top to bottom over the painted rectangle. With accent 0xFFFF0000, the top stop is 0.22
        // of the way from base 18,18,18 to the accent: red 18 + 237 × 0.22 ≈ 70, green and blue 18
        // − 18 × 0.22 ≈ 14.
        QLinearGradient g(0.5, 0.0, 0.5, 1.0);
        g.setCoordinateMode(QGradient::ObjectMode);
        g.setColorAt(0.0, QColor::fromRgba(blend(baseColor, accent, 0.22)));
        g.setColorAt(0.45, QColor::fromRgba(blend(baseColor, accent, 0.06)));
        g.setColorAt(1.0, QColor::fromRgba(baseColor));
        return g;
    }
    if (style == BackgroundStyle::customGradient) {
        QLinearGradient g(0.0, 0.0, 1.0, 1.0);
        g.setCoordinateMode(QGradient::ObjectMode);
        g.setColorAt(0.0, gradientA());
        g.setColorAt(1.0, gradientB());
        return g;
    }
    return std::nullopt;
}

QColor ThemeController::panelColor() const
{
    switch (backgroundStyle()) {
    case BackgroundStyle::amoled: return QColor::fromRgba(amoledPanel);
    case BackgroundStyle::classic: return QColor::fromRgba(classicPanel);
    default: return QColor::fromRgba(otherPanel);
    }
}

void ThemeController::load()
{
    m_accent.load();
    m_scale.load();
    m_showArtwork.load();
    m_style.load();
    // A leftover key is removed when present; a refused removal is ignored so it does not stop the
    // rest of the load.
    if (m_store.contains(PrefKeys::tileRadius)) {
        try {
            m_store.remove(PrefKeys::tileRadius);
        } catch (const PreferencesError&) {
            // An unused leftover; the next load tries again.
        }
    }
    m_gradientA.load();
    m_gradientB.load();
    m_imagePath.load();
    m_blur.load();
    m_dim.load();
    // Run again because the reloaded style or path may now name a missing picture.
    showClassicForAMissingImage();
    Q_EMIT changed();
}

void ThemeController::showClassicForAMissingImage()
{
    const std::optional<QString> image = imagePath();
    if (backgroundStyle() == BackgroundStyle::image && (!image || !QFileInfo(*image).isFile()))
        m_style.show(backgroundStylePosition(BackgroundStyle::classic));
}

namespace {

// Runs the write; when the store refuses, `undo` puts back what was shown before and the error
// goes on to the caller, who says so.
template <typename Write, typename Undo>
void storeOrUndo(Write write, Undo undo)
{
    try {
        write();
    } catch (const PreferencesError&) {
        undo();
        throw;
    }
}

// Shows `value`, tells with `told`, then stores it; a refusal shows the value before again.
template <typename T, typename Told>
void showThenStore(StoredSetting<T>& setting, const T& value, Told told)
{
    // Captured before showing, so the undo restores what was on screen before this call.
    const T before = setting.value();
    setting.show(value);
    told();
    storeOrUndo([&] { setting.save(); },
        [&] {
            setting.show(before);
            told();
        });
}

} // namespace

void ThemeController::setAccentColor(QColor color)
{
    // rgba() is an unsigned 32-bit value, so the qint64 holds it as a positive number.
    showThenStore(m_accent, qint64(color.rgba()), [this] { Q_EMIT changed(); });
}

void ThemeController::setScale(double scale)
{
    // Out-of-range scales are pinned: 2.0 is stored as 1.5 and 0.5 as 0.8.
    saveLater(m_scale, std::clamp(scale, minScale, maxScale));
}

void ThemeController::setShowArtwork(bool show)
{
    showThenStore(m_showArtwork, show, [this] { Q_EMIT changed(); });
}

void ThemeController::setBackgroundStyle(BackgroundStyle style)
{
    showThenStore(m_style, qint64(backgroundStylePosition(style)), [this] { Q_EMIT changed(); });
}

void ThemeController::setGradientColors(std::optional<QColor> a, std::optional<QColor> b)
{
    // An absent colour keeps the one shown; both settings are written either way.
    if (a)
        m_gradientA.show(a->rgba());
    if (b)
        m_gradientB.show(b->rgba());
    Q_EMIT changed();
    storeOrUndo(
        [&] {
            m_gradientA.save();
            m_gradientB.save();
        },
        [&] {
            // The first colour may have been kept before the second failed.
            m_gradientA.load();
            m_gradientB.load();
            Q_EMIT changed();
        });
}

void ThemeController::setImage(QString path)
{
    const std::optional<QString> previous = imagePath();
    // The shown position, which may be the classic one shown in place of a missing image.
    const qint64 before = m_style.value();
    m_imagePath.show(path);
    m_style.show(backgroundStylePosition(BackgroundStyle::image));
    Q_EMIT changed();
    storeOrUndo(
        [&] {
            m_imagePath.save();
            m_style.save();
        },
        [&] {
            // The path is reloaded from the store, while the style goes back to the position shown
            // before the call.
            m_imagePath.load();
            m_style.show(before);
            Q_EMIT changed();
        });
    // Only our own earlier copy goes; a user's picture or any other path is never deleted.
    if (previous && *previous != path && isOwnBackgroundCopy(*previous))
        QFile::remove(*previous);
}

void ThemeController::setBlur(double blur)
{
    saveLater(m_blur, blur);
}

void ThemeController::setDim(double dim)
{
    saveLater(m_dim, dim);
}

void ThemeController::saveLater(StoredSetting<double>& setting, double value)
{
    setting.show(value);
    Q_EMIT changed();
    // A setting moved several times is listed once, keeping the order of its first move.
    if (!m_pending.contains(&setting))
        m_pending.append(&setting);
    m_saveTimer.start();
}

void ThemeController::flushPending()
{
    // Taking the list leaves m_pending empty before any write, so the next slider move starts a
    // new batch.
    const auto pending = std::exchange(m_pending, {});
    QStringList keys;
    std::exception_ptr refused;
    for (StoredSetting<double>* setting : pending) {
        try {
            setting->save();
            // Only settings actually written are reported; a refused one is reloaded and left out.
            keys.append(setting->key().name);
        } catch (const PreferencesError&) {
            // The look goes back to the stored value, as a new start would show it.
            refused = std::current_exception();
            setting->load();
        }
    }
    // Views are told again only when a refused value was put back.
    if (refused)
        Q_EMIT changed();
    Q_EMIT realsSaved(keys);
    // Said to the user like any refused change; nothing waits for this timer to end.
    if (refused)
        Guard::run([&] { std::rethrow_exception(refused); });
}

QRgb ThemeController::blend(QRgb from, QRgb to, double amount)
{
    // Each channel rounds and is bounded to 0..255: from 18 to 255 at 0.22 gives 70.
    const auto mix = [amount](int a, int b) { return qBound(0, qRound(a + (b - a) * amount), 255); };
    return qRgba(mix(qRed(from), qRed(to)), mix(qGreen(from), qGreen(to)), mix(qBlue(from), qBlue(to)),
        mix(qAlpha(from), qAlpha(to)));
}

QString ThemeController::backgroundCopyPath(const QString& pickedPath, qint64 epochMs)
{
    const QString name = QFileInfo(pickedPath).fileName();
    // The extension is taken from the last dot of the file name: "sunset.png" at 123 ms gives
    // "background_123.png", "a.tar.gz" keeps ".gz" and "photo" gets ".jpg".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QStringLiteral(".jpg") : name.mid(dot);
    return QDir(AppPaths::appSupportDir()).filePath(backgroundCopyPrefix + QString::number(epochMs) + extension);
}

bool ThemeController::isOwnBackgroundCopy(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.fileName().startsWith(backgroundCopyPrefix) || !info.isFile())
        return false;
    // Canonical paths resolve links and "..", so the folder is compared where it really is; a
    // folder that cannot be resolved gives empty text and is refused.
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return !folder.isEmpty() && folder == QDir(AppPaths::appSupportDir()).canonicalPath();
}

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
    return static_cast<QRgb>(static_cast<quint32>(stored & 0xFFFFFFFFLL));
}

} // namespace

ThemeController::ThemeController(PreferencesStore& store, QObject* parent) : QObject(parent), m_store(store)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &ThemeController::flushPending);
}

std::optional<QLinearGradient> ThemeController::backgroundGradient() const
{
    if (m_style == BackgroundStyle::gradient) {
        QLinearGradient g(0.5, 0.0, 0.5, 1.0);
        g.setCoordinateMode(QGradient::ObjectMode);
        g.setColorAt(0.0, QColor::fromRgba(blend(baseColor, m_accent, 0.22)));
        g.setColorAt(0.45, QColor::fromRgba(blend(baseColor, m_accent, 0.06)));
        g.setColorAt(1.0, QColor::fromRgba(baseColor));
        return g;
    }
    if (m_style == BackgroundStyle::customGradient) {
        QLinearGradient g(0.0, 0.0, 1.0, 1.0);
        g.setCoordinateMode(QGradient::ObjectMode);
        g.setColorAt(0.0, QColor::fromRgba(m_gradientA));
        g.setColorAt(1.0, QColor::fromRgba(m_gradientB));
        return g;
    }
    return std::nullopt;
}

QColor ThemeController::panelColor() const
{
    switch (m_style) {
    case BackgroundStyle::amoled: return QColor::fromRgba(amoledPanel);
    case BackgroundStyle::classic: return QColor::fromRgba(classicPanel);
    default: return QColor::fromRgba(otherPanel);
    }
}

void ThemeController::load()
{
    PreferencesStore& prefs = m_store;
    if (const auto accent = prefs.find(PrefKeys::accentColor))
        m_accent = colourOf(*accent);
    m_scale = prefs.get(PrefKeys::uiScale);
    m_showArtwork = prefs.get(PrefKeys::showArtwork);
    if (const auto position = prefs.find(PrefKeys::backgroundStyle)) {
        if (const auto style = backgroundStyleAt(*position))
            m_style = *style;
    }
    if (prefs.contains(PrefKeys::tileRadius)) {
        try {
            prefs.remove(PrefKeys::tileRadius);
        } catch (const PreferencesError&) {
            // An unused leftover; the next load tries again.
        }
    }
    if (const auto a = prefs.find(PrefKeys::bgGradientA))
        m_gradientA = colourOf(*a);
    if (const auto b = prefs.find(PrefKeys::bgGradientB))
        m_gradientB = colourOf(*b);
    m_imagePath = prefs.find(PrefKeys::bgImagePath);
    m_blur = std::clamp(prefs.get(PrefKeys::bgBlur), 0.0, maxBlur);
    m_dim = std::clamp(prefs.get(PrefKeys::bgDim), 0.0, maxDim);
    // An image style whose picture is gone shows the classic backdrop this run only.
    if (m_style == BackgroundStyle::image && (!m_imagePath || !QFileInfo(*m_imagePath).isFile()))
        m_style = BackgroundStyle::classic;
    Q_EMIT changed();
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

} // namespace

void ThemeController::setAccentColor(QColor color)
{
    const QRgb before = m_accent;
    m_accent = color.rgba();
    Q_EMIT changed();
    storeOrUndo([&] { m_store.set(PrefKeys::accentColor, static_cast<qint64>(m_accent)); },
        [&] {
            m_accent = before;
            Q_EMIT changed();
        });
}

void ThemeController::setScale(double scale)
{
    m_scale = std::clamp(scale, minScale, maxScale);
    Q_EMIT changed();
    saveDouble(PrefKeys::uiScale, m_scale);
}

void ThemeController::setShowArtwork(bool show)
{
    const bool before = m_showArtwork;
    m_showArtwork = show;
    Q_EMIT changed();
    storeOrUndo([&] { m_store.set(PrefKeys::showArtwork, show); },
        [&] {
            m_showArtwork = before;
            Q_EMIT changed();
        });
}

void ThemeController::setBackgroundStyle(BackgroundStyle style)
{
    const BackgroundStyle before = m_style;
    m_style = style;
    Q_EMIT changed();
    storeOrUndo([&] { m_store.set(PrefKeys::backgroundStyle, backgroundStylePosition(style)); },
        [&] {
            m_style = before;
            Q_EMIT changed();
        });
}

void ThemeController::setGradientColors(std::optional<QColor> a, std::optional<QColor> b)
{
    const QRgb beforeA = m_gradientA;
    const QRgb beforeB = m_gradientB;
    if (a)
        m_gradientA = a->rgba();
    if (b)
        m_gradientB = b->rgba();
    Q_EMIT changed();
    storeOrUndo(
        [&] {
            m_store.set(PrefKeys::bgGradientA, static_cast<qint64>(m_gradientA));
            m_store.set(PrefKeys::bgGradientB, static_cast<qint64>(m_gradientB));
        },
        [&] {
            // The first colour may have been kept before the second failed.
            m_gradientA = colourOf(m_store.find(PrefKeys::bgGradientA).value_or(qint64(beforeA)));
            m_gradientB = colourOf(m_store.find(PrefKeys::bgGradientB).value_or(qint64(beforeB)));
            Q_EMIT changed();
        });
}

void ThemeController::setImage(QString path)
{
    const std::optional<QString> previous = m_imagePath;
    const BackgroundStyle before = m_style;
    m_imagePath = path;
    m_style = BackgroundStyle::image;
    Q_EMIT changed();
    storeOrUndo(
        [&] {
            m_store.set(PrefKeys::bgImagePath, path);
            m_store.set(PrefKeys::backgroundStyle, backgroundStylePosition(BackgroundStyle::image));
        },
        [&] {
            m_imagePath = m_store.find(PrefKeys::bgImagePath);
            m_style = before;
            Q_EMIT changed();
        });
    // Only our own earlier copy goes; a user's picture or any other path is never deleted.
    if (previous && *previous != path && isOwnBackgroundCopy(*previous))
        QFile::remove(*previous);
}

void ThemeController::setBlur(double blur)
{
    m_blur = std::clamp(blur, 0.0, maxBlur);
    Q_EMIT changed();
    saveDouble(PrefKeys::bgBlur, m_blur);
}

void ThemeController::setDim(double dim)
{
    m_dim = std::clamp(dim, 0.0, maxDim);
    Q_EMIT changed();
    saveDouble(PrefKeys::bgDim, m_dim);
}

void ThemeController::saveDouble(const SettingKey<double>& key, double value)
{
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const auto& p) { return p.first.name == key.name; });
    if (it != m_pending.end())
        it->second = value;
    else
        m_pending.append({key, value});
    m_saveTimer.start();
}

void ThemeController::flushPending()
{
    const auto pending = std::exchange(m_pending, {});
    QStringList keys;
    std::exception_ptr refused;
    for (const auto& [key, value] : pending) {
        try {
            m_store.set(key, value);
            keys.append(key.name);
        } catch (const PreferencesError&) {
            // The look goes back to the stored value, as a new start would show it.
            refused = std::current_exception();
            const double stored = m_store.get(key);
            if (key.name == PrefKeys::uiScale.name)
                m_scale = stored;
            else if (key.name == PrefKeys::bgBlur.name)
                m_blur = std::clamp(stored, 0.0, maxBlur);
            else if (key.name == PrefKeys::bgDim.name)
                m_dim = std::clamp(stored, 0.0, maxDim);
        }
    }
    if (refused)
        Q_EMIT changed();
    Q_EMIT realsSaved(keys);
    // Said to the user like any refused change; nothing waits for this timer to end.
    if (refused)
        Guard::run([&] { std::rethrow_exception(refused); });
}

QRgb ThemeController::blend(QRgb from, QRgb to, double amount)
{
    const auto mix = [amount](int a, int b) { return qBound(0, qRound(a + (b - a) * amount), 255); };
    return qRgba(mix(qRed(from), qRed(to)), mix(qGreen(from), qGreen(to)), mix(qBlue(from), qBlue(to)),
        mix(qAlpha(from), qAlpha(to)));
}

QString ThemeController::backgroundCopyPath(const QString& pickedPath, qint64 epochMs)
{
    const QString name = QFileInfo(pickedPath).fileName();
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
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return !folder.isEmpty() && folder == QDir(AppPaths::appSupportDir()).canonicalPath();
}

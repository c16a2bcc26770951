#include "WindowSteps.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <QHash>
#include <QThread>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "AppWindow.h"
#include "DesktopSession.h"
#include "app/navigation/TabRegistry.h"
#include "screens/settings/SettingsSection.h"
#include "services/locale/L.h"
#include "support/ImageDifference.h"

namespace tavix::test::steps {

namespace {

// The first-run guide's Skip, from its panel's top-right corner.
constexpr QPoint skipFromTopRight(-53, 36);
// The language section's rows: the first row's middle and the distance between rows, from the
// window's top; the rows stand in the languages' fixed order.
constexpr int firstLanguageRowY = 197;
constexpr int languageRowPitch = 49;
const QStringList languageOrder{QStringLiteral("tr"), QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"),
    QStringLiteral("de"), QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("ar"), QStringLiteral("zh"),
    QStringLiteral("ja"), QStringLiteral("hi")};
// The player bar: the song's cover from the bottom-left corner, the queue button's from the
// bottom-right, the elapsed time's from the bottom middle.
constexpr QPoint barCoverFromBottomLeft(50, -53);
constexpr QPoint queueFromBottomRight(-196, -52);
constexpr int elapsedFromMiddle = -250;
// The visual quality's "Low" choice in the performance section, from the window's top left.
constexpr QPoint lowQualityAt(602, 199);
constexpr int elapsedFromBottom = -44;
// The player page's close chevron, under the title bar.
constexpr QPoint playerCloseAt(30, 72);
// The account section's Sign in button, and the sign-in card's fields, in the middle column.
constexpr QPoint signInFromTopRight(-94, 273);
constexpr int loginFieldY = 258;
constexpr int passwordFieldY = 336;
// The band the short message covers, above the player bar's bottom.
constexpr int messageHalfWidth = 250;
constexpr int messageFromBottom = -48;
constexpr int messageBandHeight = 32;
// The Search tab's field, under the title bar, in the content column right of the side
// navigation.
constexpr int searchFieldY = 80;
// The rate the sink's monitor is read at.
constexpr int sinkRate = 44100;

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3
        && std::abs(qBlue(a) - qBlue(b)) <= 3;
}

// The window changed by more than `share` from `before` once settled.
bool changed(AppWindow& window, const QImage& before, double share = 0.02)
{
    return ImageDifference::between(before, window.settled(), 4).share > share;
}

// A right-to-left layout mirrors the window's places.
QPoint mirrored(QSize window, QPoint place, bool rightToLeft)
{
    return rightToLeft ? QPoint(window.width() - 1 - place.x(), place.y()) : place;
}

// Runs the palette's entry of a place. Its title, and a section's subtitle "Settings" with it,
// pick the entry alone; the titles are the program's, looked up in `language`.
bool runRoute(AppWindow& window, const RouteCommand& command, const QString& language)
{
    const RouteCommand::Text text = [&language](TextKey key) { return L::byCode(language, key); };
    const QString subtitle = command.subtitle(text);
    return window.runCommand(
        subtitle.isEmpty() ? command.title(text) : command.title(text) + QLatin1Char(' ') + subtitle);
}

} // namespace

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

QRect dialogPanel(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const int midY = picture.height() / 2;
    // The panel's surface is the commonest colour in the middle third of the middle row.
    QHash<QRgb, int> counts;
    for (int x = picture.width() / 3; x < picture.width() * 2 / 3; ++x)
        ++counts[picture.pixel(x, midY)];
    QRgb dialogSurface = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            dialogSurface = it.key();
        }
    }
    if (most < picture.width() / 6)
        return {};
    // Out from the middle until both sides have left the surface for a few pixels: text on
    // the panel rarely stands on both sides at once, the dimmed page around it always does.
    const int middle = picture.width() / 2;
    int run = 0;
    int half = -1;
    for (int d = 0; d < middle; ++d) {
        const bool out = !near(picture.pixel(middle - d, midY), dialogSurface)
            && !near(picture.pixel(middle + d, midY), dialogSurface);
        run = out ? run + 1 : 0;
        if (run == 6) {
            half = d - 6;
            break;
        }
    }
    if (half < 100)
        return {};
    const int left = middle - half;
    const int right = middle + half;
    // Up and down inside the panel's padding, past its rounded corners, where no content stands.
    const int column = left + 12;
    int top = midY;
    while (top > 0 && near(picture.pixel(column, top - 1), dialogSurface))
        --top;
    int bottom = midY;
    while (bottom + 1 < picture.height() && near(picture.pixel(column, bottom + 1), dialogSurface))
        ++bottom;
    if (std::abs(top + bottom - picture.height()) > 8)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect guidePanel(const QImage& picture)
{
    const QRect panel = dialogPanel(picture);
    if (panel.width() < 300 || panel.width() > picture.width() * 3 / 4 || panel.height() < 250)
        return {};
    // A dialog stands lighter than the dimmed page on both sides of it.
    const int midY = panel.center().y();
    const int surface = qGray(picture.pixel(panel.left() + 12, midY));
    if (panel.left() < 12 || panel.right() + 12 >= picture.width())
        return {};
    for (const int x : {panel.left() - 10, panel.right() + 10}) {
        if (qGray(picture.pixel(x, midY)) + 6 > surface)
            return {};
    }
    // The guide's own mark: its accent-coloured forward button in the panel's lower right.
    int accent = 0;
    for (int y = panel.center().y(); y < panel.bottom(); ++y) {
        for (int x = panel.center().x(); x < panel.right(); ++x) {
            const QRgb p = picture.pixel(x, y);
            accent += qGreen(p) - std::max(qRed(p), qBlue(p)) > 60 ? 1 : 0;
        }
    }
    return accent >= 400 ? panel : QRect();
}

bool waitForGuide(AppWindow& window)
{
    // The same panel on two settled pictures in a row: the guide is in, not fading in.
    QRect seen;
    return waitUntil(
        [&] {
            const QRect now = guidePanel(window.settled());
            const bool twice = !now.isEmpty() && now == seen;
            seen = now;
            return twice;
        },
        45000);
}

namespace {

// The middle of the accent-coloured pixels in the panel's lower half, or none.
std::optional<QPoint> accentIn(const QImage& picture, const QRect& panel)
{
    qint64 sumX = 0;
    qint64 sumY = 0;
    int count = 0;
    for (int y = panel.center().y(); y < panel.bottom(); ++y) {
        for (int x = panel.left(); x < panel.right(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qGreen(p) - std::max(qRed(p), qBlue(p)) > 60) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    }
    if (count < 200)
        return std::nullopt;
    return QPoint(int(sumX / count), int(sumY / count));
}

} // namespace

bool clickDialogAccentButton(AppWindow& window, int timeoutMs)
{
    std::optional<QPoint> button;
    if (!waitUntil(
            [&] {
                const QImage picture = window.settled();
                const QRect panel = dialogPanel(picture);
                button = panel.isEmpty() ? std::nullopt : accentIn(picture, panel);
                return button.has_value();
            },
            timeoutMs))
        return false;
    window.click(*button);
    return true;
}

bool skipGuide(AppWindow& window)
{
    const QRect panel = guidePanel(window.settled());
    if (panel.isEmpty())
        return false;
    window.click(panel.topRight() + skipFromTopRight);
    window.parkPointer();
    return waitUntil([&] { return guidePanel(window.settled()).isEmpty(); }, 10000);
}

bool openTab(AppWindow& window, const QString& tab, const QString& language)
{
    const int index = TabRegistry::indexNamed(tab);
    // The palette has no entry for the settings tab itself: its first section opens it.
    for (const RouteCommand& command : TabRegistry::routeCommands()) {
        if (command.tab == index)
            return runRoute(window, command, language);
    }
    return false;
}

QStringList tabs()
{
    QStringList names;
    for (const TabEntry& tab : TabRegistry::all())
        names << tab.name;
    return names;
}

QStringList settingsSections()
{
    QStringList names;
    for (SettingsSection section : allSettingsSections())
        names << settingsSectionMeta(section).name;
    return names;
}

bool openSection(AppWindow& window, const QString& section, const QString& language)
{
    for (const RouteCommand& command : TabRegistry::routeCommands()) {
        if (command.section && settingsSectionMeta(*command.section).name == section)
            return runRoute(window, command, language);
    }
    return false;
}

bool resizeAndBack(AppWindow& window)
{
    const QSize size = window.size();
    return window.resize(size + QSize(8, 0)) && window.resize(size);
}

bool chooseLanguage(AppWindow& window, const QString& code, const QImage& english)
{
    const int row = int(languageOrder.indexOf(code));
    if (row < 0)
        return false;
    // The rows fill the content column: its middle lies right of the window's middle in a
    // left-to-right layout and left of it in a right-to-left one.
    const bool fromArabic = code == QLatin1String("en");
    const QSize size = window.size();
    const int x = fromArabic ? size.width() * 3 / 10 : size.width() * 7 / 10;
    window.click(QPoint(x, firstLanguageRowY + row * languageRowPitch));
    window.parkPointer();
    const QImage now = window.settled();
    const double moved = ImageDifference::between(english, now, 4).share;
    return fromArabic ? moved < 0.05 : moved > 0.2;
}

bool toggleMiniMode(AppWindow& window, bool on, QSize full)
{
    window.key(QStringLiteral("ctrl+m"));
    return waitUntil([&] { return on ? window.size().height() < full.height() / 2 : window.size() == full; }, 15000)
        && !window.settled().isNull();
}

bool chooseLowQuality(AppWindow& window)
{
    if (!openSection(window, QStringLiteral("performance")))
        return false;
    const QImage before = window.settled();
    window.click(lowQualityAt);
    window.parkPointer();
    return changed(window, before, 0.0005);
}

bool submitSignIn(AppWindow& window, const QString& login, const QString& password)
{
    if (!openSection(window, QStringLiteral("account")))
        return false;
    const QImage section = window.settled();
    window.click(QPoint(window.size().width() + signInFromTopRight.x(), signInFromTopRight.y()));
    window.parkPointer();
    if (!changed(window, section, 0.1))
        return false;
    const int middle = window.size().width() / 2;
    window.click(QPoint(middle, loginFieldY));
    window.type(login);
    window.click(QPoint(middle, passwordFieldY));
    window.type(password);
    window.key(QStringLiteral("Return"));
    return true;
}

bool waitForMessage(AppWindow& window, const QImage& before, int timeoutMs)
{
    const auto band = [](const QImage& picture) {
        return picture.copy(picture.width() / 2 - messageHalfWidth, picture.height() + messageFromBottom,
            2 * messageHalfWidth, messageBandHeight);
    };
    const QImage empty = band(before);
    return waitUntil([&] { return ImageDifference::between(empty, band(window.capture()), 4).share > 0.5; }, timeoutMs);
}

bool openPlayerPage(AppWindow& window, bool rightToLeft)
{
    const QImage before = window.settled();
    const QSize size = window.size();
    window.click(
        mirrored(size, QPoint(barCoverFromBottomLeft.x(), size.height() + barCoverFromBottomLeft.y()), rightToLeft));
    return changed(window, before, 0.2);
}

bool closePlayerPage(AppWindow& window, bool rightToLeft)
{
    const QImage before = window.settled();
    window.click(mirrored(window.size(), playerCloseAt, rightToLeft));
    return changed(window, before, 0.2);
}

bool openQueueSheet(AppWindow& window, bool rightToLeft)
{
    const QImage before = window.settled();
    const QSize size = window.size();
    window.click(mirrored(
        size, QPoint(size.width() + queueFromBottomRight.x(), size.height() + queueFromBottomRight.y()), rightToLeft));
    return changed(window, before, 0.05);
}

QStringList mediaState(DesktopSession& session)
{
    const auto out = session.run(QStringLiteral("playerctl"),
        {QStringLiteral("--player=tavixmusic"), QStringLiteral("metadata"), QStringLiteral("--format"),
            QStringLiteral("{{xesam:title}}|{{mpris:length}}|{{status}}")},
        3000);
    return out ? QString::fromUtf8(out->trimmed()).split(QLatin1Char('|')) : QStringList();
}

bool pauseASong(AppWindow& window, DesktopSession& session)
{
    if (mediaState(session).size() != 3) {
        if (!window.runCommand(session.songTitles().value(0)))
            return false;
        if (!waitUntil([&] { return mediaState(session).value(2) == QLatin1String("Playing"); }, 10000))
            return false;
    }
    session.run(QStringLiteral("playerctl"), {QStringLiteral("--player=tavixmusic"), QStringLiteral("pause")});
    return waitUntil([&] { return mediaState(session).value(2) == QLatin1String("Paused"); }, 10000);
}

namespace {

// The playing song's position as MPRIS gives it, in seconds; -1 when it cannot be read.
double positionSeconds(DesktopSession& session)
{
    const auto out = session.run(
        QStringLiteral("playerctl"), {QStringLiteral("--player=tavixmusic"), QStringLiteral("position")}, 3000);
    bool ok = false;
    const double seconds = out ? QString::fromUtf8(out->trimmed()).toDouble(&ok) : -1;
    return ok ? seconds : -1;
}

} // namespace

Playback playThrough(AppWindow& window, DesktopSession& session)
{
    Playback played;
    auto now = [&] { return mediaState(session); };
    auto elapsed = [&] {
        const QSize size = window.size();
        return window.capture().copy(
            QRect(size.width() / 2 + elapsedFromMiddle, size.height() + elapsedFromBottom, 50, 24));
    };
    if (!window.runCommand(session.songTitles().value(0))) {
        played.log = QStringLiteral("the palette did not open");
        return played;
    }
    const int songMs = int(session.songSeconds() * 1000);
    for (int song = 0; song < session.songTitles().size(); ++song) {
        QStringList state;
        const bool next = waitUntil(
            [&] {
                state = now();
                return state.size() == 3 && state[2] == QLatin1String("Playing")
                    && session.songTitles().contains(state[0]) && !played.titles.contains(state[0]);
            },
            songMs + 10000);
        played.log += QStringLiteral("[%1] ").arg(state.join(QLatin1Char('|')));
        if (!next)
            break;
        played.titles.append(state[0]);
        // The length as MPRIS gives it, in microseconds; asked again while the song starts.
        double length = state[1].toDouble() / 1e6;
        if (length <= 0) {
            waitUntil([&] { return now().value(1).toDouble() > 0; }, 1000);
            length = now().value(1).toDouble() / 1e6;
        }
        played.lengthsSeconds.append(length);
        // The engine may start a while after it reports playing (a loaded machine opens the
        // sound server slowly), so the bar is watched once the song's own position has moved.
        waitUntil([&] { return positionSeconds(session) >= 0.5; }, songMs / 2);
        // Two captures a second apart, taken again while the song lasts.
        QImage before = elapsed();
        bool moved = false;
        for (int pair = 0; pair < 3 && !moved; ++pair) {
            QThread::msleep(1000);
            QImage after = elapsed();
            moved = ImageDifference::between(before, after).pixels > 0;
            before = std::move(after);
        }
        played.timeLabelMoved.append(moved);
    }
    return played;
}

namespace {

// Half a second of the sink's monitor, as 16-bit mono samples; empty when it could not be read.
QList<qint16> listen(DesktopSession& session)
{
    const auto raw = session.run(QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("pulse"), QStringLiteral("-i"), QStringLiteral("tavix_null.monitor"), QStringLiteral("-t"),
            QStringLiteral("0.5"), QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"),
            QStringLiteral("1"), QStringLiteral("-ar"), QString::number(sinkRate), QStringLiteral("-")},
        5000);
    if (!raw || raw->size() < sinkRate / 4)
        return {};
    QList<qint16> samples(raw->size() / 2);
    std::memcpy(samples.data(), raw->constData(), size_t(samples.size()) * 2);
    return samples;
}

// The amplitude of one frequency in the samples (Goertzel), on the scale of the samples.
double amplitudeAt(const QList<qint16>& samples, double hertz)
{
    const double w = 2 * M_PI * hertz / sinkRate;
    const double c = 2 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    for (const qint16 x : samples) {
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / double(std::max<qsizetype>(1, samples.size()));
}

// The generated song whose tone is the loudest in the samples, or -1 below a quiet level.
int toneOf(const QList<qint16>& samples, int songs)
{
    int loudest = -1;
    double most = 100; // well above a silent sink's noise
    for (int song = 0; song < songs; ++song) {
        const double a = amplitudeAt(samples, DesktopSession::toneHertz(song));
        if (a > most) {
            most = a;
            loudest = song;
        }
    }
    return loudest;
}

} // namespace

int songHeard(DesktopSession& session)
{
    const QList<qint16> samples = listen(session);
    return samples.isEmpty() ? -1 : toneOf(samples, int(session.songTitles().size()));
}

std::optional<double> trebleHeard(DesktopSession& session)
{
    const QList<qint16> samples = listen(session);
    const int song = samples.isEmpty() ? -1 : toneOf(samples, int(session.songTitles().size()));
    if (song < 0)
        return std::nullopt;
    return 20
        * std::log10(
            amplitudeAt(samples, DesktopSession::trebleHertz) / amplitudeAt(samples, DesktopSession::toneHertz(song)));
}

Playback playThroughByEar(AppWindow& window, DesktopSession& session)
{
    Playback played;
    auto elapsed = [&] {
        const QSize size = window.size();
        return window.capture().copy(
            QRect(size.width() / 2 + elapsedFromMiddle, size.height() + elapsedFromBottom, 50, 24));
    };
    if (!window.runCommand(session.songTitles().value(0))) {
        played.log = QStringLiteral("the palette did not open");
        return played;
    }
    const int songMs = int(session.songSeconds() * 1000);
    for (int song = 0; song < session.songTitles().size(); ++song) {
        int heard = -1;
        const bool next = waitUntil(
            [&] {
                heard = songHeard(session);
                return heard >= 0 && !played.titles.contains(session.songTitles().value(heard));
            },
            songMs + 15000);
        played.log += QStringLiteral("[heard %1] ").arg(heard);
        if (!next)
            break;
        played.titles.append(session.songTitles().value(heard));
        QImage before = elapsed();
        bool moved = false;
        for (int pair = 0; pair < 3 && !moved; ++pair) {
            QThread::msleep(1000);
            QImage after = elapsed();
            moved = ImageDifference::between(before, after).pixels > 0;
            before = std::move(after);
        }
        played.timeLabelMoved.append(moved);
    }
    return played;
}

bool playEachByEar(AppWindow& window, DesktopSession& session, QString& log)
{
    for (int song = 0; song < session.songTitles().size(); ++song) {
        const QString title = session.songTitles().value(song);
        if (!window.runCommand(title)) {
            log += QStringLiteral("the palette did not open for %1; ").arg(title);
            return false;
        }
        int heard = -1;
        const bool played = waitUntil(
            [&] {
                heard = songHeard(session);
                return heard == song;
            },
            15000);
        log += QStringLiteral("%1 (%2): heard %3; ").arg(title, DesktopSession::songFolder(song)).arg(heard);
        if (!played)
            return false;
    }
    return true;
}

bool waitForSound(DesktopSession& session, bool sounding, int timeoutMs)
{
    if (sounding)
        return waitUntil([&] { return songHeard(session) >= 0; }, timeoutMs);
    // Two silent half seconds in a row.
    int silent = 0;
    return waitUntil(
        [&] {
            silent = songHeard(session) < 0 ? silent + 1 : 0;
            return silent >= 2;
        },
        timeoutMs);
}

bool keyTogglesPlayback(AppWindow& window, DesktopSession& session, const QString& key, bool nowPlaying)
{
    window.key(key);
    return waitForSound(session, !nowPlaying);
}

bool typeIntoPalette(AppWindow& window, const QString& text)
{
    window.parkPointer();
    const QImage before = window.settled();
    window.key(QStringLiteral("ctrl+k"));
    if (!waitUntil([&] { return ImageDifference::between(before, window.capture(), 4).share > 0.1; }, 10000))
        return false;
    const QImage open = window.settled();
    window.type(text);
    // The typed text and the results it finds (or none) change the panel.
    const bool typed = changed(window, open, 0.002);
    window.key(QStringLiteral("Escape"));
    const bool closed =
        waitUntil([&] { return ImageDifference::between(before, window.settled(), 4).share < 0.01; }, 10000);
    return typed && closed;
}

int colourArea(const QImage& picture, QRgb colour)
{
    int area = 0;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if (std::abs(qRed(line[x]) - qRed(colour)) <= 6 && std::abs(qGreen(line[x]) - qGreen(colour)) <= 6
                && std::abs(qBlue(line[x]) - qBlue(colour)) <= 6)
                ++area;
        }
    }
    return area;
}

bool searchFilters(AppWindow& window, DesktopSession& session, int song, QString& log)
{
    if (!openTab(window, QStringLiteral("search")))
        return false;
    // A cover shows when its colour covers a good part of a row's picture, and is gone when
    // hardly a pixel of it is left.
    constexpr int shown = 400;
    constexpr int gone = 40;
    const auto areas = [&] {
        const QImage picture = window.settled();
        QList<int> found;
        for (int i = 0; i < session.songTitles().size(); ++i)
            found << colourArea(picture, DesktopSession::coverColour(i));
        return found;
    };
    const auto describe = [](const QList<int>& found) {
        QStringList parts;
        for (const int area : found)
            parts << QString::number(area);
        return parts.join(QLatin1Char('/'));
    };
    QList<int> found = areas();
    log += QStringLiteral("before: %1 px; ").arg(describe(found));
    if (std::any_of(found.cbegin(), found.cend(), [](int area) { return area < shown; }))
        return false;
    window.click(QPoint(window.size().width() * 3 / 5, searchFieldY));
    window.type(session.songTitles().value(song).toLower());
    window.parkPointer();
    const bool filtered = waitUntil(
        [&] {
            found = areas();
            for (int i = 0; i < found.size(); ++i) {
                if (i == song ? found[i] < shown : found[i] > gone)
                    return false;
            }
            return true;
        },
        10000);
    log += QStringLiteral("typed: %1 px; ").arg(describe(found));
    // The search text is the shell's: emptied, it leaves the other pages as they were.
    window.click(QPoint(window.size().width() * 3 / 5, searchFieldY));
    window.key(QStringLiteral("ctrl+a"));
    window.key(QStringLiteral("BackSpace"));
    window.parkPointer();
    return filtered;
}

namespace {

// The program's icon stands in the tray window's first slot, a square as tall as the window.
// The menu's items, from its top, in wine's menu metrics: show, then previous, play or pause
// and next between the two separators, then quit.
constexpr int trayItemFromMenuTop[] = {13, 41, 60, 79, 107};
constexpr int trayItemFromMenuLeft = 30;

// A window's place on the screen: its absolute corner and size as xwininfo reports them
// (xdotool's getwindowgeometry adds a framed window's offset in its frame once more), and
// whether the window manager leaves it unframed (a menu); none when it is not on the screen.
struct ScreenPlace {
    QRect rect;
    bool unframed = false;
};
std::optional<ScreenPlace> screenPlace(DesktopSession& session, const QString& id)
{
    const auto info = session.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, 3000);
    if (!info || !info->contains("IsViewable"))
        return std::nullopt;
    QHash<QByteArray, int> values;
    ScreenPlace place;
    for (const QByteArray& line : info->split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (key == "Override Redirect State")
            place.unframed = value == "yes";
        else
            values.insert(key, value.toInt());
    }
    place.rect = QRect(values.value("Absolute upper-left X"), values.value("Absolute upper-left Y"),
        values.value("Width"), values.value("Height"));
    if (place.rect.isEmpty())
        return std::nullopt;
    return place;
}

// The visible window of wine's explorer that holds the tray's icons, or an empty id.
QString trayWindow(DesktopSession& session)
{
    const auto found = session.run(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            QStringLiteral("^Wine System Tray$")},
        3000);
    return found && !found->trimmed().isEmpty() ? QString::fromLatin1(found->trimmed().split('\n').last()) : QString();
}

// The program's open popup menu: a window of its own process that the window manager does not
// frame, a few lines tall.
std::optional<QRect> programMenu(DesktopSession& session)
{
    const auto found = session.run(QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
            QString::number(session.appPid())},
        3000);
    for (const QByteArray& id : found.value_or(QByteArray()).trimmed().split('\n')) {
        if (id.isEmpty())
            continue;
        const auto place = screenPlace(session, QString::fromLatin1(id));
        if (place && place->unframed && place->rect.width() >= 60 && place->rect.width() < 600
            && place->rect.height() >= 100 && place->rect.height() < 400)
            return place->rect;
    }
    return std::nullopt;
}

} // namespace

bool clickTrayIcon(DesktopSession& session, bool right, int timeoutMs)
{
    QString tray;
    if (!waitUntil([&] { return !(tray = trayWindow(session)).isEmpty(); }, timeoutMs))
        return false;
    // Out from under the program's window, which opens over the tray's place.
    session.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), tray});
    waitUntil(
        [&] {
            const auto active = session.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
            return active && QString::fromLatin1(active->trimmed()) == tray;
        },
        3000);
    const std::optional<ScreenPlace> place = screenPlace(session, tray);
    if (!place)
        return false;
    const int half = place->rect.height() / 2;
    return session
        .run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(place->rect.left() + half),
                QString::number(place->rect.top() + half), QStringLiteral("click"),
                right ? QStringLiteral("3") : QStringLiteral("1")})
        .has_value();
}

QString trayWindows(DesktopSession& session)
{
    const auto tree = session.run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
    QStringList lines;
    for (const QByteArray& line : tree.value_or(QByteArray()).split('\n')) {
        const QByteArray lower = line.toLower();
        if (lower.contains("tray") || lower.contains("explorer"))
            lines << QString::fromUtf8(line.trimmed());
    }
    return lines.isEmpty() ? QStringLiteral("no tray window") : lines.join(QStringLiteral("; "));
}

bool chooseTrayItem(DesktopSession& session, TrayItem item)
{
    if (!clickTrayIcon(session, true))
        return false;
    std::optional<QRect> menu;
    if (!waitUntil([&] { return (menu = programMenu(session)).has_value(); }, 5000))
        return false;
    const QPoint at = menu->topLeft() + QPoint(trayItemFromMenuLeft, trayItemFromMenuTop[int(item)]);
    session.run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
            QStringLiteral("1")});
    return waitUntil([&] { return !programMenu(session).has_value(); }, 5000);
}

namespace {

// The song the sink plays within `timeoutMs`, or -1.
int songHeardWithin(DesktopSession& session, int timeoutMs)
{
    int heard = -1;
    waitUntil([&] { return (heard = songHeard(session)) >= 0; }, timeoutMs);
    return heard;
}

// The tray menu's play/pause, the sink silent afterwards: the last song heard before the
// silence, else `playing`; -1 when the sink did not fall silent.
int pauseFromTray(DesktopSession& session, int playing)
{
    if (!chooseTrayItem(session, TrayItem::PlayPause))
        return -1;
    int last = playing;
    int silent = 0;
    const bool paused = waitUntil(
        [&] {
            const int heard = songHeard(session);
            silent = heard < 0 ? silent + 1 : 0;
            if (heard >= 0)
                last = heard;
            return silent >= 2;
        },
        10000);
    return paused ? last : -1;
}

} // namespace

bool trayTogglesPlayback(DesktopSession& session, QString& log)
{
    for (int round = 0; round < 2; ++round) {
        const bool sounding = songHeardWithin(session, 1500) >= 0;
        if (!chooseTrayItem(session, TrayItem::PlayPause)) {
            log += QStringLiteral("the tray menu did not open; ");
            return false;
        }
        const bool toggled = waitForSound(session, !sounding);
        log += QStringLiteral("%1 to %2; ")
                   .arg(sounding ? QStringLiteral("playing") : QStringLiteral("paused"),
                       toggled ? (sounding ? QStringLiteral("paused") : QStringLiteral("playing"))
                               : QStringLiteral("no change"));
        if (!toggled)
            return false;
    }
    return true;
}

bool trayNextPlaysTheNextSong(DesktopSession& session, const QStringList& queue, QString& log)
{
    const auto place = [&](int song) { return int(queue.indexOf(session.songTitles().value(song))); };
    int heard = songHeardWithin(session, 1500);
    if (heard < 0 && chooseTrayItem(session, TrayItem::PlayPause))
        heard = songHeardWithin(session, 10000);
    log += QStringLiteral("playing %1; ").arg(heard);
    if (heard < 0 || place(heard) < 0)
        return false;
    // The first previous may only start the song again; the one after it goes back.
    for (int tries = 0; place(heard) == queue.size() - 1 && tries < 3; ++tries) {
        if (!chooseTrayItem(session, TrayItem::Previous))
            return false;
        QThread::msleep(1000);
        heard = songHeardWithin(session, 5000);
        log += QStringLiteral("previous: %1; ").arg(heard);
    }
    if (heard < 0 || place(heard) < 0 || place(heard) == queue.size() - 1)
        return false;
    const int paused = pauseFromTray(session, heard);
    log += QStringLiteral("paused on %1; ").arg(paused);
    if (paused < 0 || place(paused) < 0 || place(paused) == queue.size() - 1)
        return false;
    const int expected = int(session.songTitles().indexOf(queue.value(place(paused) + 1)));
    if (!chooseTrayItem(session, TrayItem::Next)) {
        log += QStringLiteral("the tray menu did not open; ");
        return false;
    }
    const bool next = waitUntil([&] { return (heard = songHeard(session)) == expected; }, 10000);
    log += QStringLiteral("next: heard %1, the queue's next is %2; ").arg(heard).arg(expected);
    return next;
}

} // namespace tavix::test::steps

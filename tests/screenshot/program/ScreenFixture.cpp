/*
 * Builds the process-wide world the screenshot program draws in. build() makes the preferences
 * store and change feed first, applies the requested background style, quality tier and language,
 * and fails on any unknown value; it then makes the picture, performance, theme and locale
 * services. Next it writes four tagged songs with generated covers into the music folder, scans
 * them through the download service, files them into two playlists with favourites and starts the
 * first on a fake player. Last, it signs in an account on a fake hosted service. Each step reports
 * failure by returning false with a message on stderr, and services() hands the resulting objects
 * to every screen's context.
 */
#include "ScreenFixture.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QStandardPaths>
#include <cstdio>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include "fakes/FakeAudioPlayer.h"
#include "fakes/FakeHostedService.h"
#include "models/settings/BackgroundStyle.h"
#include "services/accounts/AccountService.h"
#include "services/desktop/PerformanceService.h"
#include "services/media/PictureCaches.h"
#include "services/media/PictureScope.h"
#include "services/desktop/VisualizerService.h"
#include "services/desktop/WindowChannel.h"
#include "services/library/DownloadService.h"
#include "services/locale/LocaleController.h"
#include "services/locale/LocaleScope.h"
#include "services/playback/LoudnessService.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "services/store/PreferencesStore.h"
#include "services/store/ProfileService.h"
#include "services/store/SecureStore.h"
#include "services/store/SettingsScope.h"
#include "services/store/SettingsService.h"
#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "support/AudioFiles.h"
#include "support/Await.h"
#include "support/MemorySecretBackend.h"
#include "support/RouteLog.h"
#include "services/store/PrefKeys.h"

namespace {

// One song to write: its file name, the title, artist and album written into its tags, and the two
// ends of its cover's gradient.
struct FixtureSong {
    const char* file;
    const char* title;
    const char* artist;
    const char* album;
    QRgb from;
    QRgb to;
};

// Each colour pair gives its song a cover of its own.
const FixtureSong fixtureSongs[] = {
    {"Midnight Drive.mp3", "Midnight Drive", "Neon Harbor", "City Lights", 0xFF7B2FF7, 0xFF1FA2FF},
    {"Golden Hour.mp3", "Golden Hour", "Sunfield", "Warm Days", 0xFFFF8C00, 0xFFE52D27},
    {"02 Deep Blue.mp3", "02 Deep Blue", "Tidal", "Oceans", 0xFF00C9A7, 0xFF005F73},
    {"Ember.mp3", "Ember", "Ash & Oak", "Firelight", 0xFFB31217, 0xFF2B0A0A},
};

// A cover: a diagonal gradient with a light circle, so palettes and blurs have something to show.
QByteArray coverPng(QRgb from, QRgb to)
{
    // 300×300 pixels without alpha, with the gradient running corner to corner and a white circle
    // of alpha 90 out of 255 centred at (200, 110) with radius 60; the painter is ended before the
    // image is encoded.
    QImage image(300, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 300, 300);
    gradient.setColorAt(0, QColor::fromRgba(from));
    gradient.setColorAt(1, QColor::fromRgba(to));
    painter.fillRect(image.rect(), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 90));
    painter.drawEllipse(QPointF(200, 110), 60, 60);
    painter.end();
    // The PNG is encoded into memory through a QBuffer, since embedPicture takes bytes and not a
    // file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Only the route log is made here; every other service waits for build().
ScreenFixture::ScreenFixture(Options options)
    : m_options(std::move(options)), m_routes(std::make_unique<tavix::test::RouteLog>())
{}

ScreenFixture::~ScreenFixture() = default;

bool ScreenFixture::signIn()
{
    using tavix::test::FakeHostedService;
    // The memory backend is swapped in before login, so whatever the account service stores goes
    // to that backend.
    m_store->secrets().setBackend(std::make_shared<tavix::test::MemorySecretBackend>());
    m_hosted = std::make_unique<FakeHostedService>();
    // The username and password here are the ones the login below uses.
    tavix::test::FakeUser& owner = m_hosted->addUser(QStringLiteral("u1"), QStringLiteral("Amira Haddad"),
        QStringLiteral("amira@example.com"), QStringLiteral("amira"), QStringLiteral("pw-amira"));
    owner.role = QStringLiteral("owner");
    owner.gender = QStringLiteral("female");
    owner.birthdate = QStringLiteral("1994-06-18");
    owner.country = QStringLiteral("DE");
    owner.privacy = QJsonObject{{QStringLiteral("publicProfile"), true}, {QStringLiteral("personalized"), true}};
    // Two devices, one of them this one, for the security card.
    const qint64 lastSeen = 1765792800000; // 2025-12-15 10:00 UTC
    // The fake peer answers GET on the security path with status 200: one current session and one
    // other, for the security card.
    m_hosted->peer()
        .on("GET", FakeHostedService::pathOf(QStringLiteral("/api/me/security")))
        .replyJson(200,
            QJsonObject{
                {QStringLiteral("emailVerified"), true},
                {QStringLiteral("passwordChangedAt"), lastSeen - 86400000LL * 40},
                {QStringLiteral("trustedDevices"), 1},
                {QStringLiteral("sessions"),
                    QJsonArray{
                        QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")}, {QStringLiteral("current"), true},
                            {QStringLiteral("ua"), QStringLiteral("Tavix Music Desktop")},
                            {QStringLiteral("ip"), QStringLiteral("192.0.2.10")},
                            {QStringLiteral("lastSeen"), lastSeen}},
                        QJsonObject{{QStringLiteral("id"), QStringLiteral("s2")}, {QStringLiteral("current"), false},
                            {QStringLiteral("ua"), QStringLiteral("Firefox on Android")},
                            {QStringLiteral("ip"), QStringLiteral("198.51.100.7")},
                            {QStringLiteral("lastSeen"), lastSeen - 3600000 * 5}},
                    }},
            });
    // Made only now, after the hosted service and its user exist.
    m_accounts = std::make_unique<AccountService>(*m_store);
    const AuthStep step = tavix::test::await(m_accounts->login(QStringLiteral("amira"), QStringLiteral("pw-amira")));
    // The returned step and the service's signed-in state are checked separately, and both must
    // hold.
    if (!step.user || !tavix::test::spinUntil([this] { return m_accounts->isSignedIn(); })) {
        std::fprintf(stderr, "screenshot: the fixture account could not sign in\n");
        return false;
    }
    return true;
}

bool ScreenFixture::writeSongs()
{
    // main points home at a fresh temporary folder before the fixture is built, so the songs land
    // there.
    const QString music = QDir::home().filePath(QStringLiteral("Music"));
    QDir().mkpath(music);
    // The folder is recorded as the music directory before any song is written.
    SettingsService(*m_store, *m_changes).setMusicDirectory(music);
    for (const FixtureSong& song : fixtureSongs) {
        const QString path = QDir(music).filePath(QString::fromUtf8(song.file));
        // A 2-second tone per song; any failure to write one stops the whole build.
        if (!tavix::test::AudioFiles::writeTone(path, 2.0)) {
            std::fprintf(stderr, "screenshot: ffmpeg could not write %s\n", qPrintable(path));
            return false;
        }
        {
            // The FileRef lives in its own block so the file is released before embedPicture
            // writes to it; tags are skipped silently when TagLib cannot open the file or it has
            // no tag.
            TagLib::FileRef file(QFile::encodeName(path).constData());
            if (!file.isNull() && file.tag()) {
                file.tag()->setTitle(TagLib::String(song.title, TagLib::String::UTF8));
                file.tag()->setArtist(TagLib::String(song.artist, TagLib::String::UTF8));
                file.tag()->setAlbum(TagLib::String(song.album, TagLib::String::UTF8));
                file.save();
            }
        }
        tavix::test::AudioFiles::embedPicture(path, coverPng(song.from, song.to));
    }
    return true;
}

bool ScreenFixture::build()
{
    // The store and change feed come first because every later service is made with them.
    m_store = std::make_unique<PreferencesStore>(PreferencesStore::defaultFilePath());
    m_changes = std::make_unique<LibraryChanges>();
    new SettingsScope(*m_store, *m_changes, nullptr);
    PreferencesStore& prefs = *m_store;
    const SettingsService settings(prefs, *m_changes);
    if (!m_options.style.isEmpty()) {
        bool known = false;
        // Walks every style and compares names; a value that matches none, such as a misspelt
        // --style, ends the build.
        for (int i = 0; i < backgroundStyleCount; ++i) {
            const BackgroundStyle style = *backgroundStyleAt(i);
            if (backgroundStyleName(style) == m_options.style) {
                // Stored as the style's position, not its name.
                prefs.set(PrefKeys::backgroundStyle, backgroundStylePosition(style));
                known = true;
            }
        }
        if (!known) {
            std::fprintf(stderr, "screenshot: unknown style %s\n", qPrintable(m_options.style));
            return false;
        }
    }
    if (!m_options.quality.isEmpty()) {
        const QStringList tiers{QStringLiteral("low"), QStringLiteral("balanced"), QStringLiteral("high")};
        if (!tiers.contains(m_options.quality)) {
            std::fprintf(stderr, "screenshot: unknown quality %s\n", qPrintable(m_options.quality));
            return false;
        }
        // Stored as the tier's index: low 0, balanced 1, high 2, so "high" becomes 2. It is set
        // before PerformanceService is made and loaded below.
        prefs.setInt(QStringLiteral("perf_quality"), tiers.indexOf(m_options.quality));
    }

    // The first-run dialog would cover the root's screens; it has entries of its own.
    prefs.setBool(QStringLiteral("onboarding_done_v2"), true);
    // No host: the window calls fail quietly, as they do in the screens' own fallbacks.
    m_channel = std::make_unique<WindowChannel>();
    m_pictures = std::make_unique<PictureCaches>();
    new PictureScope(*m_pictures, nullptr);
    m_performance = std::make_unique<PerformanceService>(*m_channel, prefs, m_pictures->covers());
    m_performance->load();
    m_visualizer = std::make_unique<VisualizerService>(*m_channel, prefs);
    m_theme = std::make_unique<ThemeController>(prefs);
    m_theme->load();
    new AppThemeScope(m_theme.get(), nullptr);
    m_locale = std::make_unique<LocaleController>(prefs);
    new LocaleScope(m_locale.get(), nullptr);
    // A code the controller does not take leaves code() unchanged, so the comparison catches
    // unknown languages such as "--lang xx".
    m_locale->setCode(m_options.language);
    if (m_locale->code() != m_options.language) {
        std::fprintf(stderr, "screenshot: unknown language %s\n", qPrintable(m_options.language));
        return false;
    }

    m_profiles = std::make_unique<ProfileService>(prefs);
    m_profiles->load();
    if (!writeSongs())
        return false;
    // The scan's result, in the order the scan gives, becomes m_songs.
    m_downloads = std::make_unique<DownloadService>(m_syncChain, settings);
    m_songs = tavix::test::await(m_downloads->scanFolder());

    // With fewer than three songs no playlists are made. With four, index 0 goes to Evening and is
    // liked, 1 goes to Focus and is not liked, 2 goes to Evening and is liked, and 3 goes to Focus
    // and is liked.
    if (m_songs.size() >= 3) {
        const Playlist evening = settings.collections().createPlaylist(QStringLiteral("Evening"));
        const Playlist focus = settings.collections().createPlaylist(QStringLiteral("Focus"));
        for (int i = 0; i < m_songs.size(); ++i) {
            settings.collections().addToPlaylist(i % 2 ? focus.id : evening.id, m_songs[i].id);
            if (i != 1)
                settings.collections().setFavorite(m_songs[i].id, true);
        }
    }

    auto player = std::make_unique<tavix::test::FakeAudioPlayer>();
    // The handler takes ownership of the fake player.
    m_handler = std::make_unique<SongAudioHandler>(std::move(player));
    m_loudness = std::make_unique<LoudnessService>(prefs);
    m_player = std::make_unique<PlayerService>(settings, m_handler.get(), *m_loudness);
    // The raw pointer stays valid because m_performance is declared before m_player and so is
    // destroyed after it.
    m_player->setQualitySource([performance = m_performance.get()] { return performance->quality(); });
    // The first scanned song becomes the current one, which the window's backdrop takes.
    if (!m_songs.isEmpty())
        tavix::test::await(m_player->playLocalSongs(m_songs, 0));
    // Sign-in comes last, and its result is the result of build().
    return signIn();
}

QList<QObject*> ScreenFixture::services() const
{
    // ScreenWindow::draw finds the performance, player and theme services in this list by
    // qobject_cast and throws when there is no performance service; the hosted service and the
    // loudness service are not handed out.
    return {m_store.get(), m_changes.get(), m_theme.get(), m_locale.get(), m_profiles.get(), m_downloads.get(),
        m_handler.get(), m_player.get(), m_accounts.get(), m_performance.get(), m_visualizer.get(), m_channel.get(),
        m_pictures.get(), m_routes.get()};
}

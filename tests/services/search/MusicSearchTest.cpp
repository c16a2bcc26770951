/*
 * Tests MusicSearch for YouTube and for Spotify. With stored client keys, Spotify goes through the
 * Web API with a cached token; without keys, it uses a web search page whose track anchors are
 * parsed and whose covers are fetched per track. The fixture gives the search a clock read from a
 * member, which tests advance to expire tokens. Each fake exposes a peer whose requests the tests
 * count and inspect. failure() turns a thrown MusicSearchException into its key, or an empty
 * string when the search succeeded, so error paths compare as plain strings.
 */
#include <QJsonArray>
#include <gtest/gtest.h>

#include "services/accounts/AccountsFixture.h"
#include "fakes/FakeSpotifyApi.h"
#include "fakes/FakeSpotifyAccounts.h"
#include "fakes/FakeSpotifyWeb.h"
#include "fakes/FakeWebSearch.h"
#include "fakes/FakeYouTube.h"
#include "services/search/MusicSearch.h"
#include "services/search/WebSearchPage.h"
#include "services/store/PreferencesStore.h"

using namespace tavix::test;

namespace {

QString trackId(int n)
{
    // n is right-aligned in a 22-character field padded with 'T', so every id has the same length
    // and each n gives a distinct id.
    return QStringLiteral("%1").arg(n, 22, 10, QLatin1Char('T'));
}

// Returns the search key for MusicSearchException, "other: " plus the message for other standard
// exceptions, and an empty string when run returns normally.
QString keyOf(std::function<void()> run)
{
    try {
        run();
    } catch (const MusicSearchException& e) {
        return e.key();
    } catch (const std::exception& e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return QString();
}

class MusicSearchTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        // The lambda reads the member each time, so later changes to clock take effect without
        // resetting it.
        search.setClock([this] { return clock; });
    }
    QList<SearchResult> find(SearchSource source, const QString& query) { return await(search.search(source, query)); }
    QString failure(SearchSource source, const QString& query)
    {
        return keyOf([&] { find(source, query); });
    }
    void saveKeys(const QString& id, const QString& secret) { await(search.saveSpotifyKeys(id, secret)); }

    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
    // Declared after clock, so clock is initialised by the time search is built.
    MusicSearch search{homeStore()};
};

} // namespace

TEST_F(MusicSearchTest, YouTubeGivesTheFirstFifteenVideosWithWatchLinks)
{
    FakeYouTube yt;
    QStringList ids;
    // Seventeen videos, two more than the fifteen results kept. Video 0 has a "- Topic" channel,
    // the others a padded channel name, and video 1 has no duration.
    for (int i = 0; i < 17; ++i) {
        const QString id = QStringLiteral("vid%1").arg(i, 8, 10, QLatin1Char('0'));
        yt.addVideo({id, QStringLiteral("Song %1").arg(i),
            i == 0 ? QStringLiteral("Artist - Topic") : QStringLiteral("  Channel  "),
            i == 1 ? std::nullopt : std::optional<int>(185)});
        ids.append(id);
    }
    yt.setSearch(ids);
    const QList<SearchResult> results = find(SearchSource::youtube, QStringLiteral("  some song "));
    ASSERT_EQ(results.size(), 15);
    EXPECT_EQ(results[0].title, QStringLiteral("Song 0"));
    // The " - Topic" suffix is removed from video 0's channel, and the spaces around the other
    // channel name are trimmed.
    EXPECT_EQ(results[0].artist, QStringLiteral("Artist"));
    EXPECT_EQ(results[2].artist, QStringLiteral("Channel"));
    EXPECT_EQ(results[0].link, QStringLiteral("https://www.youtube.com/watch?v=vid00000000"));
    // 185 s becomes 185000 ms.
    EXPECT_EQ(results[0].durationMs.value_or(0), 185000);
    EXPECT_FALSE(results[1].durationMs);
    EXPECT_EQ(results[0].thumbnailUrl.value_or(QStringLiteral("")),
        YouTubeClient::thumbnail(QStringLiteral("vid00000000"), QStringLiteral("mqdefault")));
    EXPECT_EQ(results[14].source, SearchSource::youtube);
    // The query is trimmed before it is sent.
    EXPECT_TRUE(yt.site().lastRequest().body.contains("\"query\":\"some song\""));
}

TEST_F(MusicSearchTest, BlankQueriesSendNothing)
{
    FakeYouTube yt;
    FakeWebSearch web;
    EXPECT_TRUE(find(SearchSource::youtube, QStringLiteral("   ")).isEmpty());
    EXPECT_TRUE(find(SearchSource::spotify, QStringLiteral("\t ")).isEmpty());
    // Neither peer received a request for the blank queries.
    EXPECT_EQ(yt.site().requestCount() + web.peer().requestCount(), 0);
}

TEST_F(MusicSearchTest, FailuresBecomeTheSearchKeys)
{
    FakeYouTube yt;
    FakeWebSearch web;
    MusicSearch::Limits limits;
    // A 300 ms limit against a 3000 ms delay before the reply head forces the timeout key.
    limits.searchMs = 300;
    search.setLimits(limits);
    yt.site().on("POST", QStringLiteral("/youtubei/v1/search")).delayHead(3000);
    EXPECT_EQ(failure(SearchSource::youtube, QStringLiteral("x")), QStringLiteral("dl_err_timeout"));
    yt.site().on("POST", QStringLiteral("/youtubei/v1/search")).reply(500, "no");
    EXPECT_EQ(failure(SearchSource::youtube, QStringLiteral("x")), QStringLiteral("dl_search_error"));
    web.setStatus(503);
    EXPECT_EQ(failure(SearchSource::spotify, QStringLiteral("x")), QStringLiteral("dl_search_error"));
    web.peer().on("GET", QStringLiteral("/html/")).delayHead(3000);
    EXPECT_EQ(failure(SearchSource::spotify, QStringLiteral("x")), QStringLiteral("dl_err_timeout"));
    // After close(), even a valid 200 reply yields the general search error.
    search.close();
    yt.site().on("POST", QStringLiteral("/youtubei/v1/search")).reply(200, "{}", "application/json");
    EXPECT_EQ(failure(SearchSource::youtube, QStringLiteral("x")), QStringLiteral("dl_search_error"));
}

// A YouTube answer past its cap is a failed search as it streams in, and the rest of it is never
// taken.
TEST_F(MusicSearchTest, AYouTubeAnswerPastItsByteCapIsRefusedWhileItStreams)
{
    FakeYouTube yt;
    yt.site()
        .on("POST", QStringLiteral("/youtubei/v1/search"))
        .reply(PeerReply::stream(YouTubeClient::maxAnswerBytes + 4 * socketSlackBytes));
    EXPECT_EQ(failure(SearchSource::youtube, QStringLiteral("x")), QStringLiteral("dl_search_error"));
    EXPECT_LE(yt.site().streamedBytes(), YouTubeClient::maxAnswerBytes + socketSlackBytes);
}

TEST_F(MusicSearchTest, TheWebApiReusesItsTokenUntilAMinuteBeforeItExpires)
{
    FakeSpotifyAccounts accounts;
    FakeSpotifyApi api(accounts);
    api.setItems(
        {FakeSpotifyApi::track(trackId(1), QStringLiteral("One"), {QStringLiteral("A"), QStringLiteral("B")}, 185400,
             {QStringLiteral("http://127.0.0.1:1/big.jpg"), QStringLiteral("http://127.0.0.1:1/small.jpg")}),
            FakeSpotifyApi::track(trackId(2), QStringLiteral("Two"), {}, std::nullopt)});
    // The id and secret carry surrounding whitespace, yet exactly one token request succeeds.
    saveKeys(QStringLiteral(" client-id "), QStringLiteral("client-secret\n"));

    const QList<SearchResult> results = find(SearchSource::spotify, QStringLiteral("AC/DC & Queen + C#"));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].title, QStringLiteral("One"));
    // Artist names are joined with ", ". The thumbnail is the second image URL listed, not the
    // first.
    EXPECT_EQ(results[0].artist, QStringLiteral("A, B"));
    EXPECT_EQ(results[0].durationMs.value_or(0), 185400);
    EXPECT_EQ(results[0].thumbnailUrl.value_or(QStringLiteral("")), QStringLiteral("http://127.0.0.1:1/small.jpg"));
    EXPECT_EQ(results[0].link, QStringLiteral("https://open.spotify.com/track/") + trackId(1));
    EXPECT_EQ(results[0].source, SearchSource::spotify);
    EXPECT_EQ(results[1].artist, QStringLiteral(""));
    EXPECT_FALSE(results[1].durationMs);
    EXPECT_FALSE(results[1].thumbnailUrl);
    const PeerRequest sent = api.searches().last();
    // The query is sent unchanged as the form value q, with type track and limit 15.
    EXPECT_EQ(sent.formItem(QStringLiteral("q")), QStringLiteral("AC/DC & Queen + C#"));
    EXPECT_EQ(sent.formItem(QStringLiteral("type")), QStringLiteral("track"));
    EXPECT_EQ(sent.formItem(QStringLiteral("limit")), QStringLiteral("15"));
    EXPECT_EQ(accounts.tokenRequests(), 1);
    for (const PeerRequest& r : api.searches())
        EXPECT_EQ(r.header("Authorization"), "Bearer token-1");

    // Table: clock step (seconds), keys changed, token requests afterwards.
    const struct {
        int advance;
        bool newKeys;
        int tokens;
    } steps[] = {{0, false, 1}, {59 * 60 - 1, false, 1}, {1, false, 2}, {10, true, 3}, {10, false, 3}};
    for (const auto& step : steps) {
        clock = clock.addSecs(step.advance);
        if (step.newKeys) {
            accounts.setKeys(QStringLiteral("other-id"), QStringLiteral("other-secret"));
            saveKeys(QStringLiteral("other-id"), QStringLiteral("other-secret"));
        }
        // An empty key means the search succeeded.
        EXPECT_EQ(failure(SearchSource::spotify, QStringLiteral("q")), QStringLiteral("")) << step.advance;
        EXPECT_EQ(accounts.tokenRequests(), step.tokens) << step.advance;
    }
    for (const PeerRequest& r : api.searches())
        EXPECT_TRUE(r.header("Authorization").startsWith("Bearer token-")) << r.header("Authorization").toStdString();
}

TEST_F(MusicSearchTest, RejectedKeysAndTokensAskForANewTokenNextTime)
{
    FakeSpotifyAccounts accounts;
    FakeSpotifyApi api(accounts);
    saveKeys(QStringLiteral("client-id"), QStringLiteral("client-secret"));
    find(SearchSource::spotify, QStringLiteral("q"));
    accounts.revokeAll();
    // Revoked credentials give the bad-keys key and drop the cached token, so the next search
    // requests a second token.
    EXPECT_EQ(failure(SearchSource::spotify, QStringLiteral("q")), QStringLiteral("dl_spotify_bad_keys"));
    EXPECT_FALSE(search.cachedToken());
    find(SearchSource::spotify, QStringLiteral("q"));
    EXPECT_EQ(accounts.tokenRequests(), 2);

    saveKeys(QStringLiteral("client-id"), QStringLiteral("wrong"));
    EXPECT_EQ(failure(SearchSource::spotify, QStringLiteral("q")), QStringLiteral("dl_spotify_bad_keys"));
    // A 500 from the token endpoint is a general search error, not a key problem.
    accounts.peer().on("POST", QStringLiteral("/api/token")).reply(500, "down");
    EXPECT_EQ(failure(SearchSource::spotify, QStringLiteral("q")), QStringLiteral("dl_search_error"));
    accounts.peer()
        .on("POST", QStringLiteral("/api/token"))
        .replyJson(200, QJsonObject{{QStringLiteral("token_type"), QStringLiteral("Bearer")}});
    EXPECT_EQ(failure(SearchSource::spotify, QStringLiteral("q")), QStringLiteral("dl_search_error"));
}

// Spotify's answers past their caps are refused as they stream in, with the search's own error,
// and the rest of them is never taken.
TEST_F(MusicSearchTest, SpotifyAnswersPastTheirByteCapsAreRefusedWhileTheyStream)
{
    FakeSpotifyAccounts accounts;
    FakeSpotifyApi api(accounts);
    saveKeys(QStringLiteral("client-id"), QStringLiteral("client-secret"));
    struct Case {
        const char* name;
        FakeHttpPeer& peer;
        QByteArray method;
        QString path;
        qint64 cap;
    };
    const Case cases[] = {
        {"search", api.peer(), "GET", QStringLiteral("/v1/search"), MusicSearch::maxApiSearchBytes},
        {"token", accounts.peer(), "POST", QStringLiteral("/api/token"), MusicSearch::maxTokenBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Past the token's lifetime: each case asks for a new one.
        clock = clock.addSecs(7200);
        c.peer.on(c.method, c.path).reply(PeerReply::stream(c.cap + 4 * socketSlackBytes));
        // Only the bytes streamed during this case are compared with the cap.
        const qint64 before = c.peer.streamedBytes();
        EXPECT_EQ(failure(SearchSource::spotify, QStringLiteral("q")), QStringLiteral("dl_search_error"));
        EXPECT_LE(c.peer.streamedBytes() - before, c.cap + socketSlackBytes);
    }
}

TEST_F(MusicSearchTest, OnlyPlainTrackAddressesAreTakenFromTheApi)
{
    // The item's external address is on another host, yet the link is rebuilt from the track id.
    QJsonObject outside = FakeSpotifyApi::track(trackId(1), QStringLiteral("Outside"), {QStringLiteral("A")}, 1000);
    outside.insert(QStringLiteral("external_urls"),
        QJsonObject{{QStringLiteral("spotify"), QStringLiteral("https://evil.example/track/") + trackId(1)}});
    // An id that is not a 22-character track id drops the whole item.
    QJsonObject noId =
        FakeSpotifyApi::track(QStringLiteral("short"), QStringLiteral("No id"), {QStringLiteral("A")}, 1000);
    noId.insert(QStringLiteral("external_urls"),
        QJsonObject{{QStringLiteral("spotify"), QStringLiteral("javascript:alert(1)")}});
    // A file: image URL is not kept as a thumbnail.
    QJsonObject plain = FakeSpotifyApi::track(
        trackId(3), QStringLiteral("Plain"), {QStringLiteral("A")}, 1000, {QStringLiteral("file:///etc/passwd")});
    const QList<SearchResult> results = MusicSearch::apiResults(QJsonObject{{QStringLiteral("tracks"),
        QJsonObject{{QStringLiteral("items"), QJsonArray{outside, noId, plain, QStringLiteral("text")}}}}});
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].link, QStringLiteral("https://open.spotify.com/track/") + trackId(1));
    EXPECT_EQ(results[1].link, QStringLiteral("https://open.spotify.com/track/") + trackId(3));
    EXPECT_FALSE(results[1].thumbnailUrl);
    EXPECT_TRUE(MusicSearch::apiResults(QJsonObject{}).isEmpty());
}

TEST_F(MusicSearchTest, WithoutKeysTheWebSearchPageGivesEachTrackOnceWithItsCover)
{
    FakeWebSearch web;
    FakeSpotifyWeb spotify;
    const QString page = QStringLiteral("https://open.spotify.com/track/");
    // Track 1 appears twice, the second time with a query string; the album link and the duplicate
    // are skipped. The intl-de path maps to the plain track page, and track 4 is a direct link
    // rather than a redirect.
    QList<std::pair<QByteArray, QByteArray>> anchors{
        FakeWebSearch::anchor(
            FakeWebSearch::redirect(page + trackId(1)), "<b>Song</b> - song and lyrics by Artist | Spotify"),
        FakeWebSearch::anchor(
            FakeWebSearch::redirect(page + trackId(1) + QStringLiteral("?si=x")), "Song again | Spotify"),
        FakeWebSearch::anchor(FakeWebSearch::redirect(QStringLiteral("https://open.spotify.com/album/") + trackId(2)),
            "An album | Spotify"),
        FakeWebSearch::anchor(
            FakeWebSearch::redirect(QStringLiteral("https://open.spotify.com/intl-de/track/") + trackId(3)),
            "Tom &amp; Jerry - song by A, B | Spotify"),
        FakeWebSearch::anchor((page + trackId(4)).toUtf8(), "Just &#39;a&#x27; &quot;title&quot; &lt;3 |  Spotify"),
    };
    // With 3 usable anchors above and 20 here, only the first 15 results remain: tracks 1, 3 and
    // 4, then S10 to S21.
    for (int i = 10; i < 30; ++i)
        anchors.append(FakeWebSearch::anchor(
            FakeWebSearch::redirect(page + trackId(i)), QStringLiteral("S%1 - song by X | Spotify").arg(i).toUtf8()));
    web.setResults(anchors);
    spotify.setEncodedThumbnail(trackId(1), QStringLiteral("http://127.0.0.1:1/one.jpg"));
    // A file: cover is discarded, so result 1, track 3, has no thumbnail.
    spotify.setEncodedThumbnail(trackId(3), QStringLiteral("file:///etc/passwd"));

    const QList<SearchResult> results = find(SearchSource::spotify, QStringLiteral("AC/DC & Queen + C#"));
    ASSERT_EQ(results.size(), 15);
    const struct {
        QString title, artist, id;
    } expected[] = {{QStringLiteral("Song"), QStringLiteral("Artist"), trackId(1)},
        {QStringLiteral("Tom & Jerry"), QStringLiteral("A, B"), trackId(3)},
        {QStringLiteral("Just 'a' \"title\" <3"), QStringLiteral(""), trackId(4)},
        {QStringLiteral("S10"), QStringLiteral("X"), trackId(10)}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(results[i].title, expected[i].title) << i;
        EXPECT_EQ(results[i].artist, expected[i].artist) << i;
        EXPECT_EQ(results[i].link, page + expected[i].id) << i;
        EXPECT_FALSE(results[i].durationMs);
    }
    EXPECT_EQ(results[0].thumbnailUrl.value_or(QStringLiteral("")), QStringLiteral("http://127.0.0.1:1/one.jpg"));
    EXPECT_FALSE(results[1].thumbnailUrl);
    EXPECT_EQ(results[14].title, QStringLiteral("S21"));
    const PeerRequest sent = web.searches().last();
    // The query is prefixed with site:open.spotify.com/track so the page returns only track pages.
    EXPECT_EQ(sent.formItem(QStringLiteral("q")), QStringLiteral("site:open.spotify.com/track AC/DC & Queen + C#"));
    EXPECT_EQ(sent.header("Accept-Language"), "en");
    EXPECT_TRUE(sent.header("User-Agent").startsWith("Mozilla/5.0 (Windows NT 10.0"));
    // One cover lookup is sent per kept result.
    EXPECT_EQ(spotify.peer().requestsTo(QStringLiteral("/oembed")).size(), 15);
}

// A page of anchors that never close answers at once with nothing; a page over the cap is refused
// with its own key, one at the cap is still read.
TEST_F(MusicSearchTest, TheWebSearchPageIsReadInOnePassAndCapped)
{
    FakeWebSearch web;
    FakeSpotifyWeb spotify;
    QByteArray hostile;
    // Over 2 MiB of anchors that never close must parse in one pass and return nothing, rather
    // than erroring.
    while (hostile.size() < 2 * 1024 * 1024)
        hostile += "<a class=\"result__a\" href=\"https://open.spotify.com/track/" + trackId(1).toUtf8() + "\">x ";
    web.setPage(hostile);
    EXPECT_TRUE(find(SearchSource::spotify, QStringLiteral("x")).isEmpty());

    const QByteArray anchor =
        "<a class=\"result__a\" href=\"https://open.spotify.com/track/" + trackId(2).toUtf8() + "\">Two | Spotify</a>";
    // Padding the anchor with spaces makes the page exactly maxBytes long, which is still
    // accepted.
    QByteArray full = anchor + QByteArray(WebSearchPage::maxBytes - anchor.size(), ' ');
    web.setPage(full);
    const QList<SearchResult> results = find(SearchSource::spotify, QStringLiteral("x"));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].title, QStringLiteral("Two"));
    // One byte over the cap gives the too-large key instead of results.
    web.setPage(full + ' ');
    EXPECT_EQ(failure(SearchSource::spotify, QStringLiteral("x")), QStringLiteral("dl_search_too_large"));
}

TEST_F(MusicSearchTest, UnescapeRemovesTagsAndDecodesFiveEntities)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  <b>Bold</b> text "), QStringLiteral("Bold text")},
        {QStringLiteral("&amp;quot;"), QStringLiteral("\"")},
        {QStringLiteral("a &lt;b&gt; c"), QStringLiteral("a <b> c")},
        {QStringLiteral("it&#39;s &#x27;x&#x27; &quot;y&quot;"), QStringLiteral("it's 'x' \"y\"")},
        {QStringLiteral("<span class=\"x\">&amp;</span>&nbsp;"), QStringLiteral("&&nbsp;")},
        {QStringLiteral("no tags"), QStringLiteral("no tags")},
    };
    for (const auto& [input, output] : cases)
        EXPECT_EQ(WebSearchPage::unescape(input), output) << input.toStdString();
}

TEST_F(MusicSearchTest, KeysMoveOverFromThePlainPreferencesWhichAreRemoved)
{
    PreferencesStore& prefs = homeStore();
    // The legacy id has surrounding spaces, which are trimmed when it is read.
    prefs.setString(QStringLiteral("spotify_client_id"), QStringLiteral(" legacy-id "));
    prefs.setString(QStringLiteral("spotify_client_secret"), QStringLiteral("legacy-secret"));
    const auto keys = await(search.spotifyKeys());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->first, QStringLiteral("legacy-id"));
    EXPECT_EQ(keys->second, QStringLiteral("legacy-secret"));
    // Reading the keys removes both plain preferences and stores the secret in the keyring.
    EXPECT_FALSE(prefs.contains(QStringLiteral("spotify_client_id")));
    EXPECT_FALSE(prefs.contains(QStringLiteral("spotify_client_secret")));
    EXPECT_EQ(inKeyring(QStringLiteral("spotify_client_secret_secure")).value_or(QStringLiteral("")),
        QStringLiteral("legacy-secret"));

    prefs.setString(QStringLiteral("spotify_client_id"), QStringLiteral("stale"));
    // A blank id with a secret gives no usable key pair, yet the secret is stored and the stale
    // plain id is removed.
    saveKeys(QStringLiteral("  "), QStringLiteral("only-secret"));
    EXPECT_FALSE(await(search.spotifyKeys()));
    EXPECT_FALSE(prefs.contains(QStringLiteral("spotify_client_id")));
    EXPECT_EQ(inKeyring(QStringLiteral("spotify_client_secret_secure")).value_or(QStringLiteral("")),
        QStringLiteral("only-secret"));
}

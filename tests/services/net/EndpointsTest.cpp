/*
 * Checks the endpoint table: each endpoint's environment variable and default base, which override
 * values count as loopback bases and how they are normalised, and how overrides read from the
 * environment are applied, refused or reported. The environment fixture clears every endpoint
 * variable before a test and restores them afterwards, then reloads the table so later tests see
 * the original settings.
 */
#include <QHash>
#include <gtest/gtest.h>
#include <optional>

#include "services/net/Endpoints.h"

namespace {

TEST(EndpointsTest, DefaultsAndVariableNames)
{
    // One row per endpoint, pairing its environment variable with its default base.
    const QHash<Endpoint, std::pair<QString, QString>> expected = {
        {Endpoint::HostedService,
            {QStringLiteral("TAVIX_ENDPOINT_HOSTED_SERVICE"), QStringLiteral("https://api.tavixmusic.app/music")}},
        {Endpoint::MusicServer,
            {QStringLiteral("TAVIX_ENDPOINT_MUSIC_SERVER"), QStringLiteral("http://127.0.0.1:3000")}},
        {Endpoint::Lrclib, {QStringLiteral("TAVIX_ENDPOINT_LRCLIB"), QStringLiteral("https://lrclib.net")}},
        {Endpoint::SpotifyWeb,
            {QStringLiteral("TAVIX_ENDPOINT_SPOTIFY_WEB"), QStringLiteral("https://open.spotify.com")}},
        {Endpoint::SpotifyApi,
            {QStringLiteral("TAVIX_ENDPOINT_SPOTIFY_API"), QStringLiteral("https://api.spotify.com")}},
        {Endpoint::SpotifyAccounts,
            {QStringLiteral("TAVIX_ENDPOINT_SPOTIFY_ACCOUNTS"), QStringLiteral("https://accounts.spotify.com")}},
        {Endpoint::YouTube, {QStringLiteral("TAVIX_ENDPOINT_YOUTUBE"), QStringLiteral("https://www.youtube.com")}},
        {Endpoint::YouTubeImages,
            {QStringLiteral("TAVIX_ENDPOINT_YOUTUBE_IMAGES"), QStringLiteral("https://i.ytimg.com")}},
        {Endpoint::WebSearch,
            {QStringLiteral("TAVIX_ENDPOINT_WEB_SEARCH"), QStringLiteral("https://html.duckduckgo.com")}},
    };
    // The count check together with the contains check below fails when an endpoint is added to
    // all() without a row here.
    ASSERT_EQ(Endpoints::all().size(), expected.size());
    for (const Endpoint endpoint : Endpoints::all()) {
        ASSERT_TRUE(expected.contains(endpoint));
        EXPECT_EQ(Endpoints::variableName(endpoint), expected[endpoint].first);
        EXPECT_EQ(Endpoints::defaultBase(endpoint), expected[endpoint].second);
    }
}

TEST(EndpointsTest, OnlyLoopbackAddressesAreAcceptedAsOverrides)
{
    struct Case {
        QString value;
        std::optional<QString> base;
    };
    const QList<Case> cases = {
        {QStringLiteral("http://127.0.0.1:4010"), QStringLiteral("http://127.0.0.1:4010")},
        {QStringLiteral("http://127.0.0.1:4010/"), QStringLiteral("http://127.0.0.1:4010")},
        {QStringLiteral("https://127.0.0.1:4010/music"), QStringLiteral("https://127.0.0.1:4010/music")},
        {QStringLiteral("http://localhost:8080/api/"), QStringLiteral("http://localhost:8080/api")},
        {QStringLiteral("HTTP://LocalHost:8080"), QStringLiteral("http://localhost:8080")},
        {QStringLiteral("http://[::1]:4010"), QStringLiteral("http://[::1]:4010")},
        {QStringLiteral("http://[0:0:0:0:0:0:0:1]:4010"), QStringLiteral("http://[::1]:4010")},
        {QStringLiteral("http://127.0.0.1"), QStringLiteral("http://127.0.0.1")},
        // Anything that could leave this computer, or is not a base address at all.
        {QStringLiteral("https://lrclib.net"), std::nullopt},
        {QStringLiteral("http://127.0.0.2:4010"), std::nullopt},
        {QStringLiteral("http://127.0.0.1.example.com"), std::nullopt},
        {QStringLiteral("http://localhost.example.com"), std::nullopt},
        {QStringLiteral("http://localhost@example.com"), std::nullopt},
        {QStringLiteral("http://127.0.0.1:80@example.com"), std::nullopt},
        {QStringLiteral("http://user:pw@127.0.0.1:4010"), std::nullopt},
        {QStringLiteral("http://[::ffff:127.0.0.1]:4010"), std::nullopt},
        {QStringLiteral("http://0.0.0.0:4010"), std::nullopt},
        {QStringLiteral("ftp://127.0.0.1:21"), std::nullopt},
        {QStringLiteral("file:///tmp/x"), std::nullopt},
        {QStringLiteral("ws://127.0.0.1:4010"), std::nullopt},
        {QStringLiteral("127.0.0.1:4010"), std::nullopt},
        {QStringLiteral("//127.0.0.1:4010"), std::nullopt},
        {QStringLiteral("http://127.0.0.1:4010?x=1"), std::nullopt},
        {QStringLiteral("http://127.0.0.1:4010#top"), std::nullopt},
        {QStringLiteral("http://127.0.0.1:99999"), std::nullopt},
        {QStringLiteral("http://"), std::nullopt},
        {QStringLiteral("not a url"), std::nullopt},
    };
    // The value is streamed into the failure message so a failing case names its input.
    for (const Case& c : cases)
        EXPECT_EQ(Endpoints::loopbackBase(c.value), c.base) << qPrintable(c.value);
}

// Puts the overrides the run was started with back afterwards.
class EndpointsEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each variable is saved if set and then cleared, so every test in this fixture starts
        // from the defaults whatever the run was started with.
        for (const Endpoint endpoint : Endpoints::all()) {
            // The environment functions take byte strings, so the name is converted.
            const QByteArray variable = Endpoints::variableName(endpoint).toLatin1();
            if (qEnvironmentVariableIsSet(variable.constData()))
                m_saved.insert(variable, qgetenv(variable.constData()));
            qunsetenv(variable.constData());
        }
    }

    void TearDown() override
    {
        for (const Endpoint endpoint : Endpoints::all()) {
            const QByteArray variable = Endpoints::variableName(endpoint).toLatin1();
            // Variables that were unset at the start are unset again rather than left holding a
            // test's value.
            if (m_saved.contains(variable))
                qputenv(variable.constData(), m_saved.value(variable));
            else
                qunsetenv(variable.constData());
        }
        Endpoints::reloadForTesting();
    }

private:
    // Original values of the endpoint variables that were set, keyed by variable name.
    QHash<QByteArray, QByteArray> m_saved;
};

TEST_F(EndpointsEnvironmentTest, OverridesApplyAndRefusalsPointNowhere)
{
    // Three kinds of override: a loopback value with a trailing slash, a non-loopback host and an
    // empty value.
    qputenv("TAVIX_ENDPOINT_LRCLIB", "http://127.0.0.1:4567/");
    qputenv("TAVIX_ENDPOINT_SPOTIFY_API", "https://api.spotify.com.evil.example");
    qputenv("TAVIX_ENDPOINT_YOUTUBE", "");
    // Bases are taken from the environment on reload, so the overrides have no effect until this
    // call.
    Endpoints::reloadForTesting();

    EXPECT_EQ(Endpoints::base(Endpoint::Lrclib), QStringLiteral("http://127.0.0.1:4567"));
    EXPECT_EQ(Endpoints::url(Endpoint::Lrclib, QStringLiteral("/api/search")),
        QUrl(QStringLiteral("http://127.0.0.1:4567/api/search")));
    // A refused override does not fall back to the default; the endpoint is pointed at the
    // unreachable base instead.
    EXPECT_EQ(Endpoints::base(Endpoint::SpotifyApi), Endpoints::unreachableBase());
    // An empty value counts as no override: the default stays and no error is recorded.
    EXPECT_EQ(Endpoints::base(Endpoint::YouTube), QStringLiteral("https://www.youtube.com"));
    EXPECT_EQ(Endpoints::base(Endpoint::HostedService), QStringLiteral("https://api.tavixmusic.app/music"));

    // Only the refused override yields an error, and its message names both the variable and the
    // rejected value.
    const QStringList errors = Endpoints::environmentErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("TAVIX_ENDPOINT_SPOTIFY_API"))) << qPrintable(errors.first());
    EXPECT_TRUE(errors.first().contains(QStringLiteral("https://api.spotify.com.evil.example")));

    // Removing the bad variable and reloading clears the error and brings the default back.
    qunsetenv("TAVIX_ENDPOINT_SPOTIFY_API");
    Endpoints::reloadForTesting();
    EXPECT_TRUE(Endpoints::environmentErrors().isEmpty());
    EXPECT_EQ(Endpoints::base(Endpoint::SpotifyApi), QStringLiteral("https://api.spotify.com"));
}

} // namespace

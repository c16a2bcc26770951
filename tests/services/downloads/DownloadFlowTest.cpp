#include <QJsonArray>
#include <functional>

#include "services/downloads/DownloadFlowFixture.h"
#include "services/store/PrefKeys.h"

using namespace tavix::test;

namespace {

const QString vid = QStringLiteral("dQw4w9WgXcQ");
const QString watch = QStringLiteral("https://www.youtube.com/watch?v=");
const QString artistId = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");

const char* fakeSpotdl = R"(#!/bin/sh
dir=$(dirname "$0")
[ -f "$dir/stdout.txt" ] && cat "$dir/stdout.txt"
[ -f "$dir/stderr.txt" ] && cat "$dir/stderr.txt" >&2
if [ -f "$dir/files.txt" ]; then
  while IFS= read -r f; do printf 'audio' > "$f"; done < "$dir/files.txt"
fi
exit 0
)";

} // namespace

TEST_F(DownloadFlowTest, TheGatesStopBeforeAnyQuotaIsUsed)
{
    // Signed out.
    run(watch + vid);
    EXPECT_EQ(toasts, QStringList{"dl_sign_in_required"});

    signInUser("u1");
    // Blanks only, then the legal notice cancelled and asked again next time.
    run("   ");
    homeStore().remove(PrefKeys::downloaderDisclaimer.name);
    disclaimerAnswer = false;
    run(watch + vid);
    run(watch + vid);
    EXPECT_EQ(dialogs, QStringList({"notice accept", "notice accept"}));
    EXPECT_FALSE(homeStore().find(PrefKeys::downloaderDisclaimer));

    // A collection whose dialog is cancelled.
    homeStore().set(PrefKeys::downloaderDisclaimer, true);
    yt.addPlaylist("PLmix", "My mix", {vid});
    playlistAnswer = std::nullopt;
    run(" https://www.youtube.com/playlist?list=PLmix ");
    EXPECT_EQ(dialogs.last(), "collection playlist My mix");
    EXPECT_EQ(requests("/api/me/quota/consume"), 0);
    EXPECT_FALSE(flow->state().busy);
    EXPECT_FALSE(flow->state().status);
    EXPECT_EQ(toasts.size(), 1);
}

TEST_F(DownloadFlowTest, RefusedQuotasEndTheRunAsTheServiceSays)
{
    struct Case {
        const char* name;
        std::function<void(FakeHostedService&, FakeUser&)> script;
        QString link;
        QString dialog;
        QString toast;
    };
    const QString consume = FakeHostedService::pathOf("/api/me/quota/consume");
    const Case cases[] = {
        {"daily limit", [](FakeHostedService&, FakeUser& u) { u.used = 5; }, watch + vid, "limit daily",
            "dl_premium_mobile_only"},
        {"collections are premium", [](FakeHostedService&, FakeUser&) {}, "https://www.youtube.com/playlist?list=PLmix",
            "limit collections", "dl_premium_mobile_only"},
        {"no network",
            [this](FakeHostedService& h, FakeUser&) {
                accounts.setLimits(AccountService::Limits{300});
                h.route("POST", "/api/me/quota/consume").delayHead(3000);
            },
            watch + vid, "", "dl_quota_error"},
        {"another refusal",
            [consume](FakeHostedService& h, FakeUser&) {
                h.peer().on("POST", consume).replyJson(400, QJsonObject{{"error", "session_expired"}});
            },
            watch + vid, "", "session_expired"},
        {"service text",
            [consume](FakeHostedService& h, FakeUser&) {
                h.peer().on("POST", consume).replyJson(400, QJsonObject{{"error", "<b>Try later</b>"}});
            },
            watch + vid, "", "<b>Try later</b>"},
    };
    yt.addPlaylist("PLmix", "My mix", {vid});
    goPremiumAnswer = true;
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hosted.reset();
        hosted = std::make_unique<FakeHostedService>();
        FakeUser& user = signInUser(QStringLiteral("user%1").arg(++serial));
        c.script(*hosted, user);
        toasts.clear();
        dialogs.clear();
        run(c.link);
        accounts.setLimits(AccountService::Limits());
        EXPECT_EQ(dialogs.filter("limit"), c.dialog.isEmpty() ? QStringList() : QStringList{c.dialog});
        EXPECT_EQ(toasts, QStringList{c.toast});
        EXPECT_FALSE(flow->state().busy);
        EXPECT_FALSE(progress.status().busy);
        EXPECT_TRUE(flow->state().errorLog.value(0).contains("consume " + c.link.trimmed() + "\nAccountException: "));
        EXPECT_EQ(requests("/api/me/quota/refund"), 0);
    }
}

TEST_F(DownloadFlowTest, AQuotaInARefusalIsShown)
{
    signInUser("u1");
    hosted->peer()
        .on("POST", FakeHostedService::pathOf("/api/me/quota/consume"))
        .replyJson(429,
            QJsonObject{
                {"error", "limit_reached"}, {"quota", QJsonObject{{"used", 9}, {"limit", 9}, {"remaining", 0}}}});
    run(watch + vid);
    ASSERT_TRUE(flow->state().quota);
    EXPECT_EQ(flow->state().quota->used, 9);
    EXPECT_EQ(flow->state().errorLog.value(0),
        "[09:05:07] consume " + watch + vid
            + "\nAccountException: limit_reached (HTTP 429) "
              "{\"error\":\"limit_reached\",\"quota\":{\"limit\":9,\"remaining\":0,\"used\":9}}");
}

TEST_F(DownloadFlowTest, AFailedSongShowsItsKeyAndIsRefunded)
{
    FakeUser& user = signInUser("u1");
    unplayable(vid, "Artist - Song");
    run("  " + watch + vid + "  ");
    EXPECT_EQ(toasts, QStringList{"dl_err_no_audio"});
    EXPECT_EQ(requests("/api/me/quota/refund"), 1);
    EXPECT_EQ(user.used, 0);
    EXPECT_EQ(flow->state().quota->used, 0);
    EXPECT_TRUE(flow->state().summaryFailed.isEmpty());
    EXPECT_EQ(flow->state().summaryTotal, 0);
    // Logged with the song's label and again with the link, newest first; every client too.
    const QStringList log = flow->state().errorLog;
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith("[09:05:07] " + watch + vid + "\nSongDownloaderException: dl_err_no_audio"))
        << log[0].toStdString();
    EXPECT_TRUE(log[1].startsWith("[09:05:07] Artist - Song\nSongDownloaderException: dl_err_no_audio"))
        << log[1].toStdString();
    EXPECT_EQ(flow->link(), "  " + watch + vid + "  ");
    EXPECT_FALSE(flow->state().busy);

    // The other sites, and Spotify artists, are refused by the engine and refunded.
    for (const QString& link :
        {QStringLiteral("https://example.com/song"), "https://open.spotify.com/artist/" + artistId}) {
        user.premium = true;
        toasts.clear();
        dialogs.clear();
        const int refunds = requests("/api/me/quota/refund");
        run(link);
        EXPECT_EQ(toasts, QStringList{"dl_err_bad_link"}) << link.toStdString();
        EXPECT_TRUE(dialogs.isEmpty());
        EXPECT_EQ(requests("/api/me/quota/refund"), refunds + 1);
    }
    const QList<PeerRequest> used = hosted->requestsTo("/api/me/quota/consume");
    EXPECT_TRUE(used.value(1).body.contains("\"track\""));
    EXPECT_TRUE(used.value(2).body.contains("\"collection\""));
}

TEST_F(DownloadFlowTest, FiveSongsWithTwoFailuresMakeAPlaylistOfTheThreeInOrder)
{
    FakeUser& user = signInUser("u1");
    user.premium = true;
    QStringList ids;
    for (int i = 1; i <= 5; ++i) {
        const QString id = QStringLiteral("video%1xxxxx").arg(i);
        ids.append(id);
        if (i == 2 || i == 4)
            unplayable(id, QStringLiteral("Lost %1").arg(i));
        else
            playable(id, QStringLiteral("Band - Song %1").arg(i));
    }
    yt.addPlaylist("PLfive", "Five songs", ids);
    playlistAnswer = true;
    QList<DownloaderStatus> published;
    const auto listening = progress.listen(flow.get(), [&](DownloaderStatus s) { published.append(s); });
    run("https://www.youtube.com/playlist?list=PLfive");

    EXPECT_EQ(dialogs, QStringList{"collection playlist Five songs"});
    EXPECT_EQ(toasts.value(0), "dl_partial ok=3 n=5 fail=2") << flow->state().errorLog.join("\n\n").toStdString();
    EXPECT_EQ(toasts.value(1), "dl_pl_created name=Five songs");
    EXPECT_EQ(flow->state().summaryOk, 3);
    EXPECT_EQ(flow->state().summaryTotal, 5);
    EXPECT_EQ(flow->state().summaryFailed, QStringList({"Channel - Lost 2", "Channel - Lost 4"}));
    EXPECT_EQ(requests("/api/me/quota/refund"), 0);
    EXPECT_EQ(flow->link(), "");
    const QList<Playlist> playlists = settings.getPlaylists();
    ASSERT_EQ(playlists.size(), 1);
    QStringList titles;
    for (const QString& id : playlists.first().songIds)
        for (const LocalSong& s : settings.getRawLocalSongs())
            if (s.id == id)
                titles.append(s.title);
    EXPECT_EQ(titles, QStringList({"Song 1", "Song 3", "Song 5"}));
    // The side navigation heard the run from its start to its end.
    ASSERT_FALSE(published.isEmpty());
    EXPECT_TRUE(std::any_of(
        published.begin(), published.end(), [](const DownloaderStatus& s) { return s.busy && s.fraction; }));
    EXPECT_FALSE(published.last().busy);
}

TEST_F(DownloadFlowTest, AWatchLinkWithAListIsAskedAboutButCountedAsOneTrack)
{
    FakeUser& user = signInUser("u1");
    playable(vid, "Band - Tune");
    yt.addPlaylist("PLlist", "Road trip", {vid, "otherxxxxxx"});
    playlistAnswer = true;
    run(watch + vid + "&list=PLlist");
    EXPECT_EQ(dialogs, QStringList{"collection playlist Road trip"});
    EXPECT_TRUE(hosted->requestsTo("/api/me/quota/consume").value(0).body.contains("\"track\""));
    EXPECT_EQ(user.used, 1);
    EXPECT_EQ(toasts.value(0), "dl_added_one name=Band - Tune");
    ASSERT_EQ(settings.getPlaylists().size(), 1);
    EXPECT_EQ(settings.getPlaylists().first().name, "Road trip");
    EXPECT_EQ(settings.getPlaylists().first().songIds.size(), 1);

    // A plain video link: no question, no playlist.
    dialogs.clear();
    playable("plainvideo1", "Solo");
    run(watch + "plainvideo1");
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(settings.getPlaylists().size(), 1);
}

TEST_F(DownloadFlowTest, AnAnswerWithoutTicketIsNeverRefunded)
{
    signInUser("u1");
    hosted->peer()
        .on("POST", FakeHostedService::pathOf("/api/me/quota/consume"))
        .replyJson(200, QJsonObject{{"quota", QJsonObject{{"used", 1}, {"limit", 5}}}});
    unplayable(vid, "Gone");
    run(watch + vid);
    EXPECT_EQ(toasts, QStringList{"dl_err_no_audio"});
    EXPECT_EQ(requests("/api/me/quota/refund"), 0);
    EXPECT_EQ(flow->state().quota->used, 1);
}

TEST_F(DownloadFlowTest, WhateverEscapesTheStepsEndsBusyAndIsRefunded)
{
    signInUser("u1");
    // A successful answer without its "quota" object.
    hosted->peer()
        .on("POST", FakeHostedService::pathOf("/api/me/quota/consume"))
        .replyJson(200, QJsonObject{{"ticket", "t"}});
    run(watch + vid);
    EXPECT_EQ(toasts, QStringList{"dl_failed"});
    EXPECT_FALSE(flow->state().busy);
    EXPECT_FALSE(progress.status().busy);
    EXPECT_TRUE(flow->state().errorLog.value(0).startsWith("[09:05:07] download " + watch + vid));
}

TEST_F(DownloadFlowTest, ALateQuotaOfAnotherUserIsDropped)
{
    FakeUser& first = signInUser("u1");
    first.used = 1;
    hosted->route("GET", "/api/me/quota").delayHead(700);
    flow->start();
    EXPECT_TRUE(spinUntil([&] { return flow->state().quotaLoading; }));
    hosted->route("GET", "/api/me/quota").delayHead(0);
    hosted->addUser("u2", "User u2", "u2@example.com", "u2", "pw-u2").used = 4;
    signInUser("u2");
    EXPECT_TRUE(spinUntil([&] { return flow->state().quota && !flow->state().quotaLoading; }, 5000));
    EXPECT_EQ(flow->state().quotaUserId.value_or(""), "u2");
    EXPECT_EQ(flow->state().quota->used, 4);
    spinUntil([] { return false; }, 900);
    EXPECT_EQ(flow->state().quota->used, 4);

    await(accounts.logout("u1"));
    await(accounts.logout());
    EXPECT_TRUE(spinUntil([&] { return !flow->state().quotaUserId; }));
    EXPECT_FALSE(flow->state().quota);
}

TEST_F(DownloadFlowTest, TheLogKeepsTwentyEntriesAndEightStackLines)
{
    FakeUser& user = signInUser("u1");
    user.dailyLimit = 0;
    for (int i = 0; i < 21; ++i) {
        clock = clock.addSecs(1);
        run(watch + vid);
    }
    const QStringList log = flow->state().errorLog;
    ASSERT_EQ(log.size(), 20);
    EXPECT_TRUE(log.first().startsWith("[09:05:28] "));
    EXPECT_TRUE(log.last().startsWith("[09:05:09] "));

    QStringList stack;
    for (int i = 1; i <= 30; ++i)
        stack.append(QStringLiteral("#%1 frame").arg(i));
    const QString entry = DownloadFlow::logEntry(QTime(7, 3, 9), "ctx", "boom", "\n  " + stack.join('\n') + "\n\n");
    EXPECT_EQ(entry, "[07:03:09] ctx\nboom\n" + stack.mid(0, 8).join('\n'));
    EXPECT_EQ(DownloadFlow::logEntry(QTime(23, 0, 0), "c", "e", std::nullopt), "[23:00:00] c\ne");
}

TEST_F(DownloadFlowTest, SpotdlRunsKeepTheLastFortyLinesAndCountFromItsOutput)
{
    QDir().mkpath(tools);
    const auto put = [&](const QString& name, const QByteArray& text) {
        QFile file(tools + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    put("spotdl", fakeSpotdl);
    QFile::setPermissions(tools + "/spotdl", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(SpotdlRunner::available(tools));
    signInUser("u1");

    QByteArray out;
    for (int i = 1; i <= 98; ++i)
        out += "line " + QByteArray::number(i) + "\n";
    put("stdout.txt", "Downloaded \"Artist - One\"\nLookupError: No results found for song: Gone - Song\n" + out);
    put("files.txt", "Artist - One.mp3\n");
    run(watch + vid);
    EXPECT_EQ(toasts.value(0), "dl_partial ok=1 n=2 fail=1");
    const QString entry = flow->state().errorLog.value(0);
    EXPECT_TRUE(entry.contains("LookupError: No results found for song: Gone - Song\n--- spotDL ---\nline 59\n"))
        << entry.toStdString();
    EXPECT_FALSE(entry.contains("line 58\n"));
    EXPECT_EQ(requests("/api/me/quota/refund"), 0);
    EXPECT_FALSE(flow->state().busy);

    // Without "Found n songs" the total stays 1, so one "Downloaded" line fills the bar.
    EXPECT_EQ(DownloadFlow::overallOf(1, 1, std::nullopt).value_or(-1), 1.0);
    EXPECT_EQ(DownloadFlow::overallOf(1, 3, 0.5).value_or(-1), 1.0);
    EXPECT_FALSE(DownloadFlow::overallOf(0, 0, std::nullopt));
    EXPECT_EQ(DownloadFlow::overallOf(0, 0, 0.4).value_or(-1), 0.4);
    EXPECT_FALSE(DownloadFlow::overallOf(4, 0, std::nullopt));
    EXPECT_EQ(DownloadFlow::overallOf(4, 1, 0.5).value_or(-1), 0.375);
    EXPECT_EQ(DownloadFlow::percent(0.29), 29);
    EXPECT_EQ(DownloadFlow::percent(0.999), 99);

    // A run that adds nothing shows the last error line and is refunded; one song is named
    // after its library record.
    toasts.clear();
    QFile::remove(tools + "/files.txt");
    put("stdout.txt", "Found 3 songs\nLookupError: No results found for song: Gone - Song\n");
    run(watch + vid);
    EXPECT_EQ(toasts, QStringList{"LookupError: No results found for song: Gone - Song"});
    EXPECT_EQ(requests("/api/me/quota/refund"), 1);
    EXPECT_EQ(flow->state().summaryTotal, 3);

    toasts.clear();
    put("stdout.txt", "");
    put("files.txt", "Band - Two.mp3\n");
    run(watch + vid);
    EXPECT_EQ(toasts.value(0), "dl_added_one name=Band - Two");

    toasts.clear();
    run("ftp://youtube.com/x");
    EXPECT_EQ(toasts, QStringList{"dl_err_bad_link"});
    EXPECT_EQ(requests("/api/me/quota/refund"), 2);
}

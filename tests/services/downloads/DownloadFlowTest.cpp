/*
 * Drives DownloadFlow end to end through the fixture. It covers the gates before any quota is
 * consumed, refused quota requests and refunds for failed songs. It also covers collections that
 * become playlists, the error log and its limits, quota answers arriving for a user who has since
 * changed, and runs through a spotDL script. Each test scripts the fake hosted service, the fake
 * YouTube site or the script's output files, and runs one link. It then reads the toasts, dialogs,
 * flow state, library and the counts of consume and refund requests.
 */
#include <QJsonArray>
#include <functional>

#include "services/downloads/DownloadFlowFixture.h"
#include "services/store/PrefKeys.h"

using namespace tavix::test;

namespace {

const QString vid = QStringLiteral("dQw4w9WgXcQ");
const QString watch = QStringLiteral("https://www.youtube.com/watch?v=");
const QString artistId = QStringLiteral("4uLU6hMCjMI75M1A2tKUQC");

// Prints stdout.txt, and stderr.txt to standard error, from its own folder. It writes the word
// audio into each path listed in files.txt and exits 0. Each test scripts a run by writing those
// files.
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
    // Signed out, the run stops with a single toast and no dialog.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("dl_sign_in_required")});

    signInUser(QStringLiteral("u1"));
    // Blanks only, then the legal notice cancelled and asked again next time.
    run("   ");
    homeStore().remove(PrefKeys::downloaderDisclaimer.name);
    disclaimerAnswer = false;
    run(watch + vid);
    run(watch + vid);
    // A declined notice asks again on the next run, still requiring acceptance, and nothing is
    // stored. The blank link before them raised no dialog at all.
    EXPECT_EQ(dialogs, QStringList({"notice accept", "notice accept"}));
    EXPECT_FALSE(homeStore().find(PrefKeys::downloaderDisclaimer));

    // A collection whose dialog is cancelled.
    homeStore().set(PrefKeys::downloaderDisclaimer, true);
    yt.addPlaylist("PLmix", "My mix", {vid});
    playlistAnswer = std::nullopt;
    run(QStringLiteral(" https://www.youtube.com/playlist?list=PLmix "));
    EXPECT_EQ(dialogs.last(), QStringLiteral("collection playlist My mix"));
    // A cancelled collection dialog ends the run with no consume request, no busy state and no
    // status. The toast count shows that only the signed-out run raised one.
    EXPECT_EQ(requests(QStringLiteral("/api/me/quota/consume")), 0);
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
    const QString consume = FakeHostedService::pathOf(QStringLiteral("/api/me/quota/consume"));
    // Each row scripts the service or the user. Five used songs hit the daily limit, and a
    // playlist needs premium. A consume answer held for 3000 under Limits{300} ends in
    // dl_quota_error. A 400 error's code or text becomes the toast unchanged, markup included.
    const Case cases[] = {
        {"daily limit", [](FakeHostedService&, FakeUser& u) { u.used = 5; }, watch + vid, QStringLiteral("limit daily"),
            QStringLiteral("dl_premium_mobile_only")},
        {"collections are premium", [](FakeHostedService&, FakeUser&) {},
            QStringLiteral("https://www.youtube.com/playlist?list=PLmix"), QStringLiteral("limit collections"),
            QStringLiteral("dl_premium_mobile_only")},
        {"no network",
            [this](FakeHostedService& h, FakeUser&) {
                accounts.setLimits(AccountService::Limits{300});
                h.route("POST", QStringLiteral("/api/me/quota/consume")).delayHead(3000);
            },
            watch + vid, QStringLiteral(""), QStringLiteral("dl_quota_error")},
        {"another refusal",
            [consume](FakeHostedService& h, FakeUser&) {
                h.peer()
                    .on("POST", consume)
                    .replyJson(400, QJsonObject{{QStringLiteral("error"), QStringLiteral("session_expired")}});
            },
            watch + vid, QStringLiteral(""), QStringLiteral("session_expired")},
        {"service text",
            [consume](FakeHostedService& h, FakeUser&) {
                h.peer()
                    .on("POST", consume)
                    .replyJson(400, QJsonObject{{QStringLiteral("error"), QStringLiteral("<b>Try later</b>")}});
            },
            watch + vid, QStringLiteral(""), QStringLiteral("<b>Try later</b>")},
    };
    yt.addPlaylist(QStringLiteral("PLmix"), QStringLiteral("My mix"), {vid});
    // The limit dialogs answer yes, yet the toast after them is still dl_premium_mobile_only.
    goPremiumAnswer = true;
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh service and a new user name, so no quota use carries over from the
        // previous row.
        hosted.reset();
        hosted = std::make_unique<FakeHostedService>();
        FakeUser& user = signInUser(QStringLiteral("user%1").arg(++serial));
        c.script(*hosted, user);
        toasts.clear();
        dialogs.clear();
        run(c.link);
        // Limits go back to their defaults straight after the run, so only the no-network row runs
        // under Limits{300}.
        accounts.setLimits(AccountService::Limits());
        // filter keeps only the limit dialogs and leaves out any collection question a playlist
        // link raises.
        EXPECT_EQ(dialogs.filter(QStringLiteral("limit")), c.dialog.isEmpty() ? QStringList() : QStringList{c.dialog});
        EXPECT_EQ(toasts, QStringList{c.toast});
        EXPECT_FALSE(flow->state().busy);
        EXPECT_FALSE(progress.status().busy);
        // Every refusal logs the consume step with the trimmed link and the AccountException.
        // Since nothing was consumed, no refund is requested.
        EXPECT_TRUE(flow->state().errorLog.value(0).contains(
            QStringLiteral("consume ") + c.link.trimmed() + QStringLiteral("\nAccountException: ")));
        EXPECT_EQ(requests(QStringLiteral("/api/me/quota/refund")), 0);
    }
}

TEST_F(DownloadFlowTest, AQuotaInARefusalIsShown)
{
    signInUser(QStringLiteral("u1"));
    hosted->peer()
        .on("POST", FakeHostedService::pathOf(QStringLiteral("/api/me/quota/consume")))
        .replyJson(429,
            QJsonObject{{QStringLiteral("error"), QStringLiteral("limit_reached")},
                {QStringLiteral("quota"),
                    QJsonObject{
                        {QStringLiteral("used"), 9}, {QStringLiteral("limit"), 9}, {QStringLiteral("remaining"), 0}}}});
    run(watch + vid);
    // The quota object inside the 429 body updates the flow's quota. The log entry holds the code,
    // the HTTP status and the body as compact JSON, with keys in alphabetical order as QJsonObject
    // keeps them.
    ASSERT_TRUE(flow->state().quota);
    EXPECT_EQ(flow->state().quota->used, 9);
    EXPECT_EQ(flow->state().errorLog.value(0),
        QStringLiteral("[09:05:07] consume ") + watch + vid
            + QStringLiteral("\nAccountException: limit_reached (HTTP 429) "
                             "{\"error\":\"limit_reached\",\"quota\":{\"limit\":9,\"remaining\":0,\"used\":9}}"));
}

TEST_F(DownloadFlowTest, AFailedSongShowsItsKeyAndIsRefunded)
{
    FakeUser& user = signInUser(QStringLiteral("u1"));
    unplayable(vid, QStringLiteral("Artist - Song"));
    // The blanks are trimmed for the run, but after a failure the field keeps the link as typed; a
    // successful run empties it, as the playlist test shows.
    run(QStringLiteral("  ") + watch + vid + QStringLiteral("  "));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("dl_err_no_audio")});
    // The failed song returns its consumed unit: one refund, and both the server count and the
    // flow's quota go back to 0.
    EXPECT_EQ(requests(QStringLiteral("/api/me/quota/refund")), 1);
    EXPECT_EQ(user.used, 0);
    EXPECT_EQ(flow->state().quota->used, 0);
    EXPECT_TRUE(flow->state().summaryFailed.isEmpty());
    EXPECT_EQ(flow->state().summaryTotal, 0);
    // Logged with the song's label and again with the link, newest first; every client too.
    const QStringList log = flow->state().errorLog;
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith(
        QStringLiteral("[09:05:07] ") + watch + vid + QStringLiteral("\nSongDownloaderException: dl_err_no_audio")))
        << log[0].toStdString();
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("[09:05:07] Artist - Song\nSongDownloaderException: dl_err_no_audio")))
        << log[1].toStdString();
    EXPECT_EQ(flow->link(), QStringLiteral("  ") + watch + vid + QStringLiteral("  "));
    EXPECT_FALSE(flow->state().busy);

    // The other sites, and Spotify artists, are refused by the engine and refunded.
    for (const QString& link :
        {QStringLiteral("https://example.com/song"), QStringLiteral("https://open.spotify.com/artist/") + artistId}) {
        // Premium keeps the artist link, which counts as a collection, from stopping at a limit
        // dialog. Both links are consumed, refused as bad links and refunded.
        user.premium = true;
        toasts.clear();
        dialogs.clear();
        const int refunds = requests(QStringLiteral("/api/me/quota/refund"));
        run(link);
        EXPECT_EQ(toasts, QStringList{QStringLiteral("dl_err_bad_link")}) << link.toStdString();
        EXPECT_TRUE(dialogs.isEmpty());
        EXPECT_EQ(requests(QStringLiteral("/api/me/quota/refund")), refunds + 1);
    }
    // Consume request 0 came from the first run. The other site was counted as a track and the
    // Spotify artist as a collection.
    const QList<PeerRequest> used = hosted->requestsTo(QStringLiteral("/api/me/quota/consume"));
    EXPECT_TRUE(used.value(1).body.contains("\"track\""));
    EXPECT_TRUE(used.value(2).body.contains("\"collection\""));
}

TEST_F(DownloadFlowTest, FiveSongsWithTwoFailuresMakeAPlaylistOfTheThreeInOrder)
{
    FakeUser& user = signInUser(QStringLiteral("u1"));
    user.premium = true;
    QStringList ids;
    for (int i = 1; i <= 5; ++i) {
        const QString id = QStringLiteral("video%1xxxxx").arg(i);
        ids.append(id);
        // Songs 2 and 4 have no audio stream, so three of the five download.
        if (i == 2 || i == 4)
            unplayable(id, QStringLiteral("Lost %1").arg(i));
        else
            playable(id, QStringLiteral("Band - Song %1").arg(i));
    }
    yt.addPlaylist(QStringLiteral("PLfive"), QStringLiteral("Five songs"), ids);
    // The collection question is answered yes, so the downloaded songs become a playlist named
    // after the source.
    playlistAnswer = true;
    QList<DownloaderStatus> published;
    const auto listening = progress.listen(flow.get(), [&](DownloaderStatus s) { published.append(s); });
    run(QStringLiteral("https://www.youtube.com/playlist?list=PLfive"));

    EXPECT_EQ(dialogs, QStringList{QStringLiteral("collection playlist Five songs")});
    EXPECT_EQ(toasts.value(0), QStringLiteral("dl_partial ok=3 n=5 fail=2"))
        << flow->state().errorLog.join(QStringLiteral("\n\n")).toStdString();
    EXPECT_EQ(toasts.value(1), QStringLiteral("dl_pl_created name=Five songs"));
    EXPECT_EQ(flow->state().summaryOk, 3);
    EXPECT_EQ(flow->state().summaryTotal, 5);
    // Failures are named from the video's channel and title. A video titled "Band - Song N"
    // becomes a library record titled "Song N".
    EXPECT_EQ(flow->state().summaryFailed,
        QStringList({QStringLiteral("Channel - Lost 2"), QStringLiteral("Channel - Lost 4")}));
    // A partly successful run keeps its quota unit.
    EXPECT_EQ(requests(QStringLiteral("/api/me/quota/refund")), 0);
    EXPECT_EQ(flow->link(), QStringLiteral(""));
    const QList<Playlist> playlists = settings.collections().getPlaylists();
    ASSERT_EQ(playlists.size(), 1);
    QStringList titles;
    // Maps the playlist's song ids to library titles in playlist order, so the check covers their
    // order as well.
    for (const QString& id : playlists.first().songIds)
        for (const LocalSong& s : settings.records().getRawLocalSongs())
            if (s.id == id)
                titles.append(s.title);
    EXPECT_EQ(titles, QStringList({QStringLiteral("Song 1"), QStringLiteral("Song 3"), QStringLiteral("Song 5")}));
    // The side navigation heard the run from its start to its end.
    ASSERT_FALSE(published.isEmpty());
    EXPECT_TRUE(std::any_of(
        published.begin(), published.end(), [](const DownloaderStatus& s) { return s.busy && s.fraction; }));
    EXPECT_FALSE(published.last().busy);
}

TEST_F(DownloadFlowTest, AWatchLinkWithAListIsAskedAboutButCountedAsOneTrack)
{
    FakeUser& user = signInUser(QStringLiteral("u1"));
    playable(vid, QStringLiteral("Band - Tune"));
    yt.addPlaylist(QStringLiteral("PLlist"), QStringLiteral("Road trip"), {vid, QStringLiteral("otherxxxxxx")});
    playlistAnswer = true;
    // The link names both a video and a list, and the question is answered yes. Only the video is
    // consumed, as one track, and the playlist "Road trip" holds that one song.
    run(watch + vid + QStringLiteral("&list=PLlist"));
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("collection playlist Road trip")});
    EXPECT_TRUE(hosted->requestsTo(QStringLiteral("/api/me/quota/consume")).value(0).body.contains("\"track\""));
    EXPECT_EQ(user.used, 1);
    EXPECT_EQ(toasts.value(0), QStringLiteral("dl_added_one name=Band - Tune"));
    ASSERT_EQ(settings.collections().getPlaylists().size(), 1);
    EXPECT_EQ(settings.collections().getPlaylists().first().name, QStringLiteral("Road trip"));
    EXPECT_EQ(settings.collections().getPlaylists().first().songIds.size(), 1);

    // A plain video link: no question, no playlist.
    dialogs.clear();
    playable(QStringLiteral("plainvideo1"), QStringLiteral("Solo"));
    run(watch + QStringLiteral("plainvideo1"));
    // A plain watch link asks nothing and adds no playlist.
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(settings.collections().getPlaylists().size(), 1);
}

TEST_F(DownloadFlowTest, AnAnswerWithoutTicketIsNeverRefunded)
{
    signInUser(QStringLiteral("u1"));
    hosted->peer()
        .on("POST", FakeHostedService::pathOf(QStringLiteral("/api/me/quota/consume")))
        .replyJson(200,
            QJsonObject{
                {QStringLiteral("quota"), QJsonObject{{QStringLiteral("used"), 1}, {QStringLiteral("limit"), 5}}}});
    // The consume answer carries a quota but no ticket. The song fails, no refund is sent, and the
    // quota keeps the used count from that answer.
    unplayable(vid, QStringLiteral("Gone"));
    run(watch + vid);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("dl_err_no_audio")});
    EXPECT_EQ(requests(QStringLiteral("/api/me/quota/refund")), 0);
    EXPECT_EQ(flow->state().quota->used, 1);
}

TEST_F(DownloadFlowTest, WhateverEscapesTheStepsEndsBusyAndIsRefunded)
{
    signInUser(QStringLiteral("u1"));
    // A successful answer without its "quota" object.
    hosted->peer()
        .on("POST", FakeHostedService::pathOf(QStringLiteral("/api/me/quota/consume")))
        .replyJson(200, QJsonObject{{QStringLiteral("ticket"), QStringLiteral("t")}});
    // A 200 answer with a ticket but no quota object fails outside the song steps. The run gives
    // the generic dl_failed toast, clears busy on both the flow and the progress publisher, and
    // logs an entry under the download step.
    run(watch + vid);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("dl_failed")});
    EXPECT_FALSE(flow->state().busy);
    EXPECT_FALSE(progress.status().busy);
    EXPECT_TRUE(flow->state().errorLog.value(0).startsWith(QStringLiteral("[09:05:07] download ") + watch + vid));
}

TEST_F(DownloadFlowTest, ALateQuotaOfAnotherUserIsDropped)
{
    FakeUser& first = signInUser(QStringLiteral("u1"));
    first.used = 1;
    // The first user's quota request is held for 700, so it is still loading when the second user
    // signs in without delay.
    hosted->route("GET", QStringLiteral("/api/me/quota")).delayHead(700);
    flow->start();
    EXPECT_TRUE(spinUntil([&] { return flow->state().quotaLoading; }));
    hosted->route("GET", QStringLiteral("/api/me/quota")).delayHead(0);
    hosted
        ->addUser(QStringLiteral("u2"), QStringLiteral("User u2"), QStringLiteral("u2@example.com"),
            QStringLiteral("u2"), QStringLiteral("pw-u2"))
        .used = 4;
    signInUser(QStringLiteral("u2"));
    EXPECT_TRUE(spinUntil([&] { return flow->state().quota && !flow->state().quotaLoading; }, 5000));
    EXPECT_EQ(flow->state().quotaUserId.value_or(QStringLiteral("")), QStringLiteral("u2"));
    EXPECT_EQ(flow->state().quota->used, 4);
    // Waiting 900 lets the held answer for u1 arrive. Used stays 4, so that late answer was
    // dropped.
    spinUntil([] { return false; }, 900);
    EXPECT_EQ(flow->state().quota->used, 4);

    await(accounts.logout(QStringLiteral("u1")));
    await(accounts.logout());
    // Once both users have logged out, the quota and its user id are cleared.
    EXPECT_TRUE(spinUntil([&] { return !flow->state().quotaUserId; }));
    EXPECT_FALSE(flow->state().quota);
}

TEST_F(DownloadFlowTest, TheLogKeepsTwentyEntriesAndEightStackLines)
{
    FakeUser& user = signInUser(QStringLiteral("u1"));
    user.dailyLimit = 0;
    // A daily limit of 0 refuses every run with one log entry each. The clock moves a second
    // before each run, so the 21 runs are stamped 09:05:08 to 09:05:28. Twenty are kept, newest
    // first: 09:05:28 heads the list, 09:05:09 ends it and 09:05:08 is dropped.
    for (int i = 0; i < 21; ++i) {
        clock = clock.addSecs(1);
        run(watch + vid);
    }
    const QStringList log = flow->state().errorLog;
    ASSERT_EQ(log.size(), 20);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("[09:05:28] ")));
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("[09:05:09] ")));

    QStringList stack;
    for (int i = 1; i <= 30; ++i)
        stack.append(QStringLiteral("#%1 frame").arg(i));
    // logEntry drops the stack's leading newline and indent and its trailing blank lines, then
    // keeps the first 8 of its 30 lines. With no stack the entry is just the stamp, context and
    // error.
    const QString entry = DownloadFlow::logEntry(QTime(7, 3, 9), QStringLiteral("ctx"), QStringLiteral("boom"),
        QStringLiteral("\n  ") + stack.join(QLatin1Char('\n')) + QStringLiteral("\n\n"));
    EXPECT_EQ(entry, QStringLiteral("[07:03:09] ctx\nboom\n") + stack.mid(0, 8).join(QLatin1Char('\n')));
    EXPECT_EQ(DownloadFlow::logEntry(QTime(23, 0, 0), QStringLiteral("c"), QStringLiteral("e"), std::nullopt),
        QStringLiteral("[23:00:00] c\ne"));
}

TEST_F(DownloadFlowTest, SpotdlRunsKeepTheLastFortyLinesAndCountFromItsOutput)
{
    QDir().mkpath(tools);
    // Writes a file into the tools folder. A failing ASSERT inside returns only from this lambda.
    const auto put = [&](const QString& name, const QByteArray& text) {
        QFile file(tools + QStringLiteral("/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    put(QStringLiteral("spotdl"), fakeSpotdl);
    // Owner read, write and execute let the script run as spotDL.
    QFile::setPermissions(tools + QStringLiteral("/spotdl"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(SpotdlRunner::available(tools));
    signInUser(QStringLiteral("u1"));

    QByteArray out;
    for (int i = 1; i <= 98; ++i)
        out += "line " + QByteArray::number(i) + "\n";
    // The output has 100 lines: a Downloaded line, a LookupError and 98 numbered lines. With one
    // file written, the run counts one success out of two songs.
    put(QStringLiteral("stdout.txt"),
        "Downloaded \"Artist - One\"\nLookupError: No results found for song: Gone - Song\n" + out);
    put(QStringLiteral("files.txt"), "Artist - One.mp3\n");
    run(watch + vid);
    EXPECT_EQ(toasts.value(0), QStringLiteral("dl_partial ok=1 n=2 fail=1"));
    const QString entry = flow->state().errorLog.value(0);
    EXPECT_TRUE(entry.contains(
        QStringLiteral("LookupError: No results found for song: Gone - Song\n--- spotDL ---\nline 59\n")))
        << entry.toStdString();
    EXPECT_FALSE(entry.contains(QStringLiteral("line 58\n")));
    // At least one song arrived, so the quota unit is kept.
    EXPECT_EQ(requests(QStringLiteral("/api/me/quota/refund")), 0);
    EXPECT_FALSE(flow->state().busy);

    // Without "Found n songs" the total stays 1, so one "Downloaded" line fills the bar.
    EXPECT_EQ(DownloadFlow::overallOf(1, 1, std::nullopt).value_or(-1), 1.0);
    // Read with the total first, then the songs done and the current song's fraction. (4, 1, 0.5)
    // gives (1 + 0.5) / 4 = 0.375, and (1, 3, 0.5) comes out at 1.0 rather than above it. With no
    // total the fraction is used as it is, and with nothing done and no fraction there is no
    // value.
    EXPECT_EQ(DownloadFlow::overallOf(1, 3, 0.5).value_or(-1), 1.0);
    EXPECT_FALSE(DownloadFlow::overallOf(0, 0, std::nullopt));
    EXPECT_EQ(DownloadFlow::overallOf(0, 0, 0.4).value_or(-1), 0.4);
    EXPECT_FALSE(DownloadFlow::overallOf(4, 0, std::nullopt));
    EXPECT_EQ(DownloadFlow::overallOf(4, 1, 0.5).value_or(-1), 0.375);
    // percent gives 29 for 0.29 and 99 for 0.999, so 0.999 does not show as 100.
    EXPECT_EQ(DownloadFlow::percent(0.29), 29);
    EXPECT_EQ(DownloadFlow::percent(0.999), 99);

    // A run that adds nothing shows the last error line and is refunded; one song is named
    // after its library record.
    toasts.clear();
    // No files are listed now, so the run adds nothing. Its toast is the last error line, the unit
    // is refunded, and "Found 3 songs" sets the total.
    QFile::remove(tools + QStringLiteral("/files.txt"));
    put(QStringLiteral("stdout.txt"), "Found 3 songs\nLookupError: No results found for song: Gone - Song\n");
    run(watch + vid);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("LookupError: No results found for song: Gone - Song")});
    EXPECT_EQ(requests(QStringLiteral("/api/me/quota/refund")), 1);
    EXPECT_EQ(flow->state().summaryTotal, 3);

    toasts.clear();
    put(QStringLiteral("stdout.txt"), "");
    // With no output at all, the single written file still counts as one added song.
    put(QStringLiteral("files.txt"), "Band - Two.mp3\n");
    run(watch + vid);
    EXPECT_EQ(toasts.value(0), QStringLiteral("dl_added_one name=Band - Two"));

    toasts.clear();
    // An ftp link is refused as a bad link and refunded, the second refund in this test.
    run(QStringLiteral("ftp://youtube.com/x"));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("dl_err_bad_link")});
    EXPECT_EQ(requests(QStringLiteral("/api/me/quota/refund")), 2);
}

/*
 * Supplies the DownloadFlowTest fixture. On top of AccountsTest it creates a music folder under
 * the temporary home, points the settings at it, marks the legal notice as seen and builds a
 * DownloadFlow. The flow's hooks record toasts and dialog titles, answer dialogs from the
 * fixture's fields, skip retry pauses and read a fixed clock. Tests set those fields and then call
 * run, which sets the link and awaits one download; playable and unplayable add videos to the fake
 * YouTube site.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <deque>
#include <memory>

#include "services/accounts/AccountsFixture.h"
#include "fakes/FakeSpotifyWeb.h"
#include "fakes/FakeYouTube.h"
#include "services/downloads/DownloadFlow.h"
#include "services/downloads/DownloaderProgress.h"
#include "services/downloads/RangedDownload.h"
#include "services/downloads/SongDownloader.h"
#include "services/downloads/SpotdlRunner.h"
#include "services/media/PictureCaches.h"
#include "services/library/DownloadService.h"
#include "services/library/SyncChain.h"
#include "services/store/PreferencesStore.h"
#include "services/store/SettingsService.h"
#include "services/store/PrefKeys.h"

namespace tavix::test {

// Wraps a fixed answer in a task that finishes at once, so scripted dialogs never wait.
inline QCoro::Task<bool> answerBool(bool answer)
{
    co_return answer;
}

inline QCoro::Task<std::optional<bool>> answerChoice(std::optional<bool> answer)
{
    co_return answer;
}

// A signed-in user of the fake hosted service, the fake YouTube and Spotify pages, a temporary
// music folder and a flow whose dialogs answer as scripted and whose messages are recorded.
class DownloadFlowTest : public AccountsTest {
protected:
    void SetUp() override
    {
        AccountsTest::SetUp();
        music = homeFile(QStringLiteral("Library"));
        QDir().mkpath(music);
        settings.setMusicDirectory(music);
        // Marked as seen so that only tests which remove this key meet the notice dialog.
        homeStore().set(PrefKeys::downloaderDisclaimer, true);
        // Empty until a test puts a spotDL there.
        tools = homeFile(QStringLiteral("tools"));
        flow = std::make_unique<DownloadFlow>(
            &downloads, &accounts, settings, homePictures().covers(), hooks(), &progress, tools);
    }
    void TearDown() override
    {
        // The flow is destroyed before the base TearDown runs.
        flow.reset();
        AccountsTest::TearDown();
    }

    DownloadFlowHooks hooks()
    {
        DownloadFlowHooks h;
        h.shown = [this] { return isShown; };
        h.retryPause = [](int) -> QCoro::Task<> { co_return; };
        h.toast = [this](const QString& text) { toasts.append(text); };
        // Renders a message key and its parameters as "key name=value ...". Tests can then compare
        // toasts such as "dl_partial ok=3 n=5 fail=2" as plain text.
        h.text = [](const QString& key, const L::Params& params) {
            QString text = key;
            for (const auto& [name, value] : params)
                text += QLatin1Char(' ') + name + QLatin1Char('=') + value;
            return text;
        };
        h.showDisclaimer = [this](bool requireAccept) {
            dialogs.append(requireAccept ? QStringLiteral("notice accept") : QStringLiteral("notice"));
            return answerBool(disclaimerAnswer);
        };
        h.askPlaylist = [this](QString name, QString kind) {
            dialogs.append(QStringLiteral("collection ") + kind + QStringLiteral(" ") + name);
            return answerChoice(playlistAnswer);
        };
        h.showLimitDialog = [this](bool collections) {
            dialogs.append(collections ? QStringLiteral("limit collections") : QStringLiteral("limit daily"));
            return answerBool(goPremiumAnswer);
        };
        // A fixed clock makes log time stamps predictable; tests move it forward by hand.
        h.now = [this] { return clock; };
        return h;
    }

    FakeUser& signInUser(const QString& id)
    {
        signIn(accounts, id);
        return *hosted->user(id);
    }
    void run(const QString& link)
    {
        flow->setLink(link);
        // 30000 is the await timeout for one whole download run.
        await(flow->download(), 30000);
    }
    int requests(const QString& apiPath) const { return int(hosted->requestsTo(apiPath).size()); }
    // A playable video on the fake site.
    void playable(const QString& id, const QString& title)
    {
        // A single audio format at 128000 whose content is "bytes of " followed by the id.
        yt.addVideo({id, title, QStringLiteral("Channel"), 200});
        yt.setFormats(QStringLiteral("*"), id,
            {yt.audio(QStringLiteral("audio/mp4; codecs=\"mp4a.40.2\""), 128000, "bytes of " + id.toUtf8())});
    }
    // A video without any audio stream.
    void unplayable(const QString& id, const QString& title)
    {
        yt.addVideo({id, title, QStringLiteral("Channel"), 200});
    }

    QString music;
    QString tools;
    SettingsService settings = homeSettings();
    SyncChain chain;
    DownloadService downloads{chain, homeSettings()};
    AccountService accounts{homeStore()};
    FakeYouTube yt;
    FakeSpotifyWeb spotify;
    DownloaderProgress progress;
    std::unique_ptr<DownloadFlow> flow;
    bool isShown = true;
    bool disclaimerAnswer = true;
    // std::nullopt makes the collection dialog come back cancelled.
    std::optional<bool> playlistAnswer = false;
    bool goPremiumAnswer = false;
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7));
    QStringList toasts;
    QStringList dialogs;
};

} // namespace tavix::test

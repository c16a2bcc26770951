// The update dialogs, the what's-new dialog and the release-notes page in the screen catalog.
#include "screens/updates/ReleaseNotesScreen.h"
#include "screens/updates/UpdateDialog.h"
#include "screens/updates/UpdateProgressDialog.h"
#include "screens/updates/WhatsNewDialog.h"
#include "services/locale/LocaleScope.h"
#include "widgets/kit/overlays/Overlays.h"
#include "catalog/ScreenCatalog.h"

namespace {

// Wraps one release's version, date and lines into ReleaseNotes, with the lines filed under the
// "en" language code only; the line list is moved into the result rather than copied.
ReleaseNotes sampleNotes(const QString& version, const QString& date, QStringList lines)
{
    return ReleaseNotes{version, date, {{QStringLiteral("en"), std::move(lines)}}};
}

// Three releases, newest first (0.3.0, 0.2.1, 0.2.0), with two, two and one lines, so the dialogs
// get a list that spans several releases and holds both multi-line and single-line entries.
QList<ReleaseNotes> sampleChanges()
{
    return {
        sampleNotes(QStringLiteral("0.3.0"), QStringLiteral("2027-02-01"),
            {QStringLiteral("Smart playlists that fill themselves from your listening."),
                QStringLiteral("Lyrics follow the song line by line, also in the mini player.")}),
        sampleNotes(QStringLiteral("0.2.1"), QStringLiteral("2027-01-12"),
            {QStringLiteral("Downloads resume after the connection drops."),
                QStringLiteral("Fixes the equalizer forgetting its preset after a restart.")}),
        sampleNotes(QStringLiteral("0.2.0"), QStringLiteral("2027-01-03"),
            {QStringLiteral("Listening summary with your top artists of the month.")}),
    };
}

// The latest version 0.3.0 matches the newest entry of sampleChanges; withChanges decides whether
// that per-release list is attached, and without it the info carries only the one-paragraph note
// under "en".
UpdateInfo sampleUpdate(bool withChanges)
{
    UpdateInfo info;
    info.latest = QStringLiteral("0.3.0");
    info.url = QStringLiteral("https://example.invalid/TavixMusic_Setup_0.3.0.exe");
    info.notes = {{QStringLiteral("en"), QStringLiteral("Smart playlists, line-by-line lyrics and faster downloads.")}};
    if (withChanges)
        info.changes = sampleChanges();
    return info;
}

// A bare child of the window serves as the page, so what the picture shows is the dialog opened
// over it; the window owns the page.
QWidget* emptyPage(ScreenContext& context)
{
    return new QWidget(context.window);
}

// The update prompt with the full list of changes, opened as an overlay on the window while the
// page itself stays empty.
const ScreenCatalog::Registration prompt(QStringLiteral("updates.prompt"), [](ScreenContext& context) -> QWidget* {
    QWidget* page = emptyPage(context);
    Overlays::dialog(
        context.window, new UpdateDialog(sampleUpdate(true), LocaleScope::codeOf(context.window), context.window));
    return page;
});

// The same prompt built from sampleUpdate(false), so the dialog receives only the short note and
// no list of changes.
const ScreenCatalog::Registration promptNote(
    QStringLiteral("updates.prompt_note"), [](ScreenContext& context) -> QWidget* {
        QWidget* page = emptyPage(context);
        Overlays::dialog(
            context.window, new UpdateDialog(sampleUpdate(false), LocaleScope::codeOf(context.window), context.window));
        return page;
    });

const ScreenCatalog::Registration downloading(
    QStringLiteral("updates.downloading"), [](ScreenContext& context) -> QWidget* {
        QWidget* page = emptyPage(context);
        auto* dialog = new UpdateProgressDialog(LocaleScope::codeOf(context.window), context.window);
        // A fixed fraction puts the bar partway along, so every run draws the same picture.
        dialog->setFraction(0.42);
        // Not dismissible, as a running download dialog is opened.
        Overlays::dialog(context.window, dialog, {.dismissible = false});
        return page;
    });

const ScreenCatalog::Registration whatsNew(QStringLiteral("updates.whats_new"), [](ScreenContext& context) -> QWidget* {
    QWidget* page = emptyPage(context);
    Overlays::dialog(
        context.window, new WhatsNewDialog(sampleChanges(), LocaleScope::codeOf(context.window), context.window));
    return page;
});

const ScreenCatalog::Registration whatsNewOne(
    QStringLiteral("updates.whats_new_one"), [](ScreenContext& context) -> QWidget* {
        QWidget* page = emptyPage(context);
        Overlays::dialog(context.window,
            new WhatsNewDialog(sampleChanges().mid(0, 1), LocaleScope::codeOf(context.window), context.window));
        return page;
    });

// A real page that reads from the context's store; the second lambda is the settled check
// ScreenWindow::draw polls, so the picture waits until remoteDone() reports true, or until the
// window's upper limit of settleMaxMs runs out.
const ScreenCatalog::Registration releaseNotes(
    QStringLiteral("updates.release_notes"),
    [](ScreenContext& context) -> QWidget* {
        return new ReleaseNotesScreen({.store = &context.store()}, context.window);
    },
    [](QWidget* page) { return static_cast<ReleaseNotesScreen*>(page)->remoteDone(); });

} // namespace

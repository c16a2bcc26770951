/*
 * Shows, once after an update, the release notes of the versions between the previously seen one
 * and the running one. showWhatsNewIfUpdated reads the stored last-seen version and then
 * overwrites it. It loads notes only when the running version is newer, selects the range with
 * notesSince, and opens WhatsNewDialog over the context. The dialog places a tinted header band
 * above a scrolling bullet list, adds per-version headings only when more than one version is
 * listed, and its OK button closes it with true.
 */
#include "screens/updates/WhatsNewDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/updates/ReleaseNoteParts.h"
#include "services/common/IgnoredError.h"
#include "services/locale/L.h"
#include "services/locale/LocaleScope.h"
#include "services/store/PreferencesStore.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"
#include "services/store/PrefKeys.h"

WhatsNewDialog::WhatsNewDialog(const QList<ReleaseNotes>& notes, const QString& language, QWidget* parent)
    : QWidget(parent)
{
    const QColor accent = Kit::accent(parent);
    auto* layout = new QVBoxLayout(this);
    // No top or side margins, so the header band reaches the dialog's edges; the list and button
    // row add their own side padding instead.
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(12);
    layout->addWidget(header(notes, language, accent));

    auto* area = new ReleaseNoteParts::FitScrollArea(contentWidth, contentMaxHeight, this);
    auto* column = new QWidget;
    auto* list = new QVBoxLayout(column);
    const int pad = KitStyle::dialogPadding;
    list->setContentsMargins(pad, 0, pad, 0);
    list->setSpacing(8);
    // A single version needs no heading, since the header's subtitle already names that version.
    const bool headings = notes.size() > 1;
    for (const ReleaseNotes& entry : notes) {
        if (headings) {
            QLabel* heading =
                Kit::label(L::byCode(language, Texts::version_n, {{QStringLiteral("version"), entry.version}}),
                    ReleaseNoteParts::headingPx, accent, 700, column);
            heading->setObjectName(QStringLiteral("versionHeading"));
            // The extra 6 pixels go only between version groups, never above the first heading.
            if (list->count())
                list->addSpacing(6);
            list->addWidget(heading);
        }
        for (const QString& line : entry.linesFor(language))
            list->addWidget(ReleaseNoteParts::bulletRow(line, accent, column));
    }
    list->addStretch(1);
    area->setWidget(column);
    area->setFixedWidth(contentWidth);
    layout->addWidget(area);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(pad, 0, pad, 0);
    buttons->addStretch(1);
    QPushButton* ok = Kit::filledButton(L::byCode(language, Texts::whats_new_ok), accent, this);
    ok->setObjectName(QStringLiteral("ok"));
    // Closes with true; the caller below only awaits the close and does not read the value.
    connect(ok, &QPushButton::clicked, this, [this] { Overlays::close(this, true); });
    buttons->addWidget(ok);
    layout->addLayout(buttons);
}

QWidget* WhatsNewDialog::header(const QList<ReleaseNotes>& notes, const QString& language, const QColor& accent)
{
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("band"));
    // Needed for the #band background rule to paint on a plain QWidget.
    band->setAttribute(Qt::WA_StyledBackground);
    // The accent at 18% alpha, written as #AARRGGBB so the stylesheet keeps the transparency.
    QColor tint = accent;
    tint.setAlphaF(0.18);
    band->setStyleSheet(
        QStringLiteral("#band { background: %1; border-top-left-radius: 22px; border-top-right-radius: 22px; }")
            .arg(tint.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(band);
    const int pad = KitStyle::dialogPadding;
    row->setContentsMargins(pad, pad - 4, pad, 16);
    row->setSpacing(14);
    row->addWidget(ReleaseNoteParts::iconLabel(Icons::autoAwesome, 32, accent, band), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title =
        Kit::label(L::byCode(language, Texts::whats_new), KitStyle::dialogTitlePx + 2, Qt::white, 700, band);
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    // An empty list gives an empty version in the subtitle instead of reading past the end.
    const QString newest = notes.isEmpty() ? QString() : notes.first().version;
    QLabel* subtitle = Kit::label(L::byCode(language, Texts::version_n, {{QStringLiteral("version"), newest}}),
        ReleaseNoteParts::bodyPx, QColor::fromRgba(ReleaseNoteParts::dimColor), 400, band);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    return band;
}

QCoro::Task<> showWhatsNewIfUpdated(QWidget* context, ReleaseNotes::Sources sources, QString current)
{
    // Taken at entry, so after the load it tells whether the context page was left meanwhile.
    const PageGuard guard(context);
    try {
        PreferencesStore& prefs = *sources.store;
        const std::optional<QString> previous = prefs.find(PrefKeys::lastSeenVersion);
        // Stored first: whatever follows, this version is not offered again.
        prefs.set(PrefKeys::lastSeenVersion, current);
        // A first run, with nothing stored, shows nothing, and so does an equal or older running
        // version. For example, going back from 2.3.0 to 2.2.0 stores 2.2.0 and shows no dialog.
        if (!previous || ReleaseNotes::compareVersions(current, *previous) <= 0)
            co_return;
        // Loaded with remote set, the same call the notes screen makes for its hosted load.
        auto loading = ReleaseNotes::load(std::move(sources), true);
        const QList<ReleaseNotes> all = co_await std::move(loading);
        // An empty range from notesSince means no dialog.
        const QList<ReleaseNotes> notes = notesSince(all, *previous, current);
        if (notes.isEmpty() || !guard)
            co_return;
        Completion closed = Overlays::dialog(context, new WhatsNewDialog(notes, LocaleScope::codeOf(context), context));
        co_await closed;
    } catch (...) {
        IgnoredError::note(std::current_exception(), "never fails: a missing asset or a broken store ends it silently");
    }
}

/*
 * Builds the help section of the settings page and carries out its actions. build stacks, in
 * order, a tile that reruns the setup guide, a feedback card with bug and idea buttons, a
 * crash-report switch, a privacy-policy tile and the community chat card made by chatCard.
 * Handlers run their work inside Guard::run, or Guard::start for the coroutines. The coroutine and
 * the chat opener hold a PageGuard and check it after each step that may outlive the page, before
 * touching the page again.
 */
#include "screens/settings/panes/HelpPane.h"

#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "screens/accounts/FeedbackDialog.h"
#include "screens/onboarding/Onboarding.h"
#include "screens/settings/SettingsDeps.h"
#include "screens/settings/SettingsHost.h"
#include "services/accounts/AccountService.h"
#include "services/accounts/CrashReporter.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/library/DownloadService.h"
#include "services/locale/L.h"
#include "widgets/kit/style/Icons.h"
#include <QPushButton>
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/text/Label.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"
#include "widgets/kit/controls/ToggleSwitch.h"
#include "widgets/settings/TapPanel.h"

namespace {

// Looks up the text for key in the language that applies to context.
QString text(const QObject* context, TextKey key)
{
    return L::of(context, key);
}

} // namespace

void HelpPane::build(QWidget* column, QVBoxLayout* layout)
{
    SettingsHost* page = host();
    // The tile starts showSetupAgain as a coroutine, so the tap returns at once while onboarding
    // runs.
    TapPanel* setup = SettingsParts::actionTile(
        Icons::restartAlt, text(column, Texts::ob_show_again), [this, page] { Guard::start(showSetupAgain()); },
        Icons::chevronRight, column);
    setup->setObjectName(QStringLiteral("setupAgain"));
    layout->addWidget(setup);

    const SettingsParts::Card feedback = SettingsParts::sectionCard(
        Icons::feedback, text(column, Texts::feedback_title), text(column, Texts::feedback_sub), column);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    QPushButton* bug = Kit::filledButton(text(column, Texts::feedback_bug), Kit::accent(column), feedback.panel);
    bug->setObjectName(QStringLiteral("feedbackBug"));
    QPushButton* idea = SettingsParts::outlinedButton(text(column, Texts::feedback_idea), feedback.panel);
    idea->setObjectName(QStringLiteral("feedbackIdea"));
    // The page is the connection context, so the slot is dropped with the page. The accounts value
    // is copied into the lambda when the pane is built, and the dialog gets that copy.
    connect(bug, &QPushButton::clicked, page, [page, accounts = deps().accounts] {
        Guard::start(showFeedbackDialog(page, accounts, QStringLiteral("bug")));
    });
    // Same as the bug button, but it opens the dialog with the "idea" kind.
    connect(idea, &QPushButton::clicked, page, [page, accounts = deps().accounts] {
        Guard::start(showFeedbackDialog(page, accounts, QStringLiteral("idea")));
    });
    buttons->addWidget(bug, 1);
    buttons->addWidget(idea, 1);
    feedback.body->addLayout(buttons);
    layout->addWidget(feedback.panel);

    const SettingsParts::Card crash =
        SettingsParts::sectionCard(Icons::bugReport, text(column, Texts::crash_reports), std::nullopt, column);
    // The switch starts from page->state().crashReports, and each toggle goes through
    // setCrashReports.
    const SettingsParts::SwitchRow crashRow = SettingsParts::switchRow(
        text(column, Texts::crash_reports_sub), page->state().crashReports,
        [this](bool on) { Guard::run([this, on] { setCrashReports(on); }); }, crash.panel);
    crashRow.toggle->setObjectName(QStringLiteral("crashSwitch"));
    crash.body->addWidget(crashRow.row);
    layout->addWidget(crash.panel);

    TapPanel* privacy = SettingsParts::actionTile(
        Icons::shield, text(column, Texts::privacy_policy),
        [page] { Guard::run([page] { page->openUrl(SettingsHost::privacyUrl()); }); }, Icons::openInNew, column);
    privacy->setObjectName(QStringLiteral("helpPrivacy"));
    layout->addWidget(privacy);
    layout->addWidget(chatCard(column));
}

QWidget* HelpPane::chatCard(QWidget* parent)
{
    SettingsHost* page = host();
    // One colour serves both the card fill and the tint of its shadow.
    const QColor chat = QColor::fromRgba(SettingsStyle::chatColor);
    auto* card = new TapPanel(parent);
    card->setObjectName(QStringLiteral("chatCard"));
    card->setRadius(SettingsStyle::cardRadius);
    card->setFill(chat);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    // The shadow is the chat colour at chatShadowOpacity, blurred 24 px and dropped 6 px down, so
    // it reads as a coloured glow under the card.
    shadow->setColor(SettingsParts::withAlpha(chat, SettingsStyle::chatShadowOpacity));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    card->setGraphicsEffect(shadow);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(SettingsParts::iconTile(Icons::forum, Qt::white, 0.18, 40, 22, false, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Kit::label(text(parent, Texts::discord_title), SettingsStyle::titlePx, Qt::white, 700, card));
    QLabel* sub =
        Kit::label(text(parent, Texts::discord_sub), SettingsStyle::smallPx + 1, QColor(255, 255, 255, 220), 400, card);
    sub->setWordWrap(true);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    row->addWidget(SettingsParts::iconTile(Icons::openInNew, Qt::white, 0.0, 20, 18, false, card));
    // A tap anywhere on the card opens the chat link, and any exception is handled by Guard::run.
    connect(card, &TapPanel::tapped, page, [this] { Guard::run([this] { openChat(); }); });
    return card;
}

// Reruns onboarding, then reloads the page and its saved servers. The guard is checked after the
// await, and again after load() before loadSavedServers().
QCoro::Task<> HelpPane::showSetupAgain()
{
    SettingsHost* page = host();
    const PageGuard guard(page);
    // The settings value is held in a local of the coroutine for the whole await.
    SettingsService settings = deps().settings;
    // The task is made first and then awaited by move, so the call and the suspension stay
    // separate.
    auto showing = showOnboardingIfFirstRun(page, deps().downloads, settings, true);
    co_await std::move(showing);
    if (!guard)
        co_return;
    page->load();
    if (!guard)
        co_return;
    page->loadSavedServers();
}

// The page state is updated even when no crash reporter exists. The reporter is only switched when
// deps provide one.
void HelpPane::setCrashReports(bool on)
{
    // The switch keeps the chosen place for the life of the page, whatever the owner stores.
    host()->state().crashReports = on;
    if (CrashReporter* reporter = deps().crashReporter)
        reporter->setEnabled(on);
}

void HelpPane::openChat()
{
    SettingsHost* page = host();
    const PageGuard guard(page);
    bool opened = false;
    try {
        // canOpen short-circuits, so openUrl is only tried for a link that passes it. A false
        // result from either counts as not opened.
        opened = SettingsHost::canOpen(SettingsHost::chatInviteUrl)
            && QDesktopServices::openUrl(QUrl(SettingsHost::chatInviteUrl));
    } catch (...) {
        IgnoredError::note(std::current_exception(), "any failure is shown as the address that could not be opened");
        opened = false;
    }
    // The snack is skipped if the page went away while the link was being opened.
    if (!opened && guard)
        page->snack(L::of(page, Texts::link_open_failed));
}

/*
 * Builds the section menu inside the column that the SettingsPane base gives it: an account header
 * tile, then one tile per section. Every tap is forwarded to the host page, which either selects a
 * section or opens the account page. The menu itself keeps only the section to draw as current.
 * Changing that section rebuilds the whole menu, so the tile tint and title colour follow whatever
 * the host's layout chose.
 */
#include "screens/settings/SettingsMenu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "screens/settings/SettingsDeps.h"
#include "screens/settings/SettingsHost.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/kit/text/Label.h"
#include "widgets/settings/AccountAvatar.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"
#include "widgets/settings/TapPanel.h"

using SettingsParts::withAlpha;

SettingsMenu::SettingsMenu(SettingsDeps& deps, SettingsHost* host) : SettingsPane(deps, host, host)
{
    setObjectName(QStringLiteral("settingsMenu"));
}

int SettingsMenu::columnMaxWidth() const
{
    return SettingsStyle::contentMaxWidth;
}

// Returns early only when the section is unchanged and widget() is non-null. A first call with an
// equal value therefore still builds the menu.
void SettingsMenu::setHighlighted(std::optional<SettingsSection> section)
{
    if (section == m_highlighted && widget())
        return;
    m_highlighted = section;
    rebuild();
}

// The header comes first and the section tiles follow in the order allSettingsSections() gives.
void SettingsMenu::build(QWidget* column, QVBoxLayout* layout)
{
    layout->setSpacing(8);
    layout->addWidget(header(column));
    layout->addSpacing(4);
    for (SettingsSection section : allSettingsSections())
        layout->addWidget(tile(section, column));
}

TapPanel* SettingsMenu::header(QWidget* parent)
{
    const QColor accent = Kit::accent(parent);
    // Without an accounts owner the header behaves exactly as when nobody is signed in.
    const std::optional<SavedAccount> active = deps().accounts ? deps().accounts->active() : std::nullopt;
    auto* panel = new TapPanel(parent);
    panel->setObjectName(QStringLiteral("settingsAccountHeader"));
    panel->setRadius(SettingsStyle::cardRadius);
    panel->setTint(withAlpha(accent, 0.14));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto* avatar = new AccountAvatar(48, panel);
    avatar->setObjectName(QStringLiteral("settingsHeaderAvatar"));
    avatar->setColors(accent, Kit::onAccent(accent));
    if (active)
        avatar->setName(active->user.name);
    else
        avatar->setNobody();
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // An account with an empty name still shows the sign-in text as its title. For example, a name
    // "" with username "ana" gives the sign-in title over the subtitle "@ana".
    const QString title =
        active && !active->user.name.isEmpty() ? active->user.name : L::of(parent, Texts::account_sign_in);
    auto* titleLabel = new ElidedText(SettingsStyle::titlePx + 1, 700, Qt::white, panel);
    titleLabel->setObjectName(QStringLiteral("settingsHeaderTitle"));
    titleLabel->setMinimumWidth(8);
    titleLabel->setText(title);
    texts->addWidget(titleLabel);
    QString subtitle;
    // The subtitle choice runs in order: no account gives the sign-in hint, a non-empty username
    // gives "@" plus that username, and anything else gives the email, which may itself be empty.
    if (!active)
        subtitle = L::of(parent, Texts::settings_signin_sub);
    else if (active->user.username && !active->user.username->isEmpty())
        subtitle = QStringLiteral("@") + *active->user.username;
    else
        subtitle = active->user.email;
    QLabel* sub =
        Kit::label(subtitle, SettingsStyle::smallPx + 1, QColor::fromRgba(SettingsStyle::subtitleColor), 400, panel);
    sub->setObjectName(QStringLiteral("settingsHeaderSubtitle"));
    sub->setWordWrap(true);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    row->addWidget(SettingsParts::iconTile(
        Icons::chevronRight, QColor::fromRgba(SettingsStyle::greyColor), 0.0, 22, 20, false, panel));
    SettingsHost* page = host();
    // Captured at build time, so the tap acts on the account state of the last rebuild. The header
    // must be rebuilt whenever the active account changes.
    const bool signedIn = active.has_value();
    // The page is the context object, so the handler goes away with either the panel or the page.
    // The openAccount task is handed to Guard::start rather than awaited here.
    connect(panel, &TapPanel::tapped, page, [page, signedIn] {
        if (signedIn)
            page->select(SettingsSection::account);
        else
            Guard::start(page->openAccount(false));
    });
    return panel;
}

TapPanel* SettingsMenu::tile(SettingsSection section, QWidget* parent)
{
    const SettingsSectionMeta& meta = settingsSectionMeta(section);
    const QColor accent = Kit::accent(parent);
    // Comparing an optional with a value is false when nothing is highlighted, so no tile is drawn
    // as current on a narrow page.
    const bool current = m_highlighted == section;
    auto* panel = new TapPanel(parent);
    panel->setObjectName(QStringLiteral("settingsMenu_") + meta.name);
    panel->setRadius(SettingsStyle::tileRadius + 2);
    // Only the current tile is tinted. The others keep the panel's own background.
    if (current)
        panel->setTint(withAlpha(accent, SettingsStyle::selectedTint));
    const QString title = L::of(parent, meta.titleKey);
    panel->setAccessibleName(title);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(SettingsParts::iconTile(
        meta.icon, QColor::fromRgba(meta.color), SettingsStyle::iconTint, 38, 20, false, panel));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // Long titles (Turkish, French, Russian, Japanese) are cut inside the column, never widen it.
    auto* titleText = new ElidedText(SettingsStyle::textPx + 1, 700, current ? accent : QColor(Qt::white), panel);
    titleText->setObjectName(QStringLiteral("settingsMenuTitle"));
    titleText->setMinimumWidth(8);
    titleText->setInterfaceDirection(true);
    titleText->setText(title);
    texts->addWidget(titleText);
    auto* subtitle = new ElidedText(SettingsStyle::smallPx, 400, QColor::fromRgba(SettingsStyle::greyColor), panel);
    subtitle->setMinimumWidth(8);
    subtitle->setInterfaceDirection(true);
    subtitle->setText(L::of(parent, meta.subtitleKey));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    row->addWidget(SettingsParts::iconTile(
        Icons::chevronRight, QColor::fromRgba(SettingsStyle::greyColor), 0.0, 20, 18, false, panel));
    SettingsHost* page = host();
    // The section is captured by value, and a tap only asks the page to select it. The page
    // decides what is actually shown.
    connect(panel, &TapPanel::tapped, page, [page, section] { page->select(section); });
    return panel;
}

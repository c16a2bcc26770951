/*
 * Builds the about section's content. A card shows an icon tile, the product name, the version
 * read from the host's state and a credit line. Below it come four tappable rows that open the
 * release notes, the website, the privacy policy and the licences. The first and last rows go
 * through the page routes, and the middle two ask the host to open an address.
 */
#include "screens/settings/panes/AboutPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "screens/common/PageRoutes.h"
#include "screens/settings/SettingsDeps.h"
#include "screens/settings/SettingsHost.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/Label.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"
#include "widgets/settings/TapPanel.h"

namespace {

// Resolves a text key against the given context object, filling named placeholders from params.
QString text(const QObject* context, TextKey key, const L::Params& params = {})
{
    return L::of(context, key, params);
}

} // namespace

void AboutPane::build(QWidget* column, QVBoxLayout* layout)
{
    SettingsHost* page = host();
    const QColor accent = Kit::accent(column);
    auto* product = new CardPanel(column);
    product->setObjectName(QStringLiteral("productCard"));
    product->setRadius(SettingsStyle::cardRadius);
    auto* row = new QHBoxLayout(product);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(SettingsParts::iconTile(Icons::equalizer, accent, 0.2, 64, 34, false, product));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // The product name is the same in every language.
    texts->addWidget(Kit::label(QStringLiteral("Tavix Music"), SettingsStyle::headingPx, Qt::white, 700, product));
    // The version comes from the host's state at build time and fills the version placeholder, so
    // it changes only on a rebuild.
    QLabel* version =
        Kit::label(text(column, Texts::version_n, {{QStringLiteral("version"), page->state().appVersion}}),
            SettingsStyle::textPx, QColor::fromRgba(SettingsStyle::subtitleColor), 400, product);
    version->setObjectName(QStringLiteral("aboutVersion"));
    texts->addWidget(version);
    QLabel* credit = Kit::label(text(column, Texts::about_made_by), SettingsStyle::smallPx + 1,
        QColor::fromRgba(SettingsStyle::greyColor), 400, product);
    credit->setWordWrap(true);
    texts->addWidget(credit);
    row->addLayout(texts, 1);
    layout->addWidget(product);

    TapPanel* notes = SettingsParts::actionTile(
        Icons::newReleases, text(column, Texts::release_notes),
        [routes = QPointer<PageRoutes>(&deps().routes)] {
            if (routes)
                routes->open(Route::releaseNotes());
        },
        Icons::chevronRight, column);
    notes->setObjectName(QStringLiteral("aboutReleaseNotes"));
    layout->addWidget(notes);
    // The website and privacy rows pass the host's stored addresses to openUrl, with each call
    // made inside Guard::run.
    TapPanel* website = SettingsParts::actionTile(
        Icons::language, text(column, Texts::dl_open_website),
        [page] { Guard::run([page] { page->openUrl(SettingsHost::websiteUrl); }); }, Icons::openInNew, column);
    website->setObjectName(QStringLiteral("aboutWebsite"));
    layout->addWidget(website);
    TapPanel* privacy = SettingsParts::actionTile(
        Icons::shield, text(column, Texts::privacy_policy),
        [page] { Guard::run([page] { page->openUrl(SettingsHost::privacyUrl()); }); }, Icons::openInNew, column);
    privacy->setObjectName(QStringLiteral("aboutPrivacy"));
    layout->addWidget(privacy);
    TapPanel* licences = SettingsParts::actionTile(
        Icons::description, text(column, Texts::licenses), [this] { openLicences(); }, Icons::chevronRight, column);
    licences->setObjectName(QStringLiteral("aboutLicences"));
    layout->addWidget(licences);
}

// Opens the licences route directly; the licences row's tap calls this method.
void AboutPane::openLicences()
{
    deps().routes.open(Route::licences());
}

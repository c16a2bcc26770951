/*
 * Builds the language section as one card holding a tappable row for each entry of
 * AppLanguage::all(). The row whose code equals the current locale code gets an accent tint, bold
 * accent text and a check icon. Every other row gets a plain white tint and normal weight. Row
 * styling is fixed when build runs. A tap only asks the locale controller to change code.
 */
#include "screens/settings/panes/LanguagePane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "models/settings/AppLanguage.h"
#include "screens/settings/SettingsDeps.h"
#include "screens/settings/SettingsHost.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/locale/LocaleController.h"
#include "services/locale/LocaleScope.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/Label.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"
#include "widgets/settings/TapPanel.h"

using SettingsParts::withAlpha;

void LanguagePane::build(QWidget* column, QVBoxLayout* layout)
{
    const QColor accent = Kit::accent(column);
    // The current code is read once per build, and each row is compared with it by exact string
    // match.
    const QString current = LocaleScope::codeOf(this);
    const SettingsParts::Card card =
        SettingsParts::sectionCard(Icons::translate, L::of(column, Texts::language_hint), std::nullopt, column);
    card.body->setSpacing(6);
    for (const AppLanguage& language : AppLanguage::all()) {
        const bool chosen = language.code == current;
        auto* row = new TapPanel(card.panel);
        // Each row gets its own object name from the language code, for example "language_" + "de"
        // gives "language_de".
        row->setObjectName(QStringLiteral("language_") + language.code);
        row->setRadius(SettingsStyle::tileRadius);
        row->setFill(chosen ? withAlpha(accent, SettingsStyle::activeRowTint)
                            : withAlpha(Qt::white, SettingsStyle::plainRowWhite));
        // The accessible name uses the language's own name, the same text the row shows.
        row->setAccessibleName(language.ownName);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(14, 11, 14, 11);
        line->addWidget(Kit::label(language.ownName, SettingsStyle::textPx + 1, chosen ? accent : QColor(Qt::white),
                            chosen ? 700 : 400, row),
            1);
        if (chosen)
            line->addWidget(SettingsParts::iconTile(Icons::check, accent, 0.0, 20, 20, false, row));
        // The code is copied, so the lambda keeps its own string rather than a reference to the
        // loop variable.
        const QString code = language.code;
        SettingsHost* page = host();
        connect(row, &TapPanel::tapped, page, [page, code] {
            // The controller is looked up at tap time. If none is found for the page, the tap does
            // nothing.
            LocaleController* locale = LocaleScope::maybeOf(page);
            if (locale)
                Guard::run([locale, code] { locale->setCode(code); });
        });
        card.body->addWidget(row);
    }
    layout->addWidget(card.panel);
}

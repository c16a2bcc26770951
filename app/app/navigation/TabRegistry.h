#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "screens/common/Route.h"
#include "screens/settings/SettingsSection.h"
#include "services/locale/TextKey.h"
#include "widgets/shell/palette/CommandEntry.h"

class AppParts;
class PageRoutes;
class QWidget;
class ShellHost;

// A tab's lasting id: the number a stored tab order holds for it, the same in every build. A new
// tab takes the next free number; a number is never reused.
enum class TabId { home = 0, search = 1, downloader = 2, downloads = 3, settings = 4 };

// What a tab's page is built from.
struct TabPageContext {
    ShellHost& root;
    AppParts& parts;
    // The page is the current tab's when it is built.
    bool shown;
    QWidget* parent;
};

// One tab of the navigation.
struct TabEntry {
    using MakePage = QWidget* (*)(const TabPageContext& context);

    TabId id;
    // What tests and tools call the tab.
    QString name;
    QString icon;
    // The label's key; none for a label that is the same in every language (fixedLabel).
    std::optional<TextKey> labelKey;
    QString fixedLabel;
    MakePage makePage;
    // Whether the command palette lists the tab; the settings tab is reached through its sections.
    bool inPalette;

    // The label, its key looked up with `text`.
    QString label(const std::function<QString(TextKey key)>& text) const;
};

// A place the command palette goes to: a tab, a section of the settings tab, or a pushed page.
struct RouteCommand {
    using Text = std::function<QString(TextKey key)>;
    // The pushed page, given the entry's title.
    using OpenPage = Route (*)(const QString& title);
    using BuildPage = QWidget* (*)(AppParts& parts, PageRoutes& routes);

    // The title's key; none for a title that is the same in every language (fixedTitle).
    std::optional<TextKey> titleKey;
    QString fixedTitle;
    // The subtitle's key; a section's subtitle is the settings tab's label.
    std::optional<TextKey> subtitleKey;
    QString icon;
    // Whether the command palette lists it.
    bool inPalette = true;
    CommandKind kind = CommandKind::Action;
    // The tab's index in TabRegistry::all(), or -1 for a pushed page.
    int tab = -1;
    std::optional<SettingsSection> section;
    OpenPage page = nullptr;
    // A page of its own (Route::page of this name), and how the navigator builds it.
    QString pageName;
    BuildPage build = nullptr;

    // The palette's title and subtitle, keys looked up with `text`.
    QString title(const Text& text) const;
    QString subtitle(const Text& text) const;
    // The page the entry pushes, or none for a tab or a section.
    std::optional<Route> pushed(const QString& title) const;
};

// The tabs in their default order, which is also the bottom bar's fixed order: everywhere in the
// shell a tab is known by its index here.
namespace TabRegistry {

const QList<TabEntry>& all();
int count();
// The tab's index, or -1.
int indexOf(TabId id);
int indexNamed(const QString& name);
QList<int> defaultOrder();
// A stored order (the tabs' ids as decimal texts) as indices. Texts that are not decimal numbers
// are dropped; the rest must name every tab exactly once, else nothing (the default order stays).
std::optional<QList<int>> orderFromStored(const QStringList& stored);
// The order as it is stored.
QStringList storedOrder(const QList<int>& order);
// Every place: the tabs in tab order, the settings sections in the palette's order, then the
// pushed pages.
const QList<RouteCommand>& routes();
// The row of the page of that name (Route::page), or null.
const RouteCommand* pageNamed(const QString& name);
// The places the palette lists, in the same order.
QList<RouteCommand> routeCommands();

} // namespace TabRegistry

/*
 * Builds the server section: the address field with test and save buttons, and a list of saved
 * servers, each with make-default and delete. Shared state lives in the page's state(): build
 * reads testing, savedServers and defaultServer, and the actions write to the settings store, then
 * ask the page to reload the saved servers or rebuild. The coroutines hold a PageGuard and check
 * it after each await, because the page may be gone by then.
 */
#include "screens/settings/panes/ServerPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/settings/SettingsDeps.h"
#include "screens/settings/SettingsHost.h"
#include "services/common/Guard.h"
#include "services/library/ServerApi.h"
#include "services/locale/L.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/text/Label.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"

using SettingsParts::withAlpha;

namespace {

QString text(const QObject* context, TextKey key)
{
    return L::of(context, key);
}

} // namespace

void ServerPane::build(QWidget* column, QVBoxLayout* layout)
{
    SettingsHost* page = host();
    const SettingsState& state = page->state();
    const QColor accent = Kit::accent(column);
    const SettingsParts::Card card =
        SettingsParts::sectionCard(Icons::dns, text(column, Texts::server_address), std::nullopt, column);
    // The field belongs to the page and is moved into each rebuilt card, so typed text survives
    // rebuilds; reparenting hides a widget, hence show(), and focus is noted beforehand and
    // restored so typing is not interrupted.
    QLineEdit* field = page->addressField();
    const bool typing = field->hasFocus();
    field->setParent(card.panel);
    field->show();
    card.body->addWidget(field);
    if (typing)
        field->setFocus();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    QPushButton* test = SettingsParts::outlinedButton(
        text(column, state.testing ? Texts::testing : Texts::test_connection), card.panel);
    test->setObjectName(QStringLiteral("serverTest"));
    test->setEnabled(!state.testing);
    // While a test runs, a spinner sits inside the button and the left padding makes room for it.
    if (state.testing) {
        auto* spinner = new BusySpinner(14, test);
        spinner->move(10, 12);
        test->setStyleSheet(test->styleSheet() + QStringLiteral("QPushButton { padding-left: 30px; }"));
    }
    connect(test, &QPushButton::clicked, page, [this, page] { Guard::start(testServer()); });
    buttons->addWidget(test, 1);
    QPushButton* save = Kit::filledButton(text(column, Texts::save), accent, card.panel);
    save->setObjectName(QStringLiteral("serverSave"));
    connect(save, &QPushButton::clicked, page, [this] { Guard::run([this] { saveServer(); }); });
    buttons->addWidget(save, 1);
    card.body->addLayout(buttons);
    QLabel* hint = Kit::label(text(column, Texts::server_hint), SettingsStyle::smallPx + 1,
        QColor::fromRgba(SettingsStyle::greyColor), 400, card.panel);
    hint->setWordWrap(true);
    card.body->addWidget(hint);

    auto* heading = new QHBoxLayout;
    heading->addWidget(
        Kit::label(text(column, Texts::saved_servers), SettingsStyle::titlePx, Qt::white, 700, card.panel), 1);
    auto* add = new IconButton(Icons::add, card.panel);
    add->setObjectName(QStringLiteral("serverAdd"));
    add->setToolTip(text(column, Texts::add_server));
    add->setIconColor(accent);
    connect(add, &QAbstractButton::clicked, page, [this, page] { Guard::start(addSavedServer()); });
    heading->addWidget(add);
    card.body->addSpacing(4);
    card.body->addLayout(heading);
    // The placeholder appears only when no servers are saved; otherwise one tile per saved server
    // follows.
    if (state.savedServers.isEmpty()) {
        QLabel* none = Kit::label(text(column, Texts::no_saved_servers), SettingsStyle::textPx,
            QColor::fromRgba(SettingsStyle::greyColor), 400, card.panel);
        none->setObjectName(QStringLiteral("noSavedServers"));
        card.body->addWidget(none);
    }
    for (const SavedServer& server : state.savedServers)
        card.body->addWidget(serverTile(server, card.panel));
    layout->addWidget(card.panel);
}

QWidget* ServerPane::serverTile(const SavedServer& server, QWidget* parent)
{
    SettingsHost* page = host();
    const QColor accent = Kit::accent(parent);
    auto* tile = new CardPanel(parent);
    tile->setObjectName(QStringLiteral("savedServer"));
    tile->setRadius(SettingsStyle::tileRadius);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* name = Kit::label(server.name, SettingsStyle::textPx + 1, Qt::white, 700, tile);
    name->setWordWrap(true);
    texts->addWidget(name);
    QLabel* url =
        Kit::label(server.url, SettingsStyle::smallPx + 1, QColor::fromRgba(SettingsStyle::greyColor), 400, tile);
    url->setWordWrap(true);
    texts->addWidget(url);
    row->addLayout(texts, 1);
    // The tile shows as default only when a default exists and equals this server's address.
    const bool isDefault = page->state().defaultServer && *page->state().defaultServer == server.url;
    QPushButton* makeDefault = Kit::textButton(text(parent, isDefault ? Texts::default_server : Texts::set_default),
        isDefault ? accent : QColor(Qt::white), tile);
    makeDefault->setObjectName(QStringLiteral("serverDefault"));
    makeDefault->setIcon(Icons::icon(
        isDefault ? Icons::checkCircle : Icons::radioButtonUnchecked, isDefault ? accent : QColor(Qt::white), 18));
    // The address is copied so the click lambdas do not depend on the SavedServer reference after
    // build returns.
    const QString address = server.url;
    connect(makeDefault, &QPushButton::clicked, page,
        [this, address] { Guard::run([this, address] { setDefaultServer(address); }); });
    row->addWidget(makeDefault);
    QPushButton* remove =
        Kit::textButton(text(parent, Texts::delete_), QColor::fromRgba(SettingsStyle::dangerColor), tile);
    remove->setObjectName(QStringLiteral("serverDelete"));
    connect(remove, &QPushButton::clicked, page, [this, page, address] { Guard::start(removeServer(address)); });
    row->addWidget(remove);
    return tile;
}

QCoro::Task<> ServerPane::testServer()
{
    SettingsHost* page = host();
    const PageGuard guard(page);
    // The flag and rebuild show the disabled button with its spinner before the request starts.
    page->state().testing = true;
    page->rebuild();
    const QString address = page->addressField()->text().trimmed();
    // Not a child: the page may go while the request runs.
    auto* api = new ServerApi;
    auto testing = api->testConnection(address);
    const bool ok = co_await std::move(testing);
    // The request object is released after the await whether or not the page still exists.
    api->deleteLater();
    // If the page went away during the test, nothing is reset or shown.
    if (!guard)
        co_return;
    page->state().testing = false;
    page->rebuild();
    page->snack(L::of(page, ok ? Texts::server_test_ok : Texts::server_test_fail));
}

void ServerPane::saveServer()
{
    SettingsHost* page = host();
    const PageGuard guard(page);
    const QString address = page->addressField()->text().trimmed();
    // An empty or all-whitespace address saves nothing.
    if (address.isEmpty())
        return;
    // The default is read before the store is written, so the saved address becomes the default
    // only when there was no default or it was empty.
    const std::optional<QString> fallback = page->state().defaultServer;
    deps().settings.servers().setServerAddress(address);
    // The address serves as both the saved name and the URL.
    deps().settings.servers().addSavedServer(address, address, !fallback || fallback->isEmpty());
    if (!guard)
        return;
    // Saved: the field is what the store holds and follows it again.
    page->addressField()->setModified(false);
    page->snack(L::of(page, Texts::server_saved));
    // The saved list is reloaded after the message, under its own guard.
    Guard::run([page] { page->loadSavedServers(); });
}

QCoro::Task<> ServerPane::addSavedServer()
{
    SettingsHost* page = host();
    const PageGuard guard(page);
    auto* dialog = new DialogContent(L::of(page, Texts::sec_server));
    dialog->setObjectName(QStringLiteral("addServerDialog"));
    QLineEdit* name = Kit::field(QString(), L::of(page, Texts::server_name_hint), dialog);
    name->setObjectName(QStringLiteral("addServerName"));
    // The form of an address is the same in every language.
    QLineEdit* address = Kit::field(QString(), QStringLiteral("http://192.168.1.10:8080"), dialog);
    address->setObjectName(QStringLiteral("addServerAddress"));
    address->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    dialog->body()->addWidget(name);
    dialog->body()->addWidget(address);
    QPushButton* cancel = dialog->addButton(L::of(page, Texts::cancel));
    QPushButton* add = dialog->addButton(L::of(page, Texts::add), true);
    add->setObjectName(QStringLiteral("addServerConfirm"));
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, false); });
    // A confirmed dialog closes with [name, address]; cancel closes with false, which fails the
    // QStringList check after the await.
    connect(add, &QPushButton::clicked, dialog, [dialog, name, address] {
        Overlays::close(dialog, QStringList{name->text(), address->text()});
    });
    Completion closed = Overlays::dialog(page, dialog);
    const QVariant answer = co_await closed;
    if (!guard || answer.typeId() != QMetaType::QStringList)
        co_return;
    const QStringList typed = answer.toStringList();
    // value(1) gives an empty string when the entry is missing, so a blank or missing address adds
    // nothing.
    const QString url = typed.value(1).trimmed();
    if (url.isEmpty())
        co_return;
    const QString given = typed.value(0).trimmed();
    // A blank name falls back to the address, and a server added here is never made default.
    deps().settings.servers().addSavedServer(given.isEmpty() ? url : given, url, false);
    page->loadSavedServers();
    // The guard is checked again before the message.
    if (guard)
        page->snack(L::of(page, Texts::server_saved));
}

void ServerPane::setDefaultServer(const QString& url)
{
    // No PageGuard here: the default is stored and the list reloaded straight away, with no await
    // in between.
    QPointer<SettingsHost> page = host();
    deps().settings.servers().setDefaultServer(url);
    page->loadSavedServers();
}

QCoro::Task<> ServerPane::removeServer(QString url)
{
    SettingsHost* page = host();
    const PageGuard guard(page);
    // The server is removed only if the user confirms and the page still exists afterwards.
    auto asking = confirmDestructive(
        page, L::of(page, Texts::sec_server), L::of(page, Texts::remove_server_confirm), L::of(page, Texts::delete_));
    const bool yes = co_await std::move(asking);
    if (!yes || !guard)
        co_return;
    deps().settings.servers().removeSavedServer(url);
    page->loadSavedServers();
}

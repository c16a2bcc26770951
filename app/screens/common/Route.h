#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <variant>

#include "services/common/Overloaded.h"
#include "services/library/SongGroup.h"

// A page pushed over the tabs, named by what it shows: screens ask for one instead of building
// each other's pages, and the navigator builds it. Each kind carries the name its page has in
// the page stack; a page with nothing to carry is a Page of the route table.
struct Route {
    struct Player {
        static constexpr const char* name = "player";
        bool lyrics = false;
    };
    struct Playlist {
        static constexpr const char* name = "playlist";
        // Liked songs when empty.
        std::optional<QString> id;
        QString title;
    };
    struct Album {
        static constexpr const char* name = "album";
        SongGroup group;
    };
    struct Artist {
        static constexpr const char* name = "artist";
        SongGroup group;
    };
    struct Account {
        static constexpr const char* name = "account";
        // The sign-in card for another account rather than the active one's details.
        bool add = false;
    };
    // Resolves with the ids chosen, a QStringList.
    struct PickSongs {
        static constexpr const char* name = "pickSongs";
        // Already in the list: shown ticked, not offered.
        QSet<QString> existing;
    };
    // A page that needs nothing but its name: its row in the route table builds it.
    struct Page {
        QString name;
    };
    using Target = std::variant<Player, Playlist, Album, Artist, Account, PickSongs, Page>;

    Target target;

    static Route player(bool lyrics = false) { return {Player{lyrics}}; }
    static Route playlist(std::optional<QString> id, QString title)
    {
        return {Playlist{std::move(id), std::move(title)}};
    }
    static Route album(SongGroup group) { return {Album{std::move(group)}}; }
    static Route artist(SongGroup group) { return {Artist{std::move(group)}}; }
    static Route account(bool add) { return {Account{add}}; }
    static Route pickSongs(QSet<QString> existing) { return {PickSongs{std::move(existing)}}; }
    static Route page(QString name) { return {Page{std::move(name)}}; }
    static Route summary() { return page(QStringLiteral("summary")); }
    static Route admin() { return page(QStringLiteral("admin")); }
    static Route releaseNotes() { return page(QStringLiteral("release_notes")); }
    static Route licences() { return page(QStringLiteral("licenses")); }

    // The name the page has in the page stack.
    QString name() const
    {
        return std::visit(Overloaded{[](const Page& to) { return to.name; },
                              [](const auto& to) { return QString::fromLatin1(to.name); }},
            target);
    }
};

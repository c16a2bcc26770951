#pragma once

#include <QSet>
#include <QString>
#include <optional>
#include <variant>

#include "services/library/SongGroup.h"

// A page pushed over the tabs, named by what it shows: screens ask for one instead of building
// each other's pages, and the navigator builds it. Each kind carries the name its page has in
// the page stack.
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
    struct Summary {
        static constexpr const char* name = "summary";
    };
    struct Account {
        static constexpr const char* name = "account";
        // The sign-in card for another account rather than the active one's details.
        bool add = false;
    };
    struct Admin {
        static constexpr const char* name = "admin";
    };
    struct ReleaseNotes {
        static constexpr const char* name = "release_notes";
    };
    struct Licences {
        static constexpr const char* name = "licenses";
    };
    // Resolves with the ids chosen, a QStringList.
    struct PickSongs {
        static constexpr const char* name = "pickSongs";
        // Already in the list: shown ticked, not offered.
        QSet<QString> existing;
    };
    using Target =
        std::variant<Player, Playlist, Album, Artist, Summary, Account, Admin, ReleaseNotes, Licences, PickSongs>;

    Target target;

    static Route player(bool lyrics = false) { return {Player{lyrics}}; }
    static Route playlist(std::optional<QString> id, QString title)
    {
        return {Playlist{std::move(id), std::move(title)}};
    }
    static Route album(SongGroup group) { return {Album{std::move(group)}}; }
    static Route artist(SongGroup group) { return {Artist{std::move(group)}}; }
    static Route summary() { return {Summary{}}; }
    static Route account(bool add) { return {Account{add}}; }
    static Route admin() { return {Admin{}}; }
    static Route releaseNotes() { return {ReleaseNotes{}}; }
    static Route licences() { return {Licences{}}; }
    static Route pickSongs(QSet<QString> existing) { return {PickSongs{std::move(existing)}}; }

    // The name the page has in the page stack.
    QString name() const
    {
        return std::visit([](const auto& to) { return QString::fromLatin1(to.name); }, target);
    }
};

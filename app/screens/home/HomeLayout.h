#pragma once

#include <QString>
#include <QStringList>

class PreferencesStore;

// The order of the five Home sections and the hidden ones; the same for every profile.
struct HomeLayout {
    static inline const QString playlists = QStringLiteral("playlists");
    static inline const QString mixes = QStringLiteral("mixes");
    static inline const QString played = QStringLiteral("played");
    static inline const QString most = QStringLiteral("most");
    static inline const QString added = QStringLiteral("added");

    static const QStringList& defaultOrder();
    // The localisation key of a section's title.
    static QString titleKey(const QString& id);

    QStringList order = defaultOrder();
    QStringList hidden; // in the order they were hidden

    // The stored layout: known ids only, each once (the first occurrence counts), missing
    // sections appended in the default order. Any failure gives the default.
    static HomeLayout load(const PreferencesStore& store);
    // Stores both lists; failures are swallowed.
    void save(PreferencesStore& store) const;

    bool isHidden(const QString& id) const { return hidden.contains(id); }
    void toggleHidden(const QString& id);
    // Moves the section at `from` to `slot`, a place 0..5 counted before it is taken out.
    void move(int from, int slot);
    void reset() { *this = HomeLayout(); }
    bool operator==(const HomeLayout&) const = default;
};

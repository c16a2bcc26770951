#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>

#include "services/store/SettingsService.h"

// What a screen factory is given: the window it is drawn in (open sheets and dialogs over it)
// and the fixture's services, looked up by type.
struct ScreenContext {
    QWidget* window = nullptr;
    QList<QObject*> services;

    // The first service of type T, or null.
    template <typename T>
    T* service() const
    {
        for (QObject* object : services) {
            if (auto* found = qobject_cast<T*>(object))
                return found;
        }
        return nullptr;
    }

    // The fixture's preferences store and change counter, which it lists among its services.
    PreferencesStore& store() const { return *service<PreferencesStore>(); }
    SettingsService settings() const { return SettingsService(store(), *service<LibraryChanges>()); }
};

// Every screen, sheet and dialog by name, for scripts/screenshot. A factory builds the page
// shown in the window (over the backdrop); a sheet or dialog's factory builds the page it
// opens over and opens itself on `context.window`. Each area registers its screens from a
// file of its own in this folder, e.g. PlayerScreens.cpp:
//
//     static const ScreenCatalog::Registration queueSheet(QStringLiteral("player.queue"),
//         [](ScreenContext& context) -> QWidget* { ... });
class ScreenCatalog {
public:
    using Factory = std::function<QWidget*(ScreenContext& context)>;
    // Whether the screen has finished loading (asked until true, at most 5 s); optional.
    using Settled = std::function<bool(QWidget* page)>;

    struct Entry {
        Factory factory;
        Settled settled;
    };

    // Adds a screen; a name given twice keeps the first and reports the second.
    static void add(const QString& name, Factory factory, Settled settled = {});
    static QStringList names();
    static const Entry* find(const QString& name);

    // Registers at load time; keep one static instance per screen.
    struct Registration {
        Registration(const QString& name, Factory factory, Settled settled = {})
        {
            add(name, std::move(factory), std::move(settled));
        }
    };

private:
    // A static table on purpose: the registrations fill it while the program loads, before any
    // code of ours runs, and afterwards it is only read.
    static std::map<QString, Entry>& entries();
};

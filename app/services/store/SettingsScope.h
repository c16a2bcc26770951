#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class LibraryChanges;
class PreferencesStore;
class SettingsService;

// Holds the settings (the preferences store and the library's change counter) for every view
// below its host (the root view, or the application object for all of them): for views made
// too deep in a page to be handed them, and for the page guard's profile check.
class SettingsScope : public QObject {
    Q_OBJECT
public:
    // The scope is a child of `host` and lives as long as it; a null host means the application.
    // The store and the counter outlive the scope.
    SettingsScope(PreferencesStore& store, LibraryChanges& changes, QObject* host);
    ~SettingsScope() override;

    // The settings of the nearest scope above `context`; throws std::logic_error when none.
    static SettingsService of(const QObject* context);
    // The active profile under the nearest scope, or empty when there is no scope.
    static QString activeProfileOf(const QObject* context);

private:
    QPointer<PreferencesStore> m_store;
    QPointer<LibraryChanges> m_changes;
};

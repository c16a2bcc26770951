#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class LocaleController;

// Holds the LocaleController for every view below its host (the root view, or the application
// object for all of them). When the language changes it announces it, gives the application the
// new locale and layout direction ("ar" runs right to left) and sends QEvent::LanguageChange
// through the application, so every widget re-translates in changeEvent or via its own listener.
class LocaleScope : public QObject {
    Q_OBJECT
public:
    // The scope is a child of `host` (the application object when null) and lives at most as
    // long as it.
    LocaleScope(LocaleController* controller, QObject* host);
    ~LocaleScope() override;

    LocaleController* controller() const;

    // The controller of the nearest scope above `context`; throws std::logic_error when none.
    static LocaleController& of(const QObject* context);
    // The same, or null when there is no scope.
    static LocaleController* maybeOf(const QObject* context);
    // The language for `context`: its scope's code, or "en" without a scope.
    static QString codeOf(const QObject* context);

Q_SIGNALS:
    void changed();

private:
    void apply();

    QPointer<LocaleController> m_controller;
    const QObject* m_host;
};

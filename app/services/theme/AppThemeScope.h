#pragma once

#include <QObject>
#include <QPointer>

class ThemeController;

// Holds the ThemeController for every view below its host (the root view, or the application
// object for all of them) and repeats its change signal, so views re-read the settings.
class AppThemeScope : public QObject {
    Q_OBJECT
public:
    // The scope is a child of `host` (the application object when null) and lives at most as
    // long as it.
    AppThemeScope(ThemeController* controller, QObject* host);
    ~AppThemeScope() override;

    ThemeController* controller() const;

    // The controller of the nearest scope above `context`; throws std::logic_error when none.
    static ThemeController& of(const QObject* context);
    static ThemeController* maybeOf(const QObject* context);

Q_SIGNALS:
    void changed();

private:
    QPointer<ThemeController> m_controller;
    const QObject* m_host;
};

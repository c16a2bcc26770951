#include "services/locale/LocaleScope.h"

#include "models/settings/AppLanguage.h"
#include "services/locale/L.h"
#include "services/locale/LocaleController.h"
#include "services/common/ScopeLookup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <stdexcept>

namespace {

// The language the application's widgets were last told about; views built before any scope
// read English. Process-wide like the QLocale default and layout direction it goes with: every
// scope announces to the one application.
QString& announcedCode()
{
    static QString code = L::fallbackCode;
    return code;
}

} // namespace

LocaleScope::LocaleScope(LocaleController* controller, QObject* host)
    : QObject(ScopeLookup<LocaleScope>::hostFor(host)), m_controller(controller), m_host(parent())
{
    connect(controller, &LocaleController::changed, this, [this] {
        apply();
        Q_EMIT changed();
    });
    apply();
}

LocaleScope::~LocaleScope()
{
    // Off the host first: the scope this one covered there is in force again.
    setParent(nullptr);
    if (LocaleScope* uncovered = ScopeLookup<LocaleScope>::at(m_host)) {
        uncovered->apply();
        Q_EMIT uncovered->changed();
    }
}

void LocaleScope::apply()
{
    if (!m_controller)
        return;
    const QString code = m_controller->code();
    QLocale::setDefault(m_controller->locale());
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setLayoutDirection(AppLanguage::isRightToLeft(code) ? Qt::RightToLeft : Qt::LeftToRight);
    }
    // The application hands LanguageChange on to every top-level widget and they to their children.
    // Every widget repaints on it, so it goes out only when the language is another one.
    if (code == announcedCode())
        return;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        announcedCode() = code;
        QCoreApplication::postEvent(app, new QEvent(QEvent::LanguageChange));
    }
}

LocaleController* LocaleScope::maybeOf(const QObject* context)
{
    LocaleScope* scope = ScopeLookup<LocaleScope>::nearest(context);
    return scope ? scope->controller() : nullptr;
}

LocaleController& LocaleScope::of(const QObject* context)
{
    LocaleController* controller = maybeOf(context);
    if (!controller)
        throw std::logic_error("LocaleScope.of: no LocaleScope above this view");
    return *controller;
}

QString LocaleScope::codeOf(const QObject* context)
{
    const LocaleController* controller = maybeOf(context);
    return controller ? controller->code() : L::fallbackCode;
}

LocaleController* LocaleScope::controller() const
{
    return m_controller.data();
}

/*
 * Filters the view's own events to rerun the retranslate callback on each LanguageChange, after
 * running it once at attach; as the view's child it is deleted with the view.
 */
#include "widgets/common/LocaleBinding.h"

#include <QEvent>
#include <QWidget>

LocaleBinding::LocaleBinding(QWidget* view, std::function<void()> retranslate)
    : QObject(view), m_view(view), m_retranslate(std::move(retranslate))
{
    view->installEventFilter(this);
}

LocaleBinding* LocaleBinding::attach(QWidget* view, std::function<void()> retranslate)
{
    auto* binding = new LocaleBinding(view, std::move(retranslate));
    binding->m_retranslate();
    return binding;
}

bool LocaleBinding::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::LanguageChange)
        m_retranslate();
    // The event still reaches the view itself.
    return QObject::eventFilter(watched, event);
}

/*
 * Records a page and the profile active above it. shown checks both again each time: the QPointer
 * becomes null once the page is deleted, isMounted looks for the unmounted mark up the parents,
 * and the profile must still match unless it was reset.
 */
#include "widgets/kit/pages/PageGuard.h"

#include "services/store/SettingsScope.h"

namespace {
const char* const unmountedProperty = "tavixUnmounted";
}

PageGuard::PageGuard(const QWidget* page)
    : m_page(const_cast<QWidget*>(page)), m_profile(SettingsScope::activeProfileOf(page))
{}

PageGuard PageGuard::acrossProfiles(const QWidget* page)
{
    PageGuard guard(page);
    // An empty profile makes shown skip the profile comparison.
    guard.m_profile.reset();
    return guard;
}

bool PageGuard::shown() const
{
    return m_page && isMounted(m_page) && (!m_profile || SettingsScope::activeProfileOf(m_page) == *m_profile);
}

void PageGuard::markUnmounted(QWidget* widget)
{
    if (widget)
        widget->setProperty(unmountedProperty, true);
}

bool PageGuard::isMounted(const QWidget* widget)
{
    if (!widget)
        return false;
    // Walking up the parents means one mark on a stack entry or an overlay covers every widget
    // inside it.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(unmountedProperty).toBool())
            return false;
    }
    return true;
}

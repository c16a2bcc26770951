#include "widgets/kit/pages/SharedElement.h"

#include <QWidget>

// Keeps an element's concealed state and its shadow settings, and finds the tagged elements a page
// shows by walking all of the page's child widgets.
void SharedElement::setConcealed(bool on)
{
    // Nothing is repainted when the state does not change.
    if (m_concealed == on)
        return;
    m_concealed = on;
    m_self->update();
    // The shadow's caster is repainted as well, since it draws the shadow only while the element
    // is not concealed.
    if (m_shadowCaster)
        m_shadowCaster->update();
}

void SharedElement::setSharedShadow(const Shadow& shadow, QWidget* caster)
{
    m_shadow = shadow;
    m_shadowCaster = caster;
}

SharedElement* SharedElement::of(QWidget* widget)
{
    return dynamic_cast<SharedElement*>(widget);
}

QHash<QString, SharedElement*> SharedElement::shownIn(QWidget* page)
{
    QHash<QString, SharedElement*> found;
    if (!page)
        return found;
    const auto children = page->findChildren<QWidget*>();
    for (QWidget* child : children) {
        SharedElement* element = of(child);
        // Untagged elements are skipped; for a repeated tag, the first one in findChildren order
        // wins.
        if (!element || element->sharedTag().isEmpty() || found.contains(element->sharedTag()))
            continue;
        // Visibility is judged relative to `page`, so a page that is itself hidden below the top
        // still yields its elements.
        if (child->isVisibleTo(page) && !child->rect().isEmpty())
            found.insert(element->sharedTag(), element);
    }
    return found;
}

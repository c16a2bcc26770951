/*
 * Parents each scope to the host ScopeLookup picks and keeps only a guarded pointer to the caches.
 * maybeOf finds the nearest scope above a context, and of turns a miss into an exception.
 */
#include "services/media/PictureScope.h"

#include <stdexcept>

#include "services/common/ScopeLookup.h"
#include "services/media/PictureCaches.h"

PictureScope::PictureScope(PictureCaches& caches, QObject* host)
    : QObject(ScopeLookup<PictureScope>::hostFor(host)), m_caches(&caches)
{}

PictureScope::~PictureScope()
{
    // Off the host first: the scope this one covered there is in force again.
    setParent(nullptr);
}

PictureCaches& PictureScope::of(const QObject* context)
{
    PictureCaches* caches = maybeOf(context);
    if (!caches)
        throw std::logic_error("PictureScope.of: no PictureScope above this view");
    return *caches;
}

PictureCaches* PictureScope::maybeOf(const QObject* context)
{
    const PictureScope* scope = ScopeLookup<PictureScope>::nearest(context);
    // The QPointer reads null once the caches are gone, so a scope that is found still answers
    // null then.
    return scope ? scope->m_caches.data() : nullptr;
}

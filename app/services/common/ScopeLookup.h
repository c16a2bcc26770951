#pragma once

#include <QCoreApplication>
#include <QObject>

// Finds the scope of kind T nearest above a context object. A scope is a child of its host (the
// application object when it has none of its own), so the object tree itself says where scopes
// are: the nearest is on the context, else on the closest parent (a widget's parent widget
// chain), else on the application. Scopes on one host stack: the newest child is in force, and
// once it leaves the host the one it covered is in force again.
template <typename T>
class ScopeLookup {
public:
    // The host of a scope made for `host`: the application object when none is given.
    static QObject* hostFor(QObject* host) { return host ? host : QCoreApplication::instance(); }

    // The scope in force on `host` itself, or null.
    static T* at(const QObject* host)
    {
        if (!host)
            return nullptr;
        const QObjectList& children = host->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            if (T* scope = qobject_cast<T*>(*it))
                return scope;
        }
        return nullptr;
    }

    static T* nearest(const QObject* context)
    {
        for (const QObject* o = context; o; o = o->parent()) {
            if (T* scope = at(o))
                return scope;
        }
        return at(QCoreApplication::instance());
    }
};

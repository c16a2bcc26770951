#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QObject>

// Finds the scope of kind T nearest above a context object: its own, its parents' (a widget's
// parent widget chain), and last the one installed on the application object. Scopes on one
// host stack: the newest is in force, and removing it brings back the one it covered.
template <typename T>
class ScopeRegistry {
public:
    static void add(const QObject* host, T* scope) { hosts()[host].append(scope); }
    static void remove(const QObject* host, const T* scope)
    {
        auto it = hosts().find(host);
        if (it == hosts().end())
            return;
        it->removeAll(const_cast<T*>(scope));
        if (it->isEmpty())
            hosts().erase(it);
    }
    // The scope in force on `host` itself, or null.
    static T* at(const QObject* host)
    {
        const auto& map = hosts();
        const auto it = map.constFind(host);
        return it == map.constEnd() ? nullptr : it->last();
    }

    static T* nearest(const QObject* context)
    {
        if (hosts().isEmpty())
            return nullptr;
        for (const QObject* o = context; o; o = o->parent()) {
            if (T* scope = at(o))
                return scope;
        }
        return at(QCoreApplication::instance());
    }

private:
    static QHash<const QObject*, QList<T*>>& hosts()
    {
        static QHash<const QObject*, QList<T*>> map;
        return map;
    }
};

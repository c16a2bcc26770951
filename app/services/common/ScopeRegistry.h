#pragma once

#include <QCoreApplication>
#include <QHash>
#include <QObject>

// Finds the scope of kind T nearest above a context object: its own, its parents' (a widget's
// parent widget chain), and last the one installed on the application object.
template<typename T>
class ScopeRegistry {
public:
    static void add(const QObject* host, T* scope) { hosts().insert(host, scope); }
    static void remove(const QObject* host, const T* scope)
    {
        auto it = hosts().find(host);
        if (it != hosts().end() && it.value() == scope)
            hosts().erase(it);
    }

    static T* nearest(const QObject* context)
    {
        const auto& map = hosts();
        if (map.isEmpty())
            return nullptr;
        for (const QObject* o = context; o; o = o->parent()) {
            if (T* scope = map.value(o))
                return scope;
        }
        return map.value(QCoreApplication::instance());
    }

private:
    static QHash<const QObject*, T*>& hosts()
    {
        static QHash<const QObject*, T*> map;
        return map;
    }
};

/*
 * Keeps the catalogue as one map from name to its factory and optional settled check. add fills
 * the map and skips an empty name, a missing factory or a name already present. names returns the
 * keys in the map's sorted order, and find returns the entry or null.
 */
#include "catalog/ScreenCatalog.h"

#include <QDebug>

std::map<QString, ScreenCatalog::Entry>& ScreenCatalog::entries()
{
    // Being a function-local static, the map is built on the first call, so it already exists when
    // a registration calls add during static initialisation.
    static std::map<QString, Entry> all;
    return all;
}

void ScreenCatalog::add(const QString& name, Factory factory, Settled settled)
{
    if (name.isEmpty() || !factory)
        return;
    if (entries().count(name)) {
        qWarning().noquote() << "screen catalog: the name" << name << "is registered twice; the first stays";
        return;
    }
    entries().emplace(name, Entry{std::move(factory), std::move(settled)});
}

QStringList ScreenCatalog::names()
{
    QStringList list;
    for (const auto& [name, entry] : entries())
        list.append(name);
    return list;
}

const ScreenCatalog::Entry* ScreenCatalog::find(const QString& name)
{
    auto it = entries().find(name);
    return it == entries().end() ? nullptr : &it->second;
}

#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

namespace tavix::test {

// A StatusNotifierWatcher on a private bus, as a desktop panel provides it: it says a host is
// registered (Qt asks once, at the program's first tray query) and records the items.
class FakeTrayWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    explicit FakeTrayWatcher(const QString& busAddress);
    ~FakeTrayWatcher() override;

    bool isUp() const { return m_up; }
    QDBusConnection& bus() { return m_bus; }
    // The bus name of each item registration (the item's own connection).
    QStringList owners;

    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QDBusConnection m_bus;
    QStringList m_items;
    bool m_up = false;
};

// One entry of a menu exported over com.canonical.dbusmenu.
struct DBusMenuEntry {
    int id = 0;
    QString label;
    bool enabled = true;
    bool separator = false;
};

// The entries of the menu of the tray item owned by `owner` (depth first, root left out).
std::vector<DBusMenuEntry> readTrayMenu(QDBusConnection& bus, const QString& owner);
// Clicks the entry with this label; false when there is none.
bool clickTrayMenu(QDBusConnection& bus, const QString& owner, const QString& label);

} // namespace tavix::test

#include "FakeTrayWatcher.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace tavix::test {

FakeTrayWatcher::FakeTrayWatcher(const QString& busAddress)
    : m_bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("tray-watcher-") + busAddress))
{
    // The && chain stops at the first failure, so nothing is registered on a connection that
    // failed.
    m_up = m_bus.isConnected()
        && m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals)
        && m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

FakeTrayWatcher::~FakeTrayWatcher()
{
    // The name is read before the service is released, because disconnectFromBus needs it; it is
    // unique per bus address.
    const QString name = m_bus.name();
    m_bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(name);
}

void FakeTrayWatcher::RegisterStatusNotifierItem(const QString& service)
{
    m_items << service;
    // Records the sender's unique connection name from the current D-Bus call context, which is
    // only valid during an incoming call.
    owners << message().service();
    Q_EMIT StatusNotifierItemRegistered(service);
}

namespace {

QString menuPath(QDBusConnection& bus, const QString& owner)
{
    QDBusMessage get = QDBusMessage::createMethodCall(owner, QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    // Blocks for up to 3 s. An error or an empty reply gives an empty path, which readTrayMenu
    // treats as no menu.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get returns the property wrapped in a variant, and the object path is unwrapped from that
    // variant.
    return qvariant_cast<QDBusObjectPath>(qvariant_cast<QDBusVariant>(reply.arguments().first()).variant()).path();
}

// Each node is a structure of id, properties and an array of variant-wrapped children. The
// recursion appends nodes in depth-first order and skips only the root. enabled defaults to true
// when the property is absent.
void readLayout(const QDBusArgument& arg, std::vector<DBusMenuEntry>& out, bool root)
{
    int id = 0;
    QVariantMap props;
    arg.beginStructure();
    arg >> id >> props;
    if (!root) {
        DBusMenuEntry e;
        e.id = id;
        e.label = props.value(QStringLiteral("label")).toString();
        e.enabled = props.value(QStringLiteral("enabled"), true).toBool();
        e.separator = props.value(QStringLiteral("type")).toString() == QLatin1String("separator");
        out.push_back(e);
    }
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        readLayout(qvariant_cast<QDBusArgument>(child.variant()), out, false);
    }
    arg.endArray();
    arg.endStructure();
}

} // namespace

std::vector<DBusMenuEntry> readTrayMenu(QDBusConnection& bus, const QString& owner)
{
    std::vector<DBusMenuEntry> out;
    const QString path = menuPath(bus, owner);
    if (path.isEmpty())
        return out;
    QDBusMessage call = QDBusMessage::createMethodCall(
        owner, path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    // Asks for the layout starting at id 0 with depth -1 and an empty property-name list.
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    // The layout is the second reply argument, so a reply with fewer than two arguments yields no
    // entries.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return out;
    readLayout(qvariant_cast<QDBusArgument>(reply.arguments().at(1)), out, true);
    return out;
}

bool clickTrayMenu(QDBusConnection& bus, const QString& owner, const QString& label)
{
    // The first entry with the label wins; later duplicates are never clicked.
    for (const DBusMenuEntry& e : readTrayMenu(bus, owner)) {
        if (e.label != label)
            continue;
        QDBusMessage call = QDBusMessage::createMethodCall(
            owner, menuPath(bus, owner), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        // The Event arguments are the id, "clicked", a variant wrapping 0, and a 0 timestamp.
        // Success means only that a normal reply came back.
        call << e.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QVariant(0))) << 0u;
        return bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

} // namespace tavix::test

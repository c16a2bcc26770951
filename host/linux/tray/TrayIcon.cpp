/*
 * Keeps a Qt tray icon and its menu in step with the host's labels and playback state. update
 * stores the labels, the playing and track flags and the title, rebuilds the menu only when a
 * label or flag differs, and refreshes the tip. add creates the QSystemTrayIcon, attaches the menu
 * and turns clicks into `clicked`; remove destroys the icon. The menu lives as long as this
 * object, so a remove followed by add reuses it.
 */
#include "tray/TrayIcon.h"

#include <QAction>

#include "host/core/desktop/TrayMenu.h"

using namespace tavix::host;

namespace {

QString qt(const std::u16string& text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QIcon programIcon()
{
    QIcon icon(QStringLiteral(":/host/app.ico"));
    // A null icon, or one with no sizes, means the resource did not load.
    if (icon.isNull() || icon.availableSizes().isEmpty()) {
        // Without the packaged picture a plain disc still gives the desktop an icon to show.
        QPixmap disc(32, 32);
        disc.fill(QColor(0x1d, 0xb9, 0x54));
        icon = QIcon(disc);
    }
    return icon;
}

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("tavixTrayMenu"));
}

TrayIcon::~TrayIcon()
{
    remove();
}

bool TrayIcon::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::add()
{
    if (!m_menuBuilt)
        rebuildMenu();
    // A second add while shown only refreshes the tip and keeps the existing icon and its
    // connection.
    if (m_shown && m_icon) {
        m_icon->setToolTip(qt(trayTipText(m_hasTrack, m_title)));
        return;
    }
    m_icon = std::make_unique<QSystemTrayIcon>(programIcon());
    m_icon->setToolTip(qt(trayTipText(m_hasTrack, m_title)));
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT clicked();
    });
    m_icon->show();
    m_shown = true;
}

void TrayIcon::remove()
{
    if (!m_icon)
        return;
    m_icon->hide();
    m_icon.reset();
    m_shown = false;
}

void TrayIcon::update(const TrayLabels& labels, bool playing, bool hasTrack, const std::u16string& title)
{
    // The title is left out, so a new title with the same labels and flags changes only the tip
    // and skips the rebuild.
    const bool menuChanged = !m_menuBuilt || labels.show != m_labels.show || labels.prev != m_labels.prev
        || labels.play != m_labels.play || labels.pause != m_labels.pause || labels.next != m_labels.next
        || labels.quit != m_labels.quit || playing != m_playing || hasTrack != m_hasTrack;
    m_labels = labels;
    m_playing = playing;
    m_hasTrack = hasTrack;
    m_title = title;
    if (menuChanged)
        rebuildMenu();
    if (m_shown && m_icon)
        m_icon->setToolTip(qt(trayTipText(m_hasTrack, m_title)));
}

void TrayIcon::rebuildMenu()
{
    m_menuBuilt = true;
    // clear deletes the actions the menu made, and with them their connections, so commands are
    // never emitted twice.
    m_menu->clear();
    for (const TrayMenuItem& item : trayMenuItems(m_labels, m_playing, m_hasTrack)) {
        if (item.isSeparator()) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(qt(item.label));
        action->setEnabled(item.enabled);
        if (item.isDefault)
            m_menu->setDefaultAction(action);
        // The id is copied into each lambda, so every action emits its own item's id.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { Q_EMIT command(id); });
    }
}

#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

#include "host/core/TrayLabels.h"

// The notification-area icon (a StatusNotifierItem where the desktop has a host for them) with
// its tip and its menu, which is kept in step with the labels and the playback state. Qt
// registers the icon again when the panel restarts.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop shows notification-area icons at all.
    static bool available();

    // Shows the icon, or only refreshes its tip when it is shown already.
    void add();
    void remove();
    bool isShown() const { return m_shown; }

    // The menu and the tip follow these; the menu is rebuilt only when something changed.
    void update(const tavix::host::TrayLabels& labels, bool playing, bool hasTrack, const std::u16string& title);

Q_SIGNALS:
    // A menu command by its id (2001 to 2005).
    void command(int id);
    // A click on the icon itself.
    void clicked();

private:
    void rebuildMenu();

    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    tavix::host::TrayLabels m_labels;
    bool m_playing = false;
    bool m_hasTrack = false;
    std::u16string m_title;
    bool m_shown = false;
    bool m_menuBuilt = false;
};

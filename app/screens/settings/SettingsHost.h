#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "screens/settings/SettingsSection.h"
#include "services/store/SettingsService.h"

class QLineEdit;

// The state the sections show and change besides their owners' values.
struct SettingsState {
    std::optional<QString> folderPath;
    // Unknown while a large library is still being read.
    std::optional<int> songCount;
    bool openingFolder = false;
    bool testing = false;
    QList<SavedServer> savedServers;
    std::optional<QString> defaultServer;
    QString appVersion;
    bool crashReports = true;
    std::optional<double> pendingScale;
};

// The page the settings menu and sections are shown in: the state they share and what they ask
// of the page.
class SettingsHost : public QWidget {
    Q_OBJECT
public:
    // The maker's website and the community chat invite.
    static inline const QString websiteUrl = QStringLiteral("https://tavixmusic.app");
    static inline const QString chatInviteUrl = QStringLiteral("https://discord.gg/tavixmusic");
    // The hosted service's base address followed by "/privacy".
    static QString privacyUrl();
    // An address the browser may be asked to open: a valid http or https address.
    static bool canOpen(const QString& address);

    using QWidget::QWidget;

    SettingsState& state() { return m_state; }
    const SettingsState& state() const { return m_state; }
    // The server address field; it lives as long as the page.
    virtual QLineEdit* addressField() const = 0;

    virtual void select(std::optional<SettingsSection> section) = 0;
    // Reads the music folder and the song count.
    virtual void load() = 0;
    virtual void loadSavedServers() = 0;
    // A short message at the bottom while the page is still shown.
    virtual void snack(const QString& text) = 0;
    // Builds what is shown afresh from the state and the owners.
    virtual void rebuild() = 0;
    // Opens an address in the browser; "link_open_failed" when that is refused.
    virtual void openUrl(const QString& address) = 0;
    // Opens the account page (sign-in, or the active account's details).
    virtual QCoro::Task<> openAccount(bool add) = 0;

private:
    SettingsState m_state;
};

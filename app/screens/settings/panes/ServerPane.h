#pragma once

#include <QCoroTask>

#include "screens/settings/panes/SettingsPane.h"
#include "services/store/SettingsService.h"

// The music-server section: the address in use with a test and a save, and the named saved
// servers with one default.
class ServerPane : public SettingsPane {
    Q_OBJECT
public:
    using SettingsPane::SettingsPane;

    QCoro::Task<> testServer();
    void saveServer();
    QCoro::Task<> addSavedServer();
    void setDefaultServer(const QString& url);
    QCoro::Task<> removeServer(QString url);

protected:
    void build(QWidget* column, QVBoxLayout* layout) override;

private:
    QWidget* serverTile(const SavedServer& server, QWidget* parent);
};

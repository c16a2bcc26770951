#pragma once

#include <QCoroTask>

#include "screens/settings/panes/SettingsPane.h"

// The library section: the song count, the music folder (open it, change it), library sync
// and a refresh. It follows the library sync itself; the page refreshes it for the rest.
class LibraryPane : public SettingsPane {
    Q_OBJECT
public:
    LibraryPane(SettingsDeps& deps, SettingsHost* host, QWidget* parent = nullptr);

    void openFolder();
    QCoro::Task<> changeFolder();
    QCoro::Task<> syncNow();
    // The sync status line and whether it is shown as a failure.
    QString syncStatus(bool* failed = nullptr) const;

protected:
    void build(QWidget* column, QVBoxLayout* layout) override;

private:
    QWidget* infoTile(const QString& label, const QString& value, QWidget* parent);
    QWidget* folderTile(QWidget* parent);
    QWidget* syncCard(QWidget* parent);
};

#pragma once

#include <QObject>
#include <QString>

#include "services/store/SettingsService.h"

class AccountService;

// Stand-in until library sync is built: syncs nothing.
class LibrarySyncService : public QObject {
public:
    LibrarySyncService(AccountService&, SettingsService, QObject* parent = nullptr) : QObject(parent) {}
    void init() {}
    void attach(const QString& userId) { Q_UNUSED(userId); }
    void dispose() {}
};

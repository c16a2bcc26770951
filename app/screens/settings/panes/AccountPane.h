#pragma once

#include <QCoroTask>

#include "screens/settings/panes/SettingsPane.h"
#include "services/accounts/SavedAccount.h"

// The account section: the hosted service's fixed address and the saved accounts, to open,
// switch, sign out of and add.
class AccountPane : public SettingsPane {
    Q_OBJECT
public:
    using SettingsPane::SettingsPane;

    QCoro::Task<> switchAccount(SavedAccount account);
    QCoro::Task<> signOutAccount(SavedAccount account);

protected:
    void build(QWidget* column, QVBoxLayout* layout) override;

private:
    QWidget* accountRow(const SavedAccount& account, bool active, QWidget* parent);
};

#pragma once

#include <QCoroTask>

#include "screens/settings/panes/SettingsPane.h"

// The help section: the setup guide again, feedback, crash reports, the privacy policy and the
// community chat.
class HelpPane : public SettingsPane {
    Q_OBJECT
public:
    using SettingsPane::SettingsPane;

    QCoro::Task<> showSetupAgain();
    void setCrashReports(bool on);
    void openChat();

protected:
    void build(QWidget* column, QVBoxLayout* layout) override;

private:
    QWidget* chatCard(QWidget* parent);
};

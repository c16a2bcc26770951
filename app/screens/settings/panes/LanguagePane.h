#pragma once

#include "screens/settings/panes/SettingsPane.h"

// The language section: one row per offered language, the current one marked.
class LanguagePane : public SettingsPane {
    Q_OBJECT
public:
    using SettingsPane::SettingsPane;

protected:
    void build(QWidget* column, QVBoxLayout* layout) override;
};

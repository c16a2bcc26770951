#pragma once

#include "screens/settings/panes/SettingsPane.h"

// The about section: the product and its version, the website, the privacy policy and the
// open-source licences.
class AboutPane : public SettingsPane {
    Q_OBJECT
public:
    using SettingsPane::SettingsPane;

    void openLicences();

protected:
    void build(QWidget* column, QVBoxLayout* layout) override;
};

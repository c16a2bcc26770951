#pragma once

#include <optional>

#include "screens/settings/panes/SettingsPane.h"
#include "screens/settings/SettingsSection.h"

class TapPanel;

// The section menu: the account header, then one tile per section.
class SettingsMenu : public SettingsPane {
    Q_OBJECT
public:
    SettingsMenu(SettingsDeps& deps, SettingsHost* host);

    // The section drawn as the current one (wide layout), or none.
    void setHighlighted(std::optional<SettingsSection> section);
    std::optional<SettingsSection> highlighted() const { return m_highlighted; }

protected:
    void build(QWidget* column, QVBoxLayout* layout) override;
    int columnMaxWidth() const override;

private:
    TapPanel* header(QWidget* parent);
    TapPanel* tile(SettingsSection section, QWidget* parent);

    std::optional<SettingsSection> m_highlighted;
};

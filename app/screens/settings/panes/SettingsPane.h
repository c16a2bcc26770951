#pragma once

#include <QScrollArea>

class QVBoxLayout;
class SettingsHost;
struct SettingsDeps;

// One scrolling column of cards (at most 720 wide, centred at the top, 110 free below the last
// card). A pane builds its cards from its page's state and owners; `refresh` follows a
// change of them, by building afresh unless the pane updates in place.
class SettingsPane : public QScrollArea {
    Q_OBJECT
public:
    SettingsPane(SettingsDeps& deps, SettingsHost* host, QWidget* parent = nullptr);

    void rebuild();
    virtual void refresh() { rebuild(); }

protected:
    virtual void build(QWidget* column, QVBoxLayout* layout) = 0;
    // The column's width limit; the menu fills its place.
    virtual int columnMaxWidth() const;
    SettingsDeps& deps() const { return m_deps; }
    SettingsHost* host() const { return m_host; }

private:
    SettingsDeps& m_deps;
    SettingsHost* m_host;
};

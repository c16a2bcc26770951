#pragma once

#include <QScrollArea>

class QVBoxLayout;
class SettingsScreen;

// One scrolling column of cards (at most 720 wide, centred at the top, 110 free below the last
// card). A pane builds its cards from its screen's state and owners; `refresh` follows a
// change of them, by building afresh unless the pane updates in place.
class SettingsPane : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsPane(SettingsScreen* screen, QWidget* parent = nullptr);

    void rebuild();
    virtual void refresh() { rebuild(); }

protected:
    virtual void build(QWidget* column, QVBoxLayout* layout) = 0;
    // The column's width limit; the menu fills its place.
    virtual int columnMaxWidth() const;
    SettingsScreen* screen() const { return m_screen; }

private:
    SettingsScreen* m_screen;
};

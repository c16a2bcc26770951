#pragma once

#include <QAbstractButton>
#include <QColor>

// A rounded choice chip. By default its selection is set from outside and a click only emits
// clicked(); made checkable, a click toggles it and the selection is the checked state (a filter
// chip). Each family of screens gives its own look; the default is the player sheets'.
class ChoiceChip : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        int height = 32;
        int paddingH = 14;
        double radius = 8;
        int pixelSize = 13;
        int weight = 500;
        int selectedWeight = 500;
        QRgb fill = 0x14FFFFFF;
        QRgb hoverFill = 0x29FFFFFF; // the fill under the mouse
        QRgb border = 0x33FFFFFF;
        QRgb hoverBorder = 0x33FFFFFF;
        double selectedOpacity = 0.30; // of the accent, for the selected fill
        bool accentBorder = false;     // a selected chip's border is the accent (else none)
        bool checkMark = true;         // a selected chip shows a check mark before its text
    };

    explicit ChoiceChip(const QString& text, QWidget* parent = nullptr);
    ChoiceChip(const QString& text, const Look& look, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool selected() const;
    // The fill of a selected chip (the accent at the look's opacity unless set).
    void setSelectedFill(const QColor& fill);
    void setLook(const Look& look);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    bool m_selected = false;
    QColor m_selectedFill;
};

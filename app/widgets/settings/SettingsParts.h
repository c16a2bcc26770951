#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

template <typename T>
class StoredSetting;
class CardPanel;
class ChoiceChip;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class ToggleSwitch;
class TapPanel;

// The pieces the settings page and the first-run dialog are made of.
namespace SettingsParts {

// Relative luminance above 0.5.
bool isLight(const QColor& color);
QColor withAlpha(QColor color, double opacity);

// A glyph on a rounded square (or circle) tinted with `color` at `tint` opacity.
QWidget* iconTile(const QString& icon, const QColor& color, double tint, int side, int glyph, bool circle = false,
    QWidget* parent = nullptr);

// A section card: an accent-tinted icon box, a bold title, an optional subtitle, then the body.
struct Card {
    CardPanel* panel;
    QVBoxLayout* body;
};
Card sectionCard(const QString& icon, const QString& title, const std::optional<QString>& subtitle, QWidget* parent);

// A row with a text and a switch at its end; the switch calls `onToggle` with the new value.
struct SwitchRow {
    QWidget* row;
    ToggleSwitch* toggle;
};
SwitchRow switchRow(const QString& text, bool on, std::function<void(bool)> onToggle, QWidget* parent);
// The same row bound to a setting (none shows off): it shows the setting and follows every
// change of it; a toggle goes to `onToggle`, the owner, and a write the store refuses puts the
// switch back.
SwitchRow settingSwitchRow(
    const StoredSetting<bool>* setting, const QString& text, std::function<void(bool)> onToggle, QWidget* parent);

// A section card with a title and one switch row bound to a setting (see settingSwitchRow).
struct SwitchCard {
    CardPanel* panel;
    QVBoxLayout* body;
    ToggleSwitch* toggle;
};
SwitchCard switchCard(const QString& icon, const QString& title, const StoredSetting<bool>* setting,
    const QString& text, std::function<void(bool)> onToggle, QWidget* parent);
// The same card for a setting its owner only reads: a toggle writes the setting itself.
SwitchCard switchCard(
    const QString& icon, const QString& title, StoredSetting<bool>* setting, const QString& text, QWidget* parent);

// A tappable panel with the card fill, an accent icon, a bold text and a trailing icon.
TapPanel* actionTile(
    const QString& icon, const QString& text, std::function<void()> action, const QString& trailing, QWidget* parent);

// A choice chip; the selected one is tinted with the accent colour.
ChoiceChip* chip(const QString& text, bool selected, QWidget* parent);
// A rounded outlined button.
QPushButton* outlinedButton(const QString& text, QWidget* parent);

} // namespace SettingsParts

/*
 * Builds the settings page's widgets from factory functions: tinted icon tiles, section cards that
 * hand back a body layout to fill, switch rows that forward toggles through Guard::run, tappable
 * action tiles, choice chips and an outlined button. A switch row bound to a StoredSetting also
 * follows that setting's notifier. Each factory parents what it creates to the given widget and
 * returns plain pointers.
 */
#include "widgets/settings/SettingsParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>
#include <memory>

#include "services/common/Guard.h"
#include "services/store/StoredSetting.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/ChoiceChip.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/text/Label.h"
#include "widgets/settings/SettingsStyle.h"
#include "widgets/kit/controls/ToggleSwitch.h"
#include "widgets/settings/TapPanel.h"

namespace {

class IconTile : public QWidget {
public:
    // The side is fixed, and mouse events pass through to whatever holds the tile.
    IconTile(QString icon, QColor color, double tint, int side, int glyph, bool circle, QWidget* parent)
        : QWidget(parent), m_icon(std::move(icon)), m_color(std::move(color)), m_tint(tint), m_glyph(glyph),
          m_circle(circle)
    {
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The box is the colour at exactly `tint` opacity, so a tint of 0 leaves only the glyph.
        painter.setBrush(SettingsParts::withAlpha(m_color, m_tint));
        const QRectF area(rect());
        // A plain tile rounds its corners by 28 % of its side, about 10 px on a 36 px tile; a
        // circle uses half the side.
        const double r = m_circle ? area.width() / 2 : area.width() * 0.28;
        painter.drawRoundedRect(area, r, r);
        const QRectF glyph((width() - m_glyph) / 2.0, (height() - m_glyph) / 2.0, m_glyph, m_glyph);
        // Flipping around the vertical axis mirrors the centred glyph while keeping it in place.
        if (layoutDirection() == Qt::RightToLeft && Icons::mirrorsInRightToLeft(m_icon)) {
            painter.translate(width(), 0);
            painter.scale(-1, 1);
        }
        Icons::paint(painter, glyph, m_icon, m_color);
    }

private:
    QString m_icon;
    QColor m_color;
    double m_tint;
    int m_glyph;
    bool m_circle;
};

// A style-sheet button that lays out its icon and text itself: Qt's own label drawing pushes the
// text to the far edge of a wide button in right-to-left layouts.
class IconTextButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Without an icon the stock painting is used; with one, the style draws only the frame and
    // background, then the icon and text are placed as one centred group.
    void paintEvent(QPaintEvent* event) override
    {
        if (icon().isNull()) {
            QPushButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Clearing the text and icon keeps the style from drawing its own label under the one
        // painted below.
        option.text.clear();
        option.icon = QIcon();
        painter.drawControl(QStyle::CE_PushButton, option);
        const QSize glyph = iconSize();
        constexpr int gap = 6;
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int total = glyph.width() + gap + textWidth;
        // With a 16 px icon, the 6 px gap and 60 px of text, the group is 82 px; on a 200 px
        // button it starts at 59, with the icon at 59 and the text at 81, or in right-to-left the
        // text at 59 and the icon at 125.
        const int start = (width() - total) / 2;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRect iconRect(
            rtl ? start + textWidth + gap : start, (height() - glyph.height()) / 2, glyph.width(), glyph.height());
        const QRect textRect(rtl ? start : start + glyph.width() + gap, 0, textWidth + 1, height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(textRect, int(Qt::AlignVCenter | Qt::AlignLeft), text());
    }
};

} // namespace

namespace SettingsParts {

bool isLight(const QColor& color)
{
    // A colour counts as light when Kit::onAccent picks black ink for it.
    return Kit::onAccent(color) == QColor(Qt::black);
}

QColor withAlpha(QColor color, double opacity)
{
    // Replaces the alpha instead of scaling it: a half-transparent colour at 0.18 ends at 0.18.
    color.setAlphaF(opacity);
    return color;
}

QWidget* iconTile(
    const QString& icon, const QColor& color, double tint, int side, int glyph, bool circle, QWidget* parent)
{
    return new IconTile(icon, color, tint, side, glyph, circle, parent);
}

Card sectionCard(const QString& icon, const QString& title, const std::optional<QString>& subtitle, QWidget* parent)
{
    // Returns the panel and its empty body layout; callers add their content to the body, below
    // the header.
    auto* panel = new CardPanel(parent);
    panel->setRadius(SettingsStyle::cardRadius);
    auto* outer = new QVBoxLayout(panel);
    const int pad = SettingsStyle::cardPadding;
    outer->setContentsMargins(pad, pad, pad, pad);
    outer->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    const QColor accent = Kit::accent(parent);
    // Aligned to the top, so a title that wraps onto several lines grows downward beside the icon.
    header->addWidget(
        iconTile(icon, accent, SettingsStyle::iconTint, SettingsStyle::iconBox, SettingsStyle::iconGlyph, false, panel),
        0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel* titleLabel =
        Kit::label(title, SettingsStyle::titlePx, QColor::fromRgba(SettingsStyle::titleColor), 700, panel);
    titleLabel->setWordWrap(true);
    titles->addWidget(titleLabel);
    if (subtitle) {
        QLabel* sub = Kit::label(
            *subtitle, SettingsStyle::smallPx + 1, QColor::fromRgba(SettingsStyle::subtitleColor), 400, panel);
        sub->setWordWrap(true);
        titles->addWidget(sub);
    }
    // The titles take all the width left of the icon, so a long title wraps instead of widening
    // the card.
    header->addLayout(titles, 1);
    outer->addLayout(header);
    auto* body = new QVBoxLayout;
    body->setSpacing(10);
    outer->addLayout(body);
    return {panel, body};
}

SwitchRow switchRow(const QString& text, bool on, std::function<void(bool)> onToggle, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QLabel* textLabel =
        Kit::label(text, SettingsStyle::textPx, QColor::fromRgba(SettingsStyle::subtitleColor), 400, row);
    textLabel->setWordWrap(true);
    layout->addWidget(textLabel, 1);
    auto* toggle = new ToggleSwitch(SettingsStyle::switchLook, row);
    toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    toggle->setChecked(on);
    toggle->setAccessibleName(text);
    // The lambda owns the callback, and the connection ends with the row; an empty callback makes
    // a toggle do nothing.
    QObject::connect(toggle, &QAbstractButton::toggled, row, [onToggle = std::move(onToggle)](bool value) {
        // A failing owner goes to the uncaught-error path, never through the event loop.
        if (onToggle)
            Guard::run([&] { onToggle(value); });
    });
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    return {row, toggle};
}

SwitchRow settingSwitchRow(
    const StoredSetting<bool>* setting, const QString& text, std::function<void(bool)> onToggle, QWidget* parent)
{
    // A null setting shows the switch off and binds nothing.
    const SwitchRow row = switchRow(text, setting && setting->value(), std::move(onToggle), parent);
    if (setting) {
        // The setting tells a refused write too; its notifier goes with it.
        QObject::connect(&setting->notifier(), &SettingNotifier::changed, row.toggle, [setting, toggle = row.toggle] {
            // Blocking the toggle's signals keeps this resync from reaching onToggle, so showing
            // the stored value never writes it back.
            const QSignalBlocker block(toggle);
            toggle->setChecked(setting->value());
        });
    }
    return row;
}

SwitchCard switchCard(const QString& icon, const QString& title, const StoredSetting<bool>* setting,
    const QString& text, std::function<void(bool)> onToggle, QWidget* parent)
{
    // No subtitle; the returned body already holds the switch row, and more rows can follow it.
    const Card card = sectionCard(icon, title, std::nullopt, parent);
    const SwitchRow row = settingSwitchRow(setting, text, std::move(onToggle), card.panel);
    card.body->addWidget(row.row);
    return {card.panel, card.body, row.toggle};
}

SwitchCard switchCard(
    const QString& icon, const QString& title, StoredSetting<bool>* setting, const QString& text, QWidget* parent)
{
    // The notifier goes with the setting: a toggle after its owner went writes nothing.
    QPointer<SettingNotifier> alive = setting ? &setting->notifier() : nullptr;
    // The setting is captured raw and touched only while the notifier pointer is non-null; with no
    // setting that pointer is null and a toggle writes nothing.
    return switchCard(
        icon, title, setting, text,
        [setting, alive](bool on) {
            if (alive)
                setting->write(on);
        },
        parent);
}

TapPanel* actionTile(
    const QString& icon, const QString& text, std::function<void()> action, const QString& trailing, QWidget* parent)
{
    auto* tile = new TapPanel(parent);
    tile->setRadius(SettingsStyle::cardRadius);
    tile->setAccessibleName(text);
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(14);
    const QColor accent = Kit::accent(parent);
    // A tint of 0 gives the leading tile no box, only the accent glyph.
    layout->addWidget(iconTile(icon, accent, 0.0, 24, 22, false, tile));
    // The stretch on the text pushes the trailing icon to the far end of the tile.
    layout->addWidget(Kit::label(text, SettingsStyle::textPx + 1, Qt::white, 700, tile), 1);
    layout->addWidget(iconTile(trailing, QColor::fromRgba(SettingsStyle::greyColor), 0.0, 22, 20, false, tile));
    QObject::connect(tile, &TapPanel::tapped, tile, [action = std::move(action)] {
        if (action)
            action();
    });
    return tile;
}

ChoiceChip* chip(const QString& text, bool selected, QWidget* parent)
{
    auto* button = new ChoiceChip(text, SettingsStyle::chipLook, parent);
    // Qt then sends the chip hover events and repaints it on enter and leave.
    button->setAttribute(Qt::WA_Hover);
    button->setSelected(selected);
    return button;
}

QPushButton* outlinedButton(const QString& text, QWidget* parent)
{
    // An IconTextButton lays out an icon set later beside the text in either direction; the style
    // sheet gives the pill outline, the hover wash and the dimmed disabled look.
    auto* button = new IconTextButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::text(14, 600));
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: transparent; border: 1px solid rgba(255,255,255,60);"
        " border-radius: 18px; padding: 9px 18px; min-height: 18px; }"
        "QPushButton:hover { background: rgba(255,255,255,20); }"
        "QPushButton:disabled { color: rgba(255,255,255,90); border: 1px solid rgba(255,255,255,30); }"));
    return button;
}

} // namespace SettingsParts

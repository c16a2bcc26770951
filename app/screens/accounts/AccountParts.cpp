/*
 * Supplies the account pages' shared helpers and custom-painted controls. The helpers show short
 * messages, close the page holding a widget by climbing its parents to the PageStack, run an
 * action under a PageGuard and report its failure, mask password fields, isolate text direction
 * and wrap a column in a centred scroll area. The widgets are a titled card, a navigation row, a
 * primary button with a spinner, a switch, a combo box and a check box. They take their colours
 * from Kit::accent and mirror their own painting in right-to-left layouts, and keyed texts are set
 * through LocaleBinding::attach callbacks.
 */
#include "screens/accounts/AccountParts.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTextOption>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/accounts/AccountStyle.h"
#include "services/locale/L.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/pages/PageTask.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"

namespace AccountParts {

void snack(QWidget* context, const QString& text)
{
    MessageBar::show(context, text);
}

// Walks from `inner` up to, but not including, the stack, offering each ancestor to
// PageStack::close, so any widget nested in a page can close it. The first accepted close returns
// true; false means there is no stack or no ancestor was accepted.
bool closePage(QWidget* inner, QVariant result)
{
    PageStack* stack = PageStack::of(inner);
    if (!stack)
        return false;
    for (QWidget* w = inner; w && w != stack; w = w->parentWidget()) {
        if (stack->close(w, result))
            return true;
    }
    return false;
}

// Exceptions from the action are caught and never rethrown; the Outcome carries the exception_ptr,
// which is null on success. The message is shown only while the guard still converts to true, so a
// failure after its page has gone shows up in the result alone.
QCoro::Task<Outcome> attempt(PageGuard guard, Action action)
{
    std::exception_ptr failure;
    try {
        auto task = PageTask::run(guard, std::move(action));
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && guard)
        snack(guard.page(), L::ofFailure(guard.page(), failure));
    co_return Outcome{failure};
}

void makePasswordField(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    // The rule is appended so that any style already on the field is kept.
    edit->setStyleSheet(edit->styleSheet()
        + QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(AccountStyle::passwordMask));
}

// Wraps the text in the Unicode left-to-right isolate and pop directional isolate marks, so a
// handle or address keeps its own left-to-right order inside right-to-left text.
QString isolated(const QString& text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

QScrollArea* centredScroll(QWidget* column, int maxWidth, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(AccountStyle::pageMargin, 8, AccountStyle::pageMargin, AccountStyle::pageMargin);
    row->setSpacing(0);
    // Equal stretches on both sides and the column's weight of 1000 give the column nearly all the
    // width up to maxWidth; width beyond that is shared by the stretches, which centres the
    // column.
    row->addStretch(1);
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(column, 1000);
    row->addStretch(1);
    scroll->setWidget(holder);
    // setWidget turns the background fill on; the backdrop must show through.
    holder->setAutoFillBackground(false);
    return scroll;
}

} // namespace AccountParts

AccountCard::AccountCard(const QString& icon, TextKey titleKey, QWidget* parent) : CardPanel(parent)
{
    setRadius(AccountStyle::cardRadius);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(
        AccountStyle::cardPadding, AccountStyle::cardPadding - 4, AccountStyle::cardPadding, AccountStyle::cardPadding);
    outer->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* glyph = new QLabel(this);
    glyph->setPixmap(Icons::pixmap(icon, AccountStyle::actionIcon, Kit::accent(this)));
    head->addWidget(glyph);
    QLabel* title = Kit::paragraph(QString(), AccountStyle::cardTitlePx, Qt::white, 700, this);
    head->addWidget(title, 1);
    outer->addLayout(head);
    // Callers add their rows to m_body, which sits below the icon and title; the card's top
    // padding is 4 pixels less than its other sides.
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    outer->addLayout(m_body);
    LocaleBinding::attach(this, [this, title, titleKey] { title->setText(L::of(this, titleKey)); });
}

ActionRow::ActionRow(const QString& icon, TextKey labelKey, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_key(labelKey)
{
    setCursor(Qt::PointingHandCursor);
    // Repainted as the mouse comes and goes.
    setAttribute(Qt::WA_Hover);
    setFont(Fonts::text(AccountStyle::bodyPx, 500));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    LocaleBinding::attach(this, [this] {
        setText(L::of(this, m_key));
        updateGeometry();
    });
}

QSize ActionRow::sizeHint() const
{
    // The width is the label plus both icons and 48 pixels of padding and gaps, so a 100-pixel
    // label with 24-pixel icons asks for 196. The height is fixed at actionRowHeight.
    return {fontMetrics().horizontalAdvance(text()) + 2 * AccountStyle::actionIcon + 48, AccountStyle::actionRowHeight};
}

void ActionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(layoutDirection());
    // Disabled rows are drawn at 38% opacity and get no hover fill.
    if (!isEnabled())
        painter.setOpacity(0.38);
    if (underMouse() && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(KitStyle::hoverFill));
        painter.drawRoundedRect(rect(), 10, 10);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int glyph = AccountStyle::actionIcon;
    const int pad = 8;
    const int y = (height() - glyph) / 2;
    // The leading icon and the trailing chevron swap sides in right-to-left layouts, each 8 pixels
    // from its edge.
    const QRect start(rtl ? width() - pad - glyph : pad, y, glyph, glyph);
    const QRect end(rtl ? pad : width() - pad - glyph, y, glyph, glyph);
    Icons::paint(painter, start, m_icon, Qt::white);
    Icons::paint(painter, end, Icons::chevronRight, QColor::fromRgba(AccountStyle::greyText));
    const int textStart = pad + glyph + 14;
    // The text box is the width minus both icons, 8 pixels of padding and gaps of 14 and 8. A
    // 300-pixel row with 24-pixel icons gets a 214-pixel box, starting at 46 left-to-right or just
    // past the chevron right-to-left, and the label is elided to fit it.
    const QRect textBox(rtl ? end.right() + 8 : textStart, 0, width() - textStart - pad - glyph - 8, height());
    painter.setPen(Qt::white);
    painter.setFont(font());
    const Qt::Alignment side = rtl ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(textBox, int(Qt::AlignAbsolute | side | Qt::AlignVCenter),
        fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
}

PrimaryButton::PrimaryButton(QWidget* parent) : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(Fonts::text(15, 600));
    setMinimumHeight(44);
    m_spinner = new BusySpinner(AccountStyle::spinnerSide, this);
    m_spinner->hide();
    restyle();
}

// While busy the label is only stored; setBusy(false) puts it back.
void PrimaryButton::setLabel(const QString& text)
{
    m_label = text;
    if (!m_busy)
        setText(text);
}

// Busy disables the button, empties its text and shows the spinner centred in its place, so busy
// and disabled buttons share the disabled style.
void PrimaryButton::setBusy(bool busy)
{
    m_busy = busy;
    setEnabled(!busy);
    setText(busy ? QString() : m_label);
    m_spinner->setVisible(busy);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

// Colours come from Kit::accent(this) at the time of the call, which is why a parent change
// restyles the button; the text and spinner use the contrasting onAccent colour.
void PrimaryButton::restyle()
{
    const QColor fill = Kit::accent(this);
    const QColor text = Kit::onAccent(fill);
    m_spinner->setColor(text);
    setStyleSheet(QStringLiteral(
        "QPushButton { color: %1; background: %2; border: none; padding: 10px 20px; border-radius: 22px; }"
        "QPushButton:hover { background: %3; }"
        "QPushButton:disabled { background: %4; color: %1; }")
                      .arg(text.name(), fill.name(), fill.lighter(112).name(), fill.darker(130).name()));
}

void PrimaryButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        restyle();
    QPushButton::changeEvent(event);
}

void PrimaryButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // The spinner is re-centred on every resize so it stays in the middle while busy.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

AccountSwitch::AccountSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    // A click does not flip the switch; it only emits requested with the opposite state, and the
    // owner must call setOn to show the change.
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT requested(!m_on); });
}

void AccountSwitch::setOn(bool on)
{
    m_on = on;
    update();
}

void AccountSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.38);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    const QColor accent = Kit::accent(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_on ? accent : QColor(255, 255, 255, 60));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob's diameter is the height less 4, with a 2-pixel margin, so a 24-pixel-high switch
    // has a 20-pixel knob at x 2 or at width − 22.
    const double knob = height() - 4;
    // The knob sits at the end when on; the end is the left in right-to-left layouts.
    const bool atRight = m_on != (layoutDirection() == Qt::RightToLeft);
    const double x = atRight ? width() - knob - 2 : 2;
    painter.setBrush(m_on ? Kit::onAccent(accent) : QColor(Qt::white));
    painter.drawEllipse(QRectF(x, 2, knob, knob));
}

AccountChoice::AccountChoice(QWidget* parent) : QComboBox(parent)
{
    setFont(Fonts::text(AccountStyle::bodyPx));
    setMinimumHeight(40);
    setCursor(Qt::PointingHandCursor);
    // The native arrow is hidden, and 36 pixels of right padding leave room for the arrow that
    // paintEvent draws.
    setStyleSheet(QStringLiteral(
        "QComboBox { color: white; background: rgba(255,255,255,26); border: 1px solid rgba(255,255,255,20);"
        " border-radius: 10px; padding: 6px 36px 6px 12px; }"
        "QComboBox:!editable:on { padding-right: 36px; }"
        "QComboBox::drop-down { border: none; width: 32px; }"
        "QComboBox::down-arrow { image: none; }"
        "QComboBox QAbstractItemView { color: white; background: #2a2a2a; selection-background-color: %1; }")
                      .arg(Kit::accent(this).name()));
}

void AccountChoice::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setLayoutDirection(layoutDirection());
    const int side = 20;
    // The arrow is drawn over the base painting, 10 pixels from the right edge, or from the left
    // edge in right-to-left layouts.
    const int x = layoutDirection() == Qt::RightToLeft ? 10 : width() - side - 10;
    Icons::paint(painter, QRect(x, (height() - side) / 2, side, side), Icons::expandMore,
        QColor::fromRgba(AccountStyle::greyText));
}

AccountCheckBox::AccountCheckBox(QWidget* parent) : QCheckBox(parent)
{
    setFont(Fonts::text(AccountStyle::bodyPx));
    setCursor(Qt::PointingHandCursor);
    // The checked indicator is filled with the accent and its image removed, so paintEvent must
    // draw the tick itself.
    setStyleSheet(QStringLiteral("QCheckBox { color: white; spacing: 10px; }"
                                 "QCheckBox::indicator { width: 18px; height: 18px; border-radius: 4px; border: 2px "
                                 "solid rgba(255,255,255,140); }"
                                 "QCheckBox::indicator:checked { background: %1; border-color: %1; image: none; }")
                      .arg(Kit::accent(this).name()));
}

void AccountCheckBox::paintEvent(QPaintEvent* event)
{
    QCheckBox::paintEvent(event);
    if (!isChecked())
        return;
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    QPainter painter(this);
    // The tick is inset 1 pixel inside the indicator and drawn in the colour that contrasts with
    // the accent.
    Icons::paint(painter, QRectF(box).adjusted(1, 1, -1, -1), Icons::check, Kit::onAccent(Kit::accent(this)));
}

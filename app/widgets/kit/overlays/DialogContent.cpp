/*
 * Lays out a dialog as a title, a body layout that callers fill and a row of buttons at the end.
 * Two coroutines build common dialogs on it, open them through Overlays and resume with the value
 * that the clicked button passed to Overlays::close.
 */
#include "widgets/kit/overlays/DialogContent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "services/locale/L.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"

DialogContent::DialogContent(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(
        KitStyle::dialogPadding, KitStyle::dialogPadding, KitStyle::dialogPadding, KitStyle::dialogPadding - 8);
    outer->setSpacing(16);
    m_title = Kit::label(title, KitStyle::dialogTitlePx, Qt::white, 600, this);
    m_title->setWordWrap(true);
    outer->addWidget(m_title);
    m_body = new QVBoxLayout;
    m_body->setSpacing(12);
    outer->addLayout(m_body);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    // The stretch goes in first, so buttons added later line up at the end of the row in the order
    // they were added.
    m_buttons->addStretch(1);
    outer->addLayout(m_buttons);
    setMinimumWidth(KitStyle::dialogWidth - 2 * 24);
}

QPushButton* DialogContent::addButton(const QString& text, bool filled, QColor color)
{
    const QColor accent = Kit::accent(this);
    // An invalid colour means the default: the accent for a filled button, white for a text
    // button.
    QPushButton* button = filled ? Kit::filledButton(text, color.isValid() ? color : accent, this)
                                 : Kit::textButton(text, color.isValid() ? color : QColor(Qt::white), this);
    m_buttons->addWidget(button);
    return button;
}

QCoro::Task<bool> confirmDestructive(QWidget* context, QString title, QString text, QString confirm)
{
    auto* dialog = new DialogContent(title);
    QLabel* body = Kit::label(text, 15, QColor::fromRgba(0xFFCCCCCC), 400, dialog);
    body->setWordWrap(true);
    dialog->body()->addWidget(body);
    QPushButton* cancel = dialog->addButton(L::of(context, Texts::cancel));
    QPushButton* yes = dialog->addButton(confirm, false, QColor::fromRgba(KitStyle::dangerColor));
    // The buttons carry the answer: cancel closes with false, the red button with true.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, false); });
    QObject::connect(yes, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, true); });
    Completion closed = Overlays::dialog(context, dialog);
    const QVariant answer = co_await closed;
    // Anything other than a valid true, such as a close that carries no value, counts as false.
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<std::optional<QString>> askText(QWidget* context, DialogContent* dialog, QLineEdit* field, QString confirm)
{
    QPushButton* cancel = dialog->addButton(L::of(context, Texts::cancel));
    QPushButton* ok = dialog->addButton(confirm, false, Kit::accent(context));
    // Cancel closes with no value; OK closes with the field's text as it is at the moment of the
    // click.
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, field] { Overlays::close(dialog, field->text()); });
    Completion closed = Overlays::dialog(context, dialog);
    // Focus is given after the dialog has opened, so typing goes straight into the field.
    field->setFocus();
    const QVariant answer = co_await closed;
    if (Overlays::dismissed(answer))
        co_return std::nullopt;
    co_return answer.toString();
}

#include "widgets/library/LibraryParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "services/locale/L.h"
#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/library/LibraryStyle.h"

namespace {

// A label whose text starts at the reading side of the interface, whatever the text's own
// direction: a Latin title in the Arabic interface stands at the right like the rest.
class LeadingLabel : public QLabel {
public:
    explicit LeadingLabel(QWidget* parent) : QLabel(parent) { follow(); }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            follow();
        QLabel::changeEvent(event);
    }

private:
    // Centred labels stay centred.
    void follow()
    {
        if (alignment() & (Qt::AlignHCenter | Qt::AlignJustify))
            return;
        const Qt::Alignment side = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        setAlignment(Qt::AlignAbsolute | side | (alignment() & Qt::AlignVertical_Mask));
    }
};

} // namespace

namespace LibraryParts {

QColor accent(const QObject* context)
{
    const ThemeController* theme = AppThemeScope::maybeOf(context);
    return theme ? theme->accentColor() : QColor::fromRgba(ThemeController::defaultAccent);
}

QLabel* label(const QString& text, int pixelSize, const QColor& color, int weight, QWidget* parent)
{
    auto* out = new LeadingLabel(parent);
    PlainText::set(out, text);
    out->setFont(Fonts::text(pixelSize, weight));
    // A style sheet rather than the palette: inside a styled scroll area the palette is ignored.
    out->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }").arg(color.name(QColor::HexArgb)));
    return out;
}

QPushButton* textButton(const QString& text, const QColor& color, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(Fonts::text(14, 600));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(textButtonStyle(color));
    return button;
}

QString textButtonStyle(const QColor& color)
{
    return QStringLiteral(
        "QPushButton { color: %1; background: transparent; border: none; padding: 8px 14px; border-radius: 16px; }"
        "QPushButton:hover { background: rgba(255,255,255,20); }"
        "QPushButton:disabled { color: rgba(255,255,255,90); }")
        .arg(color.name());
}

QPushButton* filledButton(const QString& text, const QColor& fill, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(Fonts::text(14, 600));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: %1; background: %2; border: none; padding: 10px 20px; border-radius: 18px; min-height: 18px; }"
        "QPushButton:hover { background: %3; }"
        "QPushButton:disabled { background: rgba(255,255,255,30); color: rgba(255,255,255,90); }")
                              .arg(LibraryStyle::onAccent(fill).name(), fill.name(), fill.lighter(112).name()));
    return button;
}

QLineEdit* field(const QString& text, const QString& hint, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setPlaceholderText(hint);
    edit->setFont(Fonts::text(15));
    edit->setStyleSheet(QStringLiteral(
        "QLineEdit { color: white; background: rgba(255,255,255,26); border: 1px solid rgba(255,255,255,20);"
        " border-radius: 10px; padding: 9px 12px; selection-background-color: %1; }"
        "QLineEdit:focus { border: 1px solid %1; }")
                            .arg(accent(parent).name()));
    return edit;
}

QMenu* popupMenu(QWidget* parent, const QString& itemPadding)
{
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu { background: #2A2A2A; color: white; border: 1px solid rgba(255,255,255,25);"
                                       " border-radius: 10px; padding: 6px 0; }"
                                       "QMenu::item { padding: %1; }"
                                       "QMenu::item:selected { background: rgba(255,255,255,20); }")
                            .arg(itemPadding));
    menu->setFont(Fonts::text(14));
    return menu;
}

void showMessageFor(QWidget* context, const QString& text, int ms)
{
    QPointer<MessageBar> bar = MessageBar::show(context, text);
    if (!bar)
        return;
    QTimer::singleShot(ms, bar, [bar] {
        if (!bar)
            return;
        bar->setObjectName(QString());
        bar->hide();
        bar->deleteLater();
    });
}

} // namespace LibraryParts

LibraryDialog::LibraryDialog(const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(LibraryStyle::dialogPadding, LibraryStyle::dialogPadding, LibraryStyle::dialogPadding,
        LibraryStyle::dialogPadding - 8);
    outer->setSpacing(16);
    m_title = LibraryParts::label(title, LibraryStyle::dialogTitlePx, Qt::white, 600, this);
    m_title->setWordWrap(true);
    outer->addWidget(m_title);
    m_body = new QVBoxLayout;
    m_body->setSpacing(12);
    outer->addLayout(m_body);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    m_buttons->addStretch(1);
    outer->addLayout(m_buttons);
    setMinimumWidth(LibraryStyle::dialogWidth - 2 * 24);
}

QPushButton* LibraryDialog::addButton(const QString& text, bool filled, QColor color)
{
    const QColor accent = LibraryParts::accent(this);
    QPushButton* button = filled ? LibraryParts::filledButton(text, color.isValid() ? color : accent, this)
                                 : LibraryParts::textButton(text, color.isValid() ? color : QColor(Qt::white), this);
    m_buttons->addWidget(button);
    return button;
}

QCoro::Task<bool> confirmDestructive(QWidget* context, QString title, QString text, QString confirm)
{
    auto* dialog = new LibraryDialog(title);
    QLabel* body = LibraryParts::label(text, 15, QColor::fromRgba(0xFFCCCCCC), 400, dialog);
    body->setWordWrap(true);
    dialog->body()->addWidget(body);
    QPushButton* cancel = dialog->addButton(L::of(context, QStringLiteral("cancel")));
    QPushButton* yes = dialog->addButton(confirm, false, QColor::fromRgba(LibraryStyle::dangerColor));
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, false); });
    QObject::connect(yes, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog, true); });
    Completion closed = Overlays::dialog(context, dialog);
    const QVariant answer = co_await closed;
    co_return answer.isValid() && answer.toBool();
}

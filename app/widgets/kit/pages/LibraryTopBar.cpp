/*
 * Builds a fixed-height top row of an optional back button, a stretching title and a nested layout
 * of actions at the end. The back button emits backRequested and then closes the page it sits on
 * through the nearest PageStack.
 */
#include "widgets/kit/pages/LibraryTopBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"

LibraryTopBar::LibraryTopBar(bool backButton, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(60);
    auto* layout = new QHBoxLayout(this);
    // With a back button, the button's own 44 px width gives the inset, so the layout's left
    // margin is smaller.
    layout->setContentsMargins(backButton ? 8 : KitStyle::pageInsetH + 4, 4, 12, 4);
    layout->setSpacing(6);
    if (backButton) {
        m_back = new IconButton(Icons::arrowBack, this);
        m_back->setObjectName(QStringLiteral("back"));
        m_back->setFixedSize(44, 44);
        layout->addWidget(m_back);
        connect(m_back, &IconButton::clicked, this, [this] {
            Q_EMIT backRequested();
            // Closes the pushed page this bar sits on.
            for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
                PageStack* stack = PageStack::of(w);
                if (stack && stack->close(w))
                    return;
            }
        });
    }
    m_title = Kit::label(QString(), KitStyle::pageTitlePx, Qt::white, 700, this);
    // The stretch of 1 pushes the actions to the end of the bar.
    layout->addWidget(m_title, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(2);
    layout->addLayout(m_actions);
}

LibraryTopBar* LibraryTopBar::addTitled(QVBoxLayout* column, const QString& title)
{
    auto* bar = new LibraryTopBar(true, column->parentWidget());
    bar->setTitle(title);
    column->addWidget(bar);
    return bar;
}

void LibraryTopBar::setTitle(const QString& title)
{
    PlainText::set(m_title, title);
}

QString LibraryTopBar::title() const
{
    return m_title->text();
}

void LibraryTopBar::addAction(QWidget* action)
{
    // Parented here so the bar owns the action even before the layout places it.
    action->setParent(this);
    m_actions->addWidget(action);
}

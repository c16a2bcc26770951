/*
 * Shows a message bar and removes it after the caller's delay, through a guarded pointer, so a bar
 * that is already gone is left alone.
 */
#include "widgets/library/LibraryParts.h"

#include <QPointer>
#include <QTimer>

#include "widgets/kit/overlays/MessageBar.h"

namespace LibraryParts {

void showMessageFor(QWidget* context, const QString& text, int ms)
{
    QPointer<MessageBar> bar = MessageBar::show(context, text);
    if (!bar)
        return;
    // The bar is the timer's context, so the timer is dropped along with the bar.
    QTimer::singleShot(ms, bar, [bar] {
        if (!bar)
            return;
        bar->setObjectName(QString());
        bar->hide();
        bar->deleteLater();
    });
}

} // namespace LibraryParts

#include "app/start/FailedWriteNotice.h"

#include <QTimer>
#include <QWidget>

#include "services/locale/L.h"
#include "services/store/PreferencesStore.h"
#include "widgets/kit/overlays/MessageBar.h"

bool FailedWriteNotice::handle(const std::exception_ptr& error, QPointer<QWidget> context)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const PreferencesError&) {
        // From the event loop: the failed action may still be unwinding inside a widget.
        if (context) {
            QTimer::singleShot(0, context, [context] {
                if (context)
                    MessageBar::show(context, L::of(context, Texts::change_not_saved));
            });
        }
        return true;
    } catch (...) {
        // Not a failed write: the caller shows its own error.
        return false;
    }
}

#include "widgets/kit/pages/ProfileBound.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "services/store/PrefKeys.h"
#include "services/store/PreferencesStore.h"
#include "widgets/kit/pages/PageStack.h"

namespace ProfileBound {

void closeOnProfileChange(QWidget* page, PreferencesStore& store)
{
    store.watch<QString>(PrefKeys::activeProfile, page, [page](const QString&) {
        // From the event loop: the switch may be running inside this page's own code.
        QTimer::singleShot(0, page, [page] {
            if (PageStack* stack = PageStack::of(page))
                stack->close(page);
        });
    });
}

} // namespace ProfileBound

#pragma once

#include <QPointer>

#include "screens/common/PageRoutes.h"

class AppParts;
class PageStack;

// Builds the page of a route from the program's parts and pushes it on the root page
// stack under the route's name.
class Navigator : public PageRoutes {
    Q_OBJECT
public:
    Navigator(PageStack* stack, AppParts& parts, QObject* parent = nullptr);

    Completion open(const Route& route) override;

private:
    // Null when the route has nothing to show (the player page without a current song).
    QWidget* build(const Route& route);

    QPointer<PageStack> m_stack;
    AppParts& m_parts;
};

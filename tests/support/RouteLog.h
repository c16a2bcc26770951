#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "screens/common/PageRoutes.h"
#include "widgets/kit/pages/PageStack.h"

namespace tavix::test {

// The navigator of a screen drawn alone: keeps the routes asked for and, when it has a stack,
// pushes a page for each under the route's name (an empty one unless `make` gives one).
class RouteLog : public PageRoutes {
public:
    using Make = std::function<QWidget*(const Route& route)>;

    using PageRoutes::PageRoutes;

    Completion open(const Route& route) override
    {
        opened.append(route);
        if (!stack) {
            Completion nothing;
            nothing.resolve();
            return nothing;
        }
        QWidget* page = make ? make(route) : nullptr;
        return stack->push(route.name(), page ? page : new QWidget);
    }

    QPointer<PageStack> stack;
    Make make;
    QList<Route> opened;
};

} // namespace tavix::test

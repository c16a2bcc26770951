#pragma once

#include <QObject>

#include "screens/common/Route.h"
#include "services/common/Completion.h"

// Where a screen asks for a pushed page. The application's navigator builds the page of the
// route and pushes it over the tabs; tests and the screenshot fixture give their own.
class PageRoutes : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Resolves once, when the page leaves: with what it was popped with, invalid when it was
    // dropped or no page could be shown.
    virtual Completion open(const Route& route) = 0;
};

#include "widgets/kit/style/SeeThrough.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr char property[] = "tavixSeeThrough";
}

namespace SeeThrough {

void mark(QWidget* widget)
{
    widget->setProperty(property, true);
}

bool is(const QWidget* widget)
{
    return widget->property(property).toBool();
}

} // namespace SeeThrough

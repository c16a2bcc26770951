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
    // Asked for every part of a moving frame: the mark is read from the widget's own dynamic
    // names, past the lookup through all of its class's static properties.
    return widget->dynamicPropertyNames().contains(property);
}

} // namespace SeeThrough

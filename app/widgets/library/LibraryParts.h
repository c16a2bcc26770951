#pragma once

#include <QString>

class QWidget;

// Small pieces of the library's rows and pages that no other screen uses.
namespace LibraryParts {

// A short message that goes after `ms` rather than the message bar's usual time.
void showMessageFor(QWidget* context, const QString& text, int ms);

} // namespace LibraryParts

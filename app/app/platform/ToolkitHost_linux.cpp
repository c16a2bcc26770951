#include "app/platform/ToolkitHost.h"

#include <QApplication>

// The Linux host makes the QApplication before it calls the entry and adopts the root view.
bool ToolkitHost::start(int, const char* const*)
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void ToolkitHost::placeRootView(QWidget*, void*)
{}

// The Linux host shows its window when it adopts the root view.
void ToolkitHost::rootViewFilled(QWidget*)
{}

void ToolkitHost::finish()
{}

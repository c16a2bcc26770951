#pragma once

#include <QList>
#include <QWidget>

class AppLifecycle;
class OptionalText;
class PageRoutes;
class TextController;

// What the navigation shell asks of the root view it is the first page of: the current tab and
// the tabs' order, which the root keeps, and the root's own parts the tab pages work with.
class ShellHost : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual int currentTab() const = 0;
    virtual void setCurrentTab(int index) = 0;
    virtual QList<int> navOrder() const = 0;
    virtual void reorderNav(int from, int to) = 0;
    virtual void openPlayer(bool lyrics = false) = 0;
    // The application's foreground state, for the pages kept alive behind other tabs.
    virtual AppLifecycle* lifecycle() const = 0;
    virtual TextController* searchController() const = 0;
    // A settings section others ask the settings page to open.
    virtual OptionalText* settingsSection() const = 0;
    // Where the tab pages ask for the pages pushed over them.
    virtual PageRoutes& routes() const = 0;

Q_SIGNALS:
    void currentTabChanged(int index);
    void navOrderChanged();
};

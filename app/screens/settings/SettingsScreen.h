#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

#include "screens/settings/SettingsDeps.h"
#include "screens/settings/SettingsHost.h"
#include "screens/settings/SettingsSection.h"
#include "widgets/library/LibraryRefreshState.h"

class IconButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class SettingsMenu;
class SettingsPane;

// The Settings tab: a menu of nine sections with an account header, and the cards of one
// section; side by side from 760 wide, else the menu or one section with a back button. The
// page stores nothing itself: every card calls the setter of the service that owns the value.
class SettingsScreen : public SettingsHost, public LibraryRefreshState {
    Q_OBJECT
public:
    SettingsScreen(SettingsDeps deps, bool tabVisible, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    // A back request (Escape, the mouse's back button): returns to the menu and answers true
    // when the narrow page shows a section; false when the page may be left.
    bool handleBack();

    bool isWide() const;
    std::optional<SettingsSection> selected() const { return m_selected; }
    // What the cards show: the selected section, or account on a wide page with none.
    std::optional<SettingsSection> effectiveSection() const;
    void select(std::optional<SettingsSection> section) override;
    QString titleText() const;
    bool backShown() const;

    SettingsDeps& deps() { return m_deps; }
    QLineEdit* addressField() const override { return m_address; }
    // The pane of a section, made when first needed.
    SettingsPane* pane(SettingsSection section);
    SettingsMenu* menu() const { return m_menu; }

    void load() override;
    void loadSavedServers() override;
    void snack(const QString& text) override;
    void rebuild() override;
    void openUrl(const QString& address) override;
    QCoro::Task<> openAccount(bool add) override;

Q_SIGNALS:
    void rebuilt();

protected:
    bool initialVisibility() const override { return m_initialVisible; }
    QCoro::Task<> onRefreshLibrary() override;
    bool pollsLibrary() const override { return false; }

    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildUi();
    void applyLayout(bool animate);
    void fadeIn(QWidget* widget);
    void openRequested();
    void retranslate();
    void followServerStore();

    SettingsDeps m_deps;
    bool m_initialVisible;

    std::optional<SettingsSection> m_selected;
    QString m_shownKey;

    QLineEdit* m_address = nullptr;
    IconButton* m_back = nullptr;
    QLabel* m_title = nullptr;
    SettingsMenu* m_menu = nullptr;
    QStackedWidget* m_stack = nullptr;
    QHash<int, SettingsPane*> m_panes;
    bool m_serverReloadQueued = false;
};

#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

#include "services/store/SettingsService.h"
#include "widgets/kit/controls/CardPanel.h"

class DownloadService;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;

// The first-run dialog's content: four steps (welcome, music folder, music server, a closing
// tip) with a step counter, dots and back / next buttons. Skip and the last step's button save
// the typed server, start a scan of the music folder in the background and close the dialog.
class OnboardingDialog : public CardPanel {
    Q_OBJECT
public:
    enum class ServerState { idle, testing, ok, fail };
    static constexpr int stepCount = 4;

    OnboardingDialog(SettingsService settings, DownloadService* downloads, QWidget* parent = nullptr);

    int step() const { return m_step; }
    const std::optional<QString>& folderPath() const { return m_folderPath; }
    bool customFolder() const { return m_customFolder; }
    const std::optional<QString>& folderError() const { return m_folderError; }
    ServerState serverState() const { return m_serverState; }
    QLineEdit* serverField() const { return m_server; }

    QSize sizeHint() const override;

private:
    void buildFrame();
    void showStep(bool animate);
    QWidget* page();
    QWidget* stepBody();
    QWidget* feature(const QString& icon, const QString& text, QWidget* parent);
    QWidget* folderBox(QWidget* parent);
    QWidget* serverBox(QWidget* parent);
    void refreshServerStatus();
    void loadFolder();
    void prefill();
    QCoro::Task<> pickFolder();
    void useDefaultFolder();
    QCoro::Task<> testServer();
    void saveServer();
    void next();
    void back();
    void finish();

    SettingsService m_settings;
    QPointer<DownloadService> m_downloads;
    int m_step = 0;
    std::optional<QString> m_folderPath;
    bool m_customFolder = false;
    std::optional<QString> m_folderError;
    ServerState m_serverState = ServerState::idle;
    bool m_finished = false;

    QLineEdit* m_server = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_skip = nullptr;
    QWidget* m_pageHolder = nullptr;
    QVBoxLayout* m_pageLayout = nullptr;
    QWidget* m_page = nullptr;
    QWidget* m_dots = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_main = nullptr;
    QPushButton* m_testButton = nullptr;
    QWidget* m_status = nullptr;
    QPointer<QVariantAnimation> m_entrance;
};

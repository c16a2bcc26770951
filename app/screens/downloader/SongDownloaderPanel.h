#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "services/store/SettingsService.h"
#include "services/locale/Texts.h"

class AccountService;
class BusySpinner;
class DownloadFlow;
class DownloaderProgress;
class DownloadProgressBar;
class ElidedText;
class DownloadService;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SongSearchCard;

// The whole content of the Downloader tab: the link row, the search card, the progress of a
// run, its summary, the staff-only error log, how-to steps, the legal notice and the daily
// quota with the premium offer. The flow behind it is DownloadFlow; this is its view, updated
// after every change of the flow's state and when the width crosses the two-column limit.
class SongDownloaderPanel : public QWidget {
    Q_OBJECT
public:
    SongDownloaderPanel(DownloadService* downloads, AccountService* accounts, SettingsService settings,
        DownloaderProgress* progress, QString toolsFolder, QColor accent, QWidget* parent = nullptr);
    ~SongDownloaderPanel() override;

    // Recolours every card and control.
    void setAccent(const QColor& accent);
    QColor accent() const { return m_accent; }

    DownloadFlow* flow() const { return m_flow; }
    SongSearchCard* searchCard() const { return m_search; }
    QLineEdit* linkField() const { return m_link; }
    // The quota area stands in two columns.
    bool wide() const { return m_wide; }
    // The progress card's top line and time estimate, as shown.
    QString progressLine() const;
    std::optional<QString> timeLeft() const;

    // The time estimate in seconds: known from 3 % to below 100 % and 2 s into the run.
    static std::optional<double> remaining(
        const std::optional<QDateTime>& startedAt, std::optional<double> overall, const QDateTime& now);
    // "m:ss" below an hour, else "h:mm:ss", whole parts rounded down.
    static QString fmtDuration(double seconds);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void refresh();
    void paste();
    QString t(TextKey key, const QList<std::pair<QString, QString>>& params = {}) const;
    QWidget* header();
    QWidget* linkRow();
    QWidget* progressCard();
    QWidget* summaryCard();
    QWidget* errorLogCard();
    QWidget* instructions();
    QWidget* disclaimerCard();
    QWidget* quotaArea();
    QWidget* todayCard();
    QWidget* premiumCard();
    QWidget* videoSection();
    // Replaces a slot's content when its signature changed.
    void fill(QWidget* slot, QString& signature, const QString& now, QWidget* (SongDownloaderPanel::*make)());
    QString quotaSignature() const;
    void updateProgress();

    PreferencesStore& m_store;
    QPointer<AccountService> m_accounts;
    QColor m_accent;
    DownloadFlow* m_flow;
    bool m_wide = false;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    SongSearchCard* m_search = nullptr;
    QLineEdit* m_link = nullptr;
    QAction* m_paste = nullptr;
    QPushButton* m_download = nullptr;
    BusySpinner* m_downloadSpinner = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_progressLine = nullptr;
    QLabel* m_timeLeft = nullptr;
    DownloadProgressBar* m_bar = nullptr;
    ElidedText* m_status = nullptr;
    QWidget* m_summarySlot = nullptr;
    QWidget* m_logSlot = nullptr;
    QWidget* m_quotaSlot = nullptr;
    QString m_summarySignature;
    QString m_logSignature;
    QString m_quotaSignature;
};

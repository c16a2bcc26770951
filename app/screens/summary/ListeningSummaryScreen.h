#pragma once

#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

#include "screens/home/HomeClock.h"
#include "screens/summary/ListeningSummary.h"
#include "services/store/SettingsService.h"

class LibraryTopBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The yearly review of the listening statistics, pushed from the Home page. The statistics
// are read once when the page opens.
class ListeningSummaryScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 760;
    static constexpr int barFull = 110;

    explicit ListeningSummaryScreen(SettingsService settings, HomeClock clock = {}, QWidget* parent = nullptr);

    bool loaded() const { return m_stats.has_value(); }
    int selectedYear() const { return m_year; }
    QList<int> years() const;
    void selectYear(int year);
    // The summary of the selected year as drawn.
    ListeningSummary summary() const;
    // The year menu's button; null when only one year is on offer.
    QPushButton* yearButton() const { return m_yearButton; }

private:
    void rebuild();
    QWidget* heroCard(const ListeningSummary& s);
    QWidget* figures(const ListeningSummary& s);
    QWidget* topSongsCard(const ListeningSummary& s);
    QWidget* topArtistsCard(const ListeningSummary& s);
    QWidget* monthsCard(const ListeningSummary& s);
    void openYearMenu();

    SettingsService m_settings;
    HomeClock m_clock;
    std::optional<QJsonObject> m_stats;
    int m_year;
    LibraryTopBar* m_bar = nullptr;
    QPushButton* m_yearButton = nullptr;
    QStackedWidget* m_states = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
};

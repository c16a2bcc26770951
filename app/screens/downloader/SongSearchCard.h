#pragma once

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "screens/downloader/DownloaderCard.h"
#include "services/search/SearchResult.h"
#include "services/search/SearchSource.h"

class BusySpinner;
class IconButton;
class MusicSearch;
class PreferencesStore;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The downloader's search card: words instead of a link, on YouTube or Spotify (with the
// user's own API keys, entered in its keys dialog, or the keyless web search); every result
// row hands its link to `onPick`. A newer search supersedes an older one: the older answer is
// dropped.
class SongSearchCard : public DownloaderCard {
    Q_OBJECT
public:
    SongSearchCard(PreferencesStore& store, QColor accent, std::function<void(const QString& link)> onPick,
        QWidget* parent = nullptr);
    ~SongSearchCard() override;

    // Recolours the card in place: the query, the results and a search in flight stay.
    void setAccent(const QColor& accent);

    // A download runs: the rows' download buttons are disabled.
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

    // Runs the search for the field's text (Enter and the search button do).
    void run();
    void setSource(SearchSource source);
    // The keys dialog.
    QCoro::Task<> editKeys();

    SearchSource source() const { return m_source; }
    bool loading() const { return m_loading; }
    bool searched() const { return m_searched; }
    std::optional<QString> errorKey() const { return m_errorKey; }
    const QList<SearchResult>& results() const { return m_results; }
    QLineEdit* queryField() const { return m_query; }
    MusicSearch* musicSearch() const { return m_search; }

    // Shows these results or this error as if a search had ended (the screen catalog's fixtures).
    void showPreview(const QList<SearchResult>& results, const std::optional<QString>& errorKey);

    // "artist  ·  3:05" with whichever parts are present.
    static QString subtitleOf(const SearchResult& result);

private:
    QCoro::Task<> runSearch(QString query, int request);
    void render();
    void retranslate();
    void recolour();
    QWidget* row(const SearchResult& result);
    void styleChip(QPushButton* chip, bool selected);

    QColor m_accent;
    std::function<void(const QString&)> m_onPick;
    MusicSearch* m_search;
    SearchSource m_source = SearchSource::youtube;
    bool m_loading = false;
    bool m_searched = false;
    bool m_busy = false;
    std::optional<QString> m_errorKey;
    QList<SearchResult> m_results;
    int m_requestId = 0;

    QLabel* m_icon;
    QLabel* m_title;
    IconButton* m_keys;
    QPushButton* m_youtube;
    QPushButton* m_spotify;
    QLineEdit* m_query;
    IconButton* m_go;
    BusySpinner* m_spinner;
    QLabel* m_message;
    QPushButton* m_setup;
    QScrollArea* m_list;
    QVBoxLayout* m_rows;
    QList<QPointer<IconButton>> m_rowButtons;
};

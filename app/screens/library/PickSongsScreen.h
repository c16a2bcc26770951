#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>

#include "models/library/LocalSong.h"
#include "services/store/SettingsService.h"

class LibraryTopBar;
class RecyclingList;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// A pushed page on which the user ticks songs of the local library to add to a list. It stores
// nothing: it closes with the ticked ids (in the order first ticked) from its add button, and
// without a result when left any other way.
class PickSongsScreen : public QWidget {
    Q_OBJECT
public:
    PickSongsScreen(SettingsService settings, QSet<QString> existingIds, QWidget* parent = nullptr);

    bool loading() const { return m_loading; }
    const QStringList& picked() const { return m_picked; }
    QString query() const { return m_query; }
    // Songs whose lower-cased title or artist holds the trimmed, lower-cased search text.
    QList<LocalSong> visibleSongs() const;
    bool isIn(const QString& id) const { return m_existing.contains(id); }

    static QList<LocalSong> matching(const QList<LocalSong>& songs, const QString& query);

private:
    friend struct PickSongsScreenAccess;

    void load();
    void setQuery(const QString& query);
    void toggle(const QString& id);
    void toggleAll();
    void finish();
    void bindRow(QWidget* row, int index);
    void refreshView();
    void retranslate();
    void showAddButton(bool shown);

    SettingsService m_settings;
    QSet<QString> m_existing;
    QList<LocalSong> m_songs;
    QList<LocalSong> m_visible;
    QStringList m_picked;
    QString m_query;
    bool m_loading = true;

    LibraryTopBar* m_topBar = nullptr;
    QPushButton* m_selectAll = nullptr;
    QStackedWidget* m_body = nullptr;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_content = nullptr;
    RecyclingList* m_list = nullptr;
    QLabel* m_noResults = nullptr;
    QWidget* m_addBox = nullptr;
    QPushButton* m_add = nullptr;
    QVariantAnimation m_addSlide;
};

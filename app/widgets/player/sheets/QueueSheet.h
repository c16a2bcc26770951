#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "models/library/Song.h"

class IconButton;
class PlayerService;
class QLabel;
class RecyclingList;

// Opens the queue panel over the window of `context` and returns at once.
void showQueueSheet(QWidget* context, PlayerService* player);

// The queue panel's content: the header with the count and the mode buttons, and one row per
// entry (a song queued twice has two rows). It follows the player's change notifications; rows
// never reorder themselves: a drop asks the player, and the new order shows when it notifies.
class QueueSheet : public QWidget {
    Q_OBJECT
public:
    QueueSheet(PlayerService* player, QWidget* context);

    // The drop of the row at `from` into `slot` (0..count, counted before the removal) as the
    // row's final index.
    static int finalIndex(int from, int slot) { return from < slot ? slot - 1 : slot; }

    RecyclingList* list() const { return m_list; }
    QLabel* countLabel() const { return m_count; }
    QLabel* emptyLabel() const { return m_empty; }
    IconButton* shuffleButton() const { return m_shuffle; }
    IconButton* repeatButton() const { return m_repeat; }
    IconButton* smartButton() const { return m_smart; }
    IconButton* clearButton() const { return m_clear; }
    // Counts queue changes seen; a row that asked for its removal waits for the next one.
    int generation() const { return m_generation; }

    // What a row does (rows call these; tests too).
    void tapRow(int index);
    void removeRow(int index);
    void dropRow(int from, int slot);

private:
    void refresh();
    void retranslate();

    QPointer<PlayerService> m_player;
    QList<Song> m_queue;
    int m_current = -1;
    int m_generation = 0;
    QLabel* m_title;
    QLabel* m_count;
    IconButton* m_shuffle;
    IconButton* m_repeat;
    IconButton* m_smart;
    IconButton* m_clear;
    QLabel* m_empty;
    RecyclingList* m_list;
};

#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

#include "models/library/LocalSong.h"

class QLabel;
class QLineEdit;
class Artwork;

// Lets the user override a local song's title, artist, album and cover, or return it to its
// own tags. True when an override was stored or cleared; false when cancelled or dismissed.
// Store failures reach the caller; a cover that cannot be copied is only left out.
QCoro::Task<bool> showEditSongDialog(QWidget* context, LocalSong song);

// The editor's content while it is open (public for tests and the screen catalog).
class SongInfoEditor : public QWidget {
    Q_OBJECT
public:
    SongInfoEditor(const LocalSong& song, QWidget* context);

    QLineEdit* titleField() const { return m_title; }
    QLineEdit* artistField() const { return m_artist; }
    QLineEdit* albumField() const { return m_album; }
    const std::optional<QString>& pickedImage() const { return m_picked; }
    bool resetRequested() const { return m_reset; }

    // What the buttons do.
    void pickImage();
    void reset();
    void save();
    void cancel();

private:
    void showPreview();

    LocalSong m_song;
    QLineEdit* m_title;
    QLineEdit* m_artist;
    QLineEdit* m_album;
    QLabel* m_preview;
    std::optional<QString> m_picked;
    bool m_reset = false;
};

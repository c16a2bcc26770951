/*
 * Builds the edit-song dialog and turns its answer into stored overrides. SongInfoEditor holds
 * three text fields prefilled from the song, a hidden cover preview, and buttons whose handlers
 * keep two pieces of state: the picked image path and a reset flag. Save packs the trimmed texts,
 * the optional picked path and the reset flag into a QVariantMap and closes the overlay with it,
 * while cancel closes with false. showEditSongDialog awaits that answer and then either clears the
 * song's override or writes a new one. For a new cover it first copies the picked image into the
 * covers directory and tells the cover cache.
 */
#include "widgets/library/SongInfoEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVariantMap>
#include <QVBoxLayout>

#include "models/library/IdClock.h"
#include "services/common/IgnoredError.h"
#include "services/library/DownloadService.h"
#include "services/locale/L.h"
#include "services/media/PictureCaches.h"
#include "services/media/PictureScope.h"
#include "services/store/SettingsScope.h"
#include "services/store/SettingsService.h"
#include "widgets/common/FileDialogs.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"
#include "widgets/library/LibraryStyle.h"

namespace {

// Keys of the answer map: save writes them and showEditSongDialog reads them, so both sides must
// use these same constants.
const QString titleKey = QStringLiteral("title");
const QString artistKey = QStringLiteral("artist");
const QString albumKey = QStringLiteral("album");
const QString pickedKey = QStringLiteral("picked");
const QString resetKey = QStringLiteral("reset");

// Stacks a small grey caption above the field in a box with no margins, so each field carries its
// own label.
QWidget* labelled(const QString& caption, QLineEdit* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(Kit::label(caption, 12, QColor::fromRgba(KitStyle::secondaryColor), 400, box));
    layout->addWidget(field);
    return box;
}

// Fills a side-by-side square with the image, clipped to the cover radius; a path that does not
// load as an image gives a fully transparent square instead of failing.
QPixmap roundedPreview(const QString& path, int side)
{
    const QImage image(path);
    QPixmap out(side, side);
    out.fill(Qt::transparent);
    if (image.isNull())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), LibraryStyle::coverRadius, LibraryStyle::coverRadius);
    p.setClipPath(clip);
    p.drawImage(
        QRect(0, 0, side, side), image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    return out;
}

} // namespace

SongInfoEditor::SongInfoEditor(const LocalSong& song, QWidget* context) : m_song(song)
{
    setObjectName(QStringLiteral("songInfoEditor"));
    auto* dialog = new DialogContent(L::of(context, Texts::edit_song_info), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(dialog);

    m_title = Kit::field(song.title, QString(), dialog);
    m_artist = Kit::field(song.artist, QString(), dialog);
    m_album = Kit::field(song.album, QString(), dialog);
    dialog->body()->addWidget(labelled(L::of(context, Texts::song_title), m_title, dialog));
    dialog->body()->addWidget(labelled(L::of(context, Texts::artist), m_artist, dialog));
    dialog->body()->addWidget(labelled(L::of(context, Texts::album), m_album, dialog));

    auto* coverRow = new QHBoxLayout;
    coverRow->setSpacing(8);
    m_preview = new QLabel(dialog);
    m_preview->setFixedSize(LibraryStyle::previewSide, LibraryStyle::previewSide);
    // Stays hidden until an image is picked; showPreview shows or hides it from m_picked.
    m_preview->hide();
    coverRow->addWidget(m_preview);
    const QColor accent = Kit::accent(context);
    QPushButton* pick = Kit::textButton(L::of(context, Texts::song_cover_pick), accent, dialog);
    pick->setObjectName(QStringLiteral("pickCover"));
    QPushButton* resetButton =
        Kit::textButton(L::of(context, Texts::song_info_reset), QColor::fromRgba(KitStyle::secondaryColor), dialog);
    resetButton->setObjectName(QStringLiteral("resetSong"));
    coverRow->addWidget(pick);
    coverRow->addWidget(resetButton);
    coverRow->addStretch(1);
    dialog->body()->addLayout(coverRow);

    QPushButton* cancelButton = dialog->addButton(L::of(context, Texts::cancel));
    QPushButton* saveButton = dialog->addButton(L::of(context, Texts::save), true);
    saveButton->setObjectName(QStringLiteral("saveSong"));
    connect(pick, &QPushButton::clicked, this, &SongInfoEditor::pickImage);
    connect(resetButton, &QPushButton::clicked, this, &SongInfoEditor::reset);
    connect(cancelButton, &QPushButton::clicked, this, &SongInfoEditor::cancel);
    connect(saveButton, &QPushButton::clicked, this, &SongInfoEditor::save);
}

void SongInfoEditor::pickImage()
{
    auto picking = FileDialogs::pickImage(this);
    // The picker answers later. A dismissed picker yields no path and changes nothing. A new pick
    // clears a pending reset, so picking after reset stores the new cover instead of clearing
    // everything.
    QCoro::connect(std::move(picking), this, [this](std::optional<QString> path) {
        if (!path)
            return;
        m_picked = *path;
        m_reset = false;
        showPreview();
    });
}

void SongInfoEditor::reset()
{
    // Reset also drops any picked image. Save then sends reset as true, and the caller clears the
    // stored override instead of writing the fields.
    m_reset = true;
    m_title->setText(m_song.title);
    m_picked.reset();
    showPreview();
}

void SongInfoEditor::showPreview()
{
    if (!m_picked) {
        m_preview->hide();
        return;
    }
    m_preview->setPixmap(roundedPreview(*m_picked, LibraryStyle::previewSide));
    m_preview->show();
}

void SongInfoEditor::save()
{
    QVariantMap result;
    result.insert(titleKey, m_title->text().trimmed());
    result.insert(artistKey, m_artist->text().trimmed());
    result.insert(albumKey, m_album->text().trimmed());
    // The picked key exists only when an image was chosen, because the caller tests for it with
    // contains.
    if (m_picked)
        result.insert(pickedKey, *m_picked);
    result.insert(resetKey, m_reset);
    Overlays::close(this, result);
}

void SongInfoEditor::cancel()
{
    // Closes with a bool rather than a map, so the caller treats it as cancelled.
    Overlays::close(this, false);
}

QCoro::Task<bool> showEditSongDialog(QWidget* context, LocalSong song)
{
    const SettingsService settings = SettingsScope::of(context);
    // Guarded pointer: the cache is used after the await, and if it is gone by then the cover
    // calls are skipped.
    const QPointer<PictureCaches> pictures = &PictureScope::of(context);
    Completion closed = Overlays::dialog(context, new SongInfoEditor(song, context));
    const QVariant answer = co_await closed;
    // Cancel's false lands here, and so does any other close that brings no map, so only a save
    // answer stores anything.
    if (answer.typeId() != QMetaType::QVariantMap)
        co_return false;
    const QVariantMap fields = answer.toMap();
    // Reset takes precedence over the fields: the override and the cover override are both
    // removed, whatever the text fields hold.
    if (fields.value(resetKey).toBool()) {
        settings.records().clearSongOverride(song.id);
        if (pictures)
            pictures->covers().setOverride(song.path, std::nullopt);
        co_return true;
    }
    std::optional<QString> cover;
    if (fields.contains(pickedKey)) {
        try {
            // The copy's name joins the song's cover hash and the current clock, e.g. hash 123 at
            // 456 ms gives stem 123_456, so each pick gets a fresh file name.
            const QString stem = QString::number(DownloadService::coverHash(song.id)) + QLatin1Char('_')
                + QString::number(IdClock::nextMillis());
            cover = FileDialogs::copyImageInto(fields.value(pickedKey).toString(), DownloadService::coversDir(), stem);
        } catch (...) {
            // A failed copy leaves cover empty; the text override below is still written, just
            // without a cover.
            IgnoredError::note(std::current_exception(), "the new cover is left out; the texts are still saved");
        }
    }
    const QString title = fields.value(titleKey).toString();
    // An emptied title falls back to the song's own title, while artist and album are stored
    // exactly as typed, even when empty.
    settings.records().setSongOverride(song.id, title.isEmpty() ? song.title : title,
        fields.value(artistKey).toString(), fields.value(albumKey).toString(), cover);
    // The cache is told only after a copy succeeded.
    if (cover && pictures)
        pictures->covers().setOverride(song.path, cover);
    co_return true;
}

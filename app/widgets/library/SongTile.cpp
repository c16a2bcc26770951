/*
 * Binds a song that is not a local file to a SongRow and adds trailing heart, add, remove and
 * download buttons plus a busy spinner. Every state change goes through set, which replaces the
 * whole Fields value. It then reshows the cover, texts and buttons from that value, so a reused
 * tile can be bound again with nothing left over from its last song.
 */
#include "widgets/library/SongTile.h"

#include <QHBoxLayout>
#include <QPainter>

#include "services/locale/L.h"
#include "widgets/common/Artwork.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/library/LibraryStyle.h"

SongTile::SongTile(QWidget* parent) : SongTile(Fields{}, parent)
{}

SongTile::SongTile(Fields fields, QWidget* parent) : SongRow(parent)
{
    m_heart = makeButton(Icons::favorite, QString());
    m_heart->setObjectName(QStringLiteral("heart"));
    m_add = makeButton(Icons::playlistAdd, QStringLiteral("add_to_playlist"));
    m_add->setObjectName(QStringLiteral("addToPlaylist"));
    m_remove = makeButton(Icons::remove, QStringLiteral("remove_from_playlist"));
    m_remove->setObjectName(QStringLiteral("removeFromPlaylist"));
    m_download = makeButton(Icons::download, QString());
    m_download->setObjectName(QStringLiteral("download"));
    m_spinner = new BusySpinner(LibraryStyle::spinnerSide, this, LibraryStyle::trailingButton);
    trailing()->addWidget(m_spinner);
    // Each button runs the action held in m_fields when it is clicked, not when it was connected,
    // so set can swap actions without reconnecting; an empty action does nothing.
    const auto runs = [this](Action Fields::*member) {
        return [this, member] {
            if (const Action run = m_fields.*member)
                run();
        };
    };
    connect(m_heart, &IconButton::clicked, this, runs(&Fields::onFavorite));
    connect(m_add, &IconButton::clicked, this, runs(&Fields::onAddToPlaylist));
    connect(m_remove, &IconButton::clicked, this, runs(&Fields::onRemoveFromPlaylist));
    connect(m_download, &IconButton::clicked, this, runs(&Fields::onDownload));
    set(std::move(fields));
}

void SongTile::set(Fields fields)
{
    m_fields = std::move(fields);
    artwork()->setSource(std::nullopt, m_fields.song.coverUrl);
    setTexts(m_fields.song.title, m_fields.song.artist, m_fields.playing);
    setTapAction(m_fields.onTap);

    showHeart(m_heart, m_fields.favorite);
    // Without its action the heart stays visible but disabled, while add and remove are hidden.
    m_heart->setEnabled(bool(m_fields.onFavorite));
    m_add->setVisible(bool(m_fields.onAddToPlaylist));
    m_remove->setVisible(bool(m_fields.onRemoveFromPlaylist));

    const bool offered = bool(m_fields.onDownload);
    // The spinner and the download button never show together, and with no onDownload both are
    // hidden.
    m_spinner->setVisible(offered && m_fields.downloading);
    m_download->setVisible(offered && !m_fields.downloading);
    // A downloaded song shows a disabled accent check. The other branch restores icon, colour,
    // enabled state and tooltip, because a reused tile may still show the check.
    if (m_fields.downloaded) {
        m_download->setIconName(Icons::check);
        m_download->setIconColor(Kit::accent(this));
        m_download->setEnabled(false);
        PlainText::setToolTip(m_download, L::of(this, Texts::downloaded));
    } else {
        m_download->setIconName(Icons::download);
        m_download->setIconColor(QColor::fromRgba(KitStyle::secondaryColor));
        m_download->setEnabled(true);
        PlainText::setToolTip(m_download, L::of(this, Texts::download));
    }
}

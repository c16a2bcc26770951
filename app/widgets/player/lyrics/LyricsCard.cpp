/*
 * Builds the lyrics-card dialog. load fetches the lyrics and the cover, preselects lines and calls
 * build. build swaps the spinner for either a no-lyrics message or the card preview, the line
 * checklist and the buttons. LyricsCardArea paints the card straight from the dialog's state
 * through paintCard, which renderCard reuses to draw the same card into an image. toggle keeps
 * m_selected, the row checks, the preview and the save button in step, while save encodes a PNG,
 * asks for a path and writes the file through QSaveFile.
 */
#include "widgets/player/lyrics/LyricsCard.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QVBoxLayout>

#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/locale/L.h"
#include "services/media/PictureCaches.h"
#include "services/media/PictureScope.h"
#include "services/media/ImageBlur.h"
#include "services/media/LyricsService.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/FileDialogs.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/text/Label.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/kit/text/OwnDirection.h"
#include "services/common/WholeFile.h"

namespace {

constexpr double cardRadius = 18;
constexpr int cardInset = 22;
constexpr double coverSigma = 18;
constexpr double coverOpacity = 0.28;
const QString suggestedName = QStringLiteral("tavix_lyrics.png");

// Blends the RGB channels linearly and drops alpha: toward 0 gives a and 1 gives b. For example,
// red 1.0 blended toward black at 0.2 gives 0.8.
QColor mix(const QColor& a, const QColor& b, double toward)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * toward, a.greenF() + (b.greenF() - a.greenF()) * toward,
        a.blueF() + (b.blueF() - a.blueF()) * toward);
}

// A compact row with a check box in the accent colour and one lyric line as plain text.
class CheckRow : public QAbstractButton {
public:
    CheckRow(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(36);
    }
    QSize sizeHint() const override { return {300, 36}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The 22-pixel box sits 8 pixels from the leading edge, and the text starts 40 pixels in,
        // leaving room for the box plus a gap.
        const QRect box = rtl ? QRect(width() - 8 - 22, 7, 22, 22) : QRect(8, 7, 22, 22);
        Icons::paint(p, box, isChecked() ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
            isChecked() ? Kit::accent(this) : QColor::fromRgba(PlayerStyle::idleMark));
        p.setPen(Qt::white);
        p.setFont(Fonts::text(13));
        const QRect area = rtl ? QRect(8, 0, width() - 48, height()) : QRect(40, 0, width() - 48, height());
        // AlignAbsolute makes the left or right choice literal instead of mirrored by the layout
        // direction; the flag from Kit::ownDirection is added for the line's own text.
        p.drawText(area,
            int(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter)
                | Kit::ownDirection(text()),
            fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

} // namespace

// The card itself, 4 : 5, painted from the dialog's state.
class LyricsCardArea : public QWidget {
public:
    explicit LyricsCardArea(LyricsCardDialog* dialog) : QWidget(dialog), m_dialog(dialog)
    {
        setObjectName(QStringLiteral("lyricsCardArea"));
        // 4 : 5 at the dialog's full width.
        setFixedSize(LyricsCardDialog::maxWidth - 40, (LyricsCardDialog::maxWidth - 40) * 5 / 4);
    }

    // It is static so renderCard can paint the identical card into an image. It draws the
    // gradient, the dimmed blurred cover, the chosen lines and the bottom row, all clipped to the
    // rounded card.
    static void paintCard(QPainter& p, const QSize& size, const LyricsCardDialog& d)
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF all(QPointF(0, 0), QSizeF(size));
        QPainterPath clip;
        clip.addRoundedRect(all, cardRadius, cardRadius);
        p.setClipPath(clip);
        // The accent comes from the context widget while it exists, and from the dialog otherwise.
        const QColor accent = Kit::accent(d.m_context ? static_cast<const QObject*>(d.m_context.data()) : &d);
        QLinearGradient gradient(all.topLeft(), all.bottomRight());
        gradient.setColorAt(0, mix(accent, Qt::black, 0.2));
        gradient.setColorAt(1, mix(accent, QColor(0x12, 0x12, 0x12), 0.8));
        p.fillRect(all, gradient);
        if (!d.m_coverBlurred.isNull()) {
            // The blurred cover is only shrunk to fit, never enlarged, and keeps its aspect ratio.
            // For example, 760×760 in the 380×475 card becomes 380×380, centred.
            QSizeF shown = QSizeF(d.m_coverBlurred.size());
            if (shown.width() > all.width() || shown.height() > all.height())
                shown.scale(all.size(), Qt::KeepAspectRatio);
            p.setOpacity(coverOpacity);
            p.drawImage(
                QRectF(QPointF(all.center().x() - shown.width() / 2, all.center().y() - shown.height() / 2), shown),
                d.m_coverBlurred);
            p.setOpacity(1);
        }
        const QRectF inner = all.adjusted(cardInset, cardInset, -cardInset, -cardInset);
        const double rowH = 44;
        const QRectF row(inner.left(), inner.bottom() - rowH, inner.width(), rowH);
        const bool rtl = d.layoutDirection() == Qt::RightToLeft;
        const Qt::Alignment lead = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        // The chosen lines, centred in the space above the bottom row.
        QStringList chosen;
        // selected() is sorted, so lines appear in lyric order whatever order they were ticked in.
        for (int i : d.selected())
            chosen.append(d.m_texts.value(i));
        QFont lines = Fonts::text(22, 800);
        p.setFont(lines);
        p.setPen(Qt::white);
        // The text area stops 12 pixels above the 44-pixel bottom row.
        const QRectF free(inner.left(), inner.top(), inner.width(), row.top() - inner.top() - 12);
        const QString chosenText = chosen.join(QLatin1Char('\n'));
        p.drawText(free, int(lead | Qt::AlignVCenter | Qt::TextWordWrap) | Kit::ownDirection(chosenText), chosenText);
        // The bottom row: thumbnail, title over artist, the product name.
        double x = row.left();
        double end = row.right();
        // With a cover, a 44-pixel thumbnail takes the leading end, and the texts move 54 pixels
        // away from it: 44 plus a 10-pixel gap.
        if (!d.m_cover.isNull()) {
            QRectF thumb(rtl ? row.right() - 44 : row.left(), row.top(), 44, 44);
            QPainterPath rounded;
            rounded.addRoundedRect(thumb, 8, 8);
            p.save();
            p.setClipPath(rounded, Qt::IntersectClip);
            p.drawImage(thumb, d.m_cover);
            p.restore();
            if (rtl)
                end -= 54;
            else
                x += 54;
        }
        QFont product = Fonts::text(11, 700);
        // The product name gets its measured width plus 2 pixels at the trailing end, with 8
        // pixels between it and the title and artist.
        const double productW = QFontMetricsF(product).horizontalAdvance(LyricsService::productName) + 2;
        QRectF texts(x, row.top(), end - x - productW - 8, rowH);
        QRectF productRect(end - productW, row.top(), productW, rowH);
        // In right-to-left the product name moves to the left edge and the texts follow it. The
        // texts keep their width, so they still end where the thumbnail's gap begins.
        if (rtl) {
            productRect.moveLeft(row.left());
            texts.moveLeft(row.left() + productW + 8);
        }
        QFont title = Fonts::text(14, 700);
        QFont artist = Fonts::text(12);
        p.setFont(title);
        p.drawText(QRectF(texts.left(), texts.top() + 2, texts.width(), 20),
            int(lead | Qt::AlignVCenter) | Kit::ownDirection(d.m_song.title),
            QFontMetrics(title).elidedText(d.m_song.title, Qt::ElideRight, int(texts.width())));
        p.setFont(artist);
        p.setPen(QColor(255, 255, 255, 179));
        p.drawText(QRectF(texts.left(), texts.top() + 22, texts.width(), 18),
            int(lead | Qt::AlignVCenter) | Kit::ownDirection(d.m_song.artist),
            QFontMetrics(artist).elidedText(d.m_song.artist, Qt::ElideRight, int(texts.width())));
        p.setFont(product);
        p.setPen(QColor(255, 255, 255, 138));
        p.drawText(productRect, Qt::AlignCenter, LyricsService::productName);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        paintCard(p, size(), *m_dialog);
    }

private:
    LyricsCardDialog* m_dialog;
};

QStringList LyricsCardDialog::lineTexts(const std::optional<Lyrics>& lyrics)
{
    QStringList texts;
    // Without lyrics the list is empty, which makes build show the no-lyrics message.
    if (!lyrics)
        return texts;
    for (const LyricLine& line : lyrics->lines()) {
        // Lines that are blank after trimming are left out, so indexes here can differ from the
        // lyrics' own line indexes.
        const QString text = line.text.trimmed();
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

QList<int> LyricsCardDialog::preselection(
    const QStringList& texts, const std::optional<Lyrics>& lyrics, std::chrono::milliseconds position)
{
    int start = 0;
    // Only synced lyrics have a position to start from; plain lyrics start at the top.
    if (lyrics && lyrics->synced()) {
        const int i = lyrics->indexAt(position);
        // Because blanks are dropped, the current line is found again by its text. indexOf takes
        // the first match, and a miss (-1) is raised to 0. An index of 0 or less keeps the start
        // at 0.
        if (i > 0)
            start = std::max(0, int(texts.indexOf(lyrics->lines()[i].text.trimmed())));
    }
    QList<int> out;
    // Takes up to three lines from start; for example, start 8 in 10 texts gives 8 and 9.
    for (int i = start; i < start + 3 && i < texts.size(); ++i)
        out.append(i);
    return out;
}

LyricsCardDialog::LyricsCardDialog(Song song, PlayerService* player, LyricsService* lyrics, QWidget* context)
    : m_song(std::move(song)), m_player(player), m_lyricsService(lyrics), m_context(context)
{
    setObjectName(QStringLiteral("lyricsCardDialog"));
    // The width is pinned at maxWidth, while the height may grow up to maxHeight.
    setMaximumSize(maxWidth, maxHeight);
    setMinimumWidth(maxWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 16);
    m_layout->setSpacing(0);
    // The spinner fills the dialog until build replaces the layout's contents.
    auto* spinner = new BusySpinner(28, this, 200);
    spinner->setObjectName(QStringLiteral("lyricsCardSpinner"));
    spinner->setFixedHeight(200);
    m_layout->addWidget(spinner);
    // The load is started here and not awaited; its result arrives through build and the loaded
    // signal.
    Guard::start(load());
}

QList<int> LyricsCardDialog::selected() const
{
    QList<int> out(m_selected.begin(), m_selected.end());
    std::sort(out.begin(), out.end());
    return out;
}

QCoro::Task<> LyricsCardDialog::load()
{
    QPointer<LyricsCardDialog> self(this);
    // The duration is passed to the lyrics lookup only when the player reports at least a
    // microsecond of it.
    std::optional<std::chrono::milliseconds> hint;
    if (m_player && m_player->duration() >= std::chrono::microseconds(1))
        hint = std::chrono::duration_cast<std::chrono::milliseconds>(m_player->duration());
    const Song song = m_song;
    std::optional<Lyrics> lyrics;
    if (m_lyricsService) {
        auto finding = m_lyricsService->forSong(song, hint);
        lyrics = co_await std::move(finding);
        // The dialog may be closed while the lookup runs; if so, no member may be touched.
        if (!self)
            co_return;
    }
    std::optional<QByteArray> cover;
    // Covers are read only for songs that aren't remote; remote songs get none.
    if (!song.isRemote()) {
        auto reading = PictureScope::of(this).covers().load(song.streamUrl);
        cover = co_await std::move(reading);
        if (!self)
            co_return;
    }
    m_coverBytes = cover;
    if (cover) {
        m_cover = QImage::fromData(*cover);
        if (!m_cover.isNull())
            m_coverBlurred = ImageBlur::gaussian(
                m_cover.width() > 760 ? m_cover.scaledToWidth(760, Qt::SmoothTransformation) : m_cover, coverSigma);
    }
    m_texts = lineTexts(lyrics);
    // The position is read after the awaits, so the preselection follows where playback is when
    // the lyrics arrive.
    const auto position = m_player ? std::chrono::duration_cast<std::chrono::milliseconds>(m_player->position())
                                   : std::chrono::milliseconds(0);
    const QList<int> start = preselection(m_texts, lyrics, position);
    m_selected = QSet<int>(start.begin(), start.end());
    m_loading = false;
    build();
    Q_EMIT loaded();
}

void LyricsCardDialog::build()
{
    // Empties the layout, deleting the spinner or any earlier widget along with its item.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // With no usable lines only a message and a Close button appear, so m_card and m_save stay
    // null and save and renderCard do nothing.
    if (m_texts.isEmpty()) {
        QLabel* none = Kit::label(L::of(this, Texts::lyrics_card_none), 15, Qt::white, 400, this);
        none->setObjectName(QStringLiteral("lyricsCardNone"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(120);
        m_layout->addWidget(none);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(20, 0, 20, 0);
        row->addStretch(1);
        m_close = new QPushButton(L::of(this, Texts::close), this);
        m_close->setFlat(true);
        m_close->setStyleSheet(QStringLiteral("QPushButton { color: white; }"));
        connect(m_close, &QPushButton::clicked, this, [this] { Overlays::close(this); });
        row->addWidget(m_close);
        m_layout->addLayout(row);
        return;
    }
    m_card = new LyricsCardArea(this);
    auto* cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(20, 16, 20, 8);
    cardRow->addWidget(m_card);
    m_layout->addLayout(cardRow);
    // The hint names maxLines through its n placeholder.
    QLabel* hint = Kit::label(L::of(this, Texts::lyrics_card_pick, {{QStringLiteral("n"), QString::number(maxLines)}}),
        13, QColor::fromRgba(PlayerStyle::secondaryText), 400, this);
    hint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    hint->setContentsMargins(20, 0, 20, 4);
    m_layout->addWidget(hint);

    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(12, 0, 12, 0);
    rows->setSpacing(0);
    m_rows.clear();
    // Adds one checkable row per text. Row i's click toggles index i, and its check mirrors
    // m_selected.
    for (int i = 0; i < m_texts.size(); ++i) {
        auto* row = new CheckRow(m_texts[i], list);
        row->setObjectName(QStringLiteral("cardLine_") + QString::number(i));
        row->setChecked(m_selected.contains(i));
        connect(row, &QAbstractButton::clicked, this, [this, i] { toggle(i); });
        rows->addWidget(row);
        m_rows.append(row);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setMinimumHeight(72);
    // The list shows between two and four 36-pixel rows and scrolls the rest.
    scroll->setMaximumHeight(36 * 4);
    m_layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 10, 20, 0);
    buttons->addStretch(1);
    m_close = new QPushButton(L::of(this, Texts::close), this);
    m_close->setObjectName(QStringLiteral("lyricsCardClose"));
    m_close->setFlat(true);
    m_close->setStyleSheet(QStringLiteral("QPushButton { color: white; }"));
    m_save = new QPushButton(Icons::icon(Icons::image, Qt::black, 18), L::of(this, Texts::save), this);
    m_save->setObjectName(QStringLiteral("lyricsCardSave"));
    const QColor accent = Kit::accent(m_context ? static_cast<const QObject*>(m_context.data()) : this);
    // The save button takes the accent as its background, with a greyed look while disabled.
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: black; font-weight: 600; }"
                       "QPushButton:disabled { background: rgba(255,255,255,0.12); color: rgba(255,255,255,0.4); }")
            .arg(accent.name()));
    connect(m_close, &QPushButton::clicked, this, [this] { Overlays::close(this); });
    connect(m_save, &QPushButton::clicked, this, [this] { Guard::start(save()); });
    buttons->addWidget(m_close);
    buttons->addWidget(m_save);
    m_layout->addLayout(buttons);
    // Sets the save button's first enabled state from the preselection.
    refreshButtons();
}

void LyricsCardDialog::toggle(int index)
{
    if (index < 0 || index >= m_texts.size())
        return;
    // Unticking always works, but a new tick is accepted only below maxLines, so a sixth is
    // ignored.
    if (m_selected.contains(index))
        m_selected.remove(index);
    else if (m_selected.size() < maxLines)
        m_selected.insert(index);
    // Every row is resynced because a click on a checkable row flips its own check even when the
    // tick was refused.
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setChecked(m_selected.contains(i));
    if (m_card)
        m_card->update();
    refreshButtons();
}

void LyricsCardDialog::refreshButtons()
{
    if (m_save)
        m_save->setEnabled(!m_selected.isEmpty() && !m_saving);
}

QImage LyricsCardDialog::renderCard() const
{
    if (!m_card)
        return {};
    // Pixel ratio 1 makes the PNG the card's logical size on any screen, and the transparent fill
    // leaves the corners outside the rounded clip clear.
    QImage image(m_card->size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    image.fill(Qt::transparent);
    QPainter p(&image);
    LyricsCardArea::paintCard(p, m_card->size(), *this);
    return image;
}

QCoro::Task<> LyricsCardDialog::save()
{
    // This blocks a second save while one runs, and any save in the no-lyrics layout, which has no
    // card.
    if (m_selected.isEmpty() || m_saving || !m_card)
        co_return;
    QPointer<LyricsCardDialog> self(this);
    // The context is captured now so the result message can still be shown if the dialog closes
    // during the file dialog.
    QPointer<QWidget> context = m_context;
    m_saving = true;
    refreshButtons();
    bool failed = false;
    bool done = false;
    QByteArray png;
    {
        // The PNG is encoded in memory before asking for a path, so an encoding failure is
        // reported without showing the file dialog.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!renderCard().save(&buffer, "PNG"))
            failed = true; // "png"
    }
    if (!failed) {
        try {
            auto asking = FileDialogs::pickSavePath(this, L::of(this, Texts::lyrics_card), suggestedName);
            const std::optional<QString> path = co_await std::move(asking);
            // A cancelled file dialog gives no path, which counts as neither done nor failed, so
            // no message appears and the dialog stays open.
            if (path) {
                QSaveFile file(*path);
                // A failed open, a short write or a failed commit all count as failed. QSaveFile
                // replaces an existing file only on commit.
                failed = !file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !WholeFile::commit(file);
                done = !failed;
            }
        } catch (...) {
            IgnoredError::note(std::current_exception(), "any failure is shown as the card not saved");
            failed = true;
        }
    }
    // Prefers the context widget and falls back to the dialog while it still exists.
    QWidget* messageContext = context ? context.data() : (self ? static_cast<QWidget*>(self.data()) : nullptr);
    if (messageContext && (done || failed))
        MessageBar::show(
            messageContext, L::of(messageContext, done ? Texts::lyrics_card_saved : Texts::lyrics_card_failed));
    // Members are touched only if the dialog still exists.
    if (!self)
        co_return;
    m_saving = false;
    refreshButtons();
    // Closes only after a successful save; after a failure the dialog stays open for another try.
    if (done)
        Overlays::close(this, true);
}

QCoro::Task<> showLyricsCardDialog(QWidget* context, PlayerService* player, LyricsService* lyrics)
{
    // Nothing opens without a current song.
    if (!player || !player->currentSong())
        co_return;
    // The dialog keeps its own copy of the current song, so a track change while it is open
    // doesn't change the card.
    Completion closed =
        Overlays::dialog(context, new LyricsCardDialog(*player->currentSong(), player, lyrics, context));
    // Completes only once the dialog has been closed.
    co_await closed;
}

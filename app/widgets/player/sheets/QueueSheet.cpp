/*
 * Shows the player's queue in a bottom sheet: a header with the entry count and the shuffle,
 * repeat, smart-queue and clear buttons, then a recycling list whose rows are made on demand and
 * bound to entries of a local copy of the queue. refresh runs on every player change notification
 * and after each retranslation. It copies the queue and the current index, bumps the generation
 * when the song ids differ in length or order, updates the header and then resizes or rebinds the
 * list. Rows send taps, removals and drops back to the sheet, which forwards each one to the
 * player through Guard::start, so the shown order changes only when the player next notifies.
 */
#include "widgets/player/sheets/QueueSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "services/playback/SongAudioHandler.h"
#include "widgets/common/Artwork.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/text/Label.h"
#include "widgets/library/RecyclingList.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/player/PlayerParts.h"
#include "widgets/player/PlayerStyle.h"
#include "widgets/player/controls/TransportButtons.h"

namespace {

// Fixed height the list gives every row.
constexpr int rowHeight = 60;
constexpr int coverSide = 44;
// Share of the window height the sheet takes: an 800 px window gives 800 × 0.7 = 560, minus 24, so
// 536 px.
constexpr double sheetShare = 0.7;
// Alpha of the accent fill behind the current entry's row.
constexpr double currentFill = 0.14;
const QColor dimWhite(255, 255, 255, 140);

// The drag handle: a press starts the list's reorder drag, moves and the release go to it.
class DragHandle : public QWidget {
public:
    // The list is held through a QPointer, so events that arrive after the list is gone do
    // nothing.
    DragHandle(RecyclingList* list, QWidget* parent) : QWidget(parent), m_list(list)
    {
        setFixedSize(36, 36);
        setCursor(Qt::SizeVerCursor);
    }
    // Set by QueueRow::bind; it stays -1 until the first bind, and a press on an unbound handle
    // starts no drag.
    int index = -1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        Icons::paint(p, QRectF(rect()).adjusted(6, 6, -6, -6), Icons::dragHandle, dimWhite);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && index >= 0 && m_list)
            m_list->beginDrag(index);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The pointer position is mapped from the handle into the list's viewport, so dragTo gets
        // a y in the list's frame rather than the handle's own.
        if (m_list && m_list->dragging())
            m_list->dragTo(m_list->viewport()->mapFrom(this, event->position().toPoint()).y());
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (m_list && m_list->dragging())
            m_list->endDrag();
    }

private:
    QPointer<RecyclingList> m_list;
};

// One entry: cover, title and artist, remove button and drag handle.
class QueueRow : public QWidget {
public:
    // The sheet is guarded, so a row that outlives the sheet accepts input but forwards none of
    // it.
    QueueRow(QueueSheet* sheet, RecyclingList* list) : m_sheet(sheet)
    {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(PlayerStyle::sheetPadding, 0, 8, 0);
        row->setSpacing(12);
        m_cover = new Artwork(std::nullopt, std::nullopt, coverSide, 8, this);
        row->addWidget(m_cover);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title = new ElidedText(14, 600, Qt::white, this);
        m_title->setFontHeight(true);
        // Title and artist ignore the mouse, so presses on them reach the row's own release
        // handler.
        m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_title->setObjectName(QStringLiteral("queueTitle"));
        m_artist = new ElidedText(12, 400, QColor::fromRgba(0xFF9E9E9E), this);
        m_artist->setFontHeight(true);
        m_artist->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_artist->setObjectName(QStringLiteral("queueArtist"));
        texts->addStretch(1);
        texts->addWidget(m_title);
        texts->addWidget(m_artist);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        m_remove = new IconButton(Icons::close, this);
        m_remove->setObjectName(QStringLiteral("removeFromQueue"));
        m_remove->setGlyphSize(20);
        m_remove->setIconColor(dimWhite);
        row->addWidget(m_remove);
        m_handle = new DragHandle(list, this);
        row->addWidget(m_handle);
        // The generation is recorded before the request goes out. Until refresh sees a different
        // queue, answering() is false, so further clicks cannot send a second removal for the same
        // index.
        QObject::connect(m_remove, &QAbstractButton::clicked, this, [this] {
            if (answering() && m_sheet) {
                m_sentAt = m_sheet->generation();
                m_sheet->removeRow(m_index);
            }
        });
    }

    // The list may reuse a row for another entry, so every piece of per-entry state is reset here:
    // the index for row and handle, the highlight, the texts and the object name (for example
    // queueRow_3).
    void bind(int index, const Song& song, bool current, const QString& removeTip)
    {
        m_index = index;
        m_handle->index = index;
        m_current = current;
        m_cover->setSource(song.streamUrl, song.coverUrl);
        m_title->setText(song.title);
        m_title->setColor(current ? Kit::accent(this) : QColor(Qt::white));
        m_artist->setText(song.artist);
        PlainText::setToolTip(m_remove, removeTip);
        setObjectName(QStringLiteral("queueRow_") + QString::number(index));
        update();
    }
    // A row that asked for its removal takes no input until the queue has changed.
    bool answering() const { return !m_sheet || m_sentAt != m_sheet->generation(); }
    QAbstractButton* removeButton() const { return m_remove; }

protected:
    // WA_Hover repaints the row on enter and leave. The current entry always gets the accent fill
    // at 14% alpha, which wins over hover; other rows are filled only under the mouse.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_current) {
            QColor fill = Kit::accent(this);
            fill.setAlphaF(currentFill);
            p.fillRect(rect(), fill);
        } else if (underMouse()) {
            p.fillRect(rect(), QColor::fromRgba(PlayerStyle::hoverFill));
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Only a release inside the row counts as a tap, so a press dragged off the row does
        // nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && answering() && m_sheet)
            m_sheet->tapRow(m_index);
    }

private:
    QPointer<QueueSheet> m_sheet;
    Artwork* m_cover;
    ElidedText* m_title;
    ElidedText* m_artist;
    IconButton* m_remove;
    DragHandle* m_handle;
    int m_index = -1;
    int m_sentAt = -1;
    bool m_current = false;
};

IconButton* headerButton(const QString& icon, QWidget* parent, const QString& name)
{
    auto* button = new IconButton(icon, parent);
    button->setObjectName(name);
    button->setGlyphSize(22);
    return button;
}

// Compares by id in order only, so [a, b] and [b, a] differ, while the same ids with changed song
// details count as the same queue and leave the generation unchanged.
bool sameQueue(const QList<Song>& a, const QList<Song>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

} // namespace

// The completion is dropped, so this returns as soon as the sheet opens.
void showQueueSheet(QWidget* context, PlayerService* player)
{
    Completion closed = Overlays::sheet(context, new QueueSheet(player, context));
    Q_UNUSED(closed);
}

QueueSheet::QueueSheet(PlayerService* player, QWidget* context) : m_player(player)
{
    setObjectName(QStringLiteral("queueSheet"));
    // Without a window, 800 px is assumed. The 200 px floor applies to small windows: 300 × 0.7 −
    // 24 = 186 is raised to 200.
    const int windowHeight = context && context->window() ? context->window()->height() : 800;
    setFixedHeight(std::max(200, int(windowHeight * sheetShare) - 24));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(PlayerStyle::sheetPadding, 0, 12, 0);
    header->setSpacing(4);
    m_title = Kit::label(QString(), PlayerStyle::sheetTitlePx, Qt::white, 600, this);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->addWidget(m_title, 1);
    m_count = Kit::label(QString(), 14, QColor::fromRgba(PlayerStyle::secondaryText), 500, this);
    m_count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_count->setObjectName(QStringLiteral("queueCount"));
    header->addWidget(m_count);
    header->addSpacing(8);
    m_shuffle = headerButton(Icons::shuffle, this, QStringLiteral("queueShuffle"));
    m_repeat = headerButton(Icons::repeat, this, QStringLiteral("queueRepeat"));
    m_smart = headerButton(Icons::autoAwesome, this, QStringLiteral("queueSmart"));
    m_clear = headerButton(Icons::deleteIcon, this, QStringLiteral("queueClear"));
    m_clear->setIconColor(dimWhite);
    for (IconButton* b : {m_shuffle, m_repeat, m_smart, m_clear})
        header->addWidget(b);
    layout->addLayout(header);

    m_empty = Kit::label(QString(), 15, QColor::fromRgba(0xFF9E9E9E), 400, this);
    m_empty->setObjectName(QStringLiteral("queueEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    // The empty label and the list both stretch; refresh shows exactly one of them.
    layout->addWidget(m_empty, 1);

    m_list = new RecyclingList(this);
    m_list->setObjectName(QStringLiteral("queueList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setStyleSheet(
        QStringLiteral("QAbstractScrollArea, QAbstractScrollArea > QWidget { background: transparent; }"));
    m_list->setRowHeight(rowHeight);
    // The factory ignores its argument. The binder skips indexes outside the local copy, so such a
    // row keeps whatever it showed last.
    m_list->setRows([this](int) -> QWidget* { return new QueueRow(this, m_list); },
        [this](QWidget* row, int index) {
            if (index < 0 || index >= m_queue.size())
                return;
            static_cast<QueueRow*>(row)->bind(
                index, m_queue[index], index == m_current, L::of(this, Texts::remove_from_queue));
        });
    // The list reports the slot counted before the removal; dropRow turns it into the final index.
    m_list->setMoveHandler([this](int from, int slot) { dropRow(from, slot); });
    layout->addWidget(m_list, 1);

    TransportButtons::bind(m_shuffle, player, TransportAction::shuffle);
    TransportButtons::bind(m_repeat, player, TransportAction::repeat);
    // The smart-queue state is read at click time and the opposite value is requested.
    connect(m_smart, &QAbstractButton::clicked, this, [this] {
        if (m_player)
            Guard::start(m_player->setSmartQueue(!m_player->smartQueue()));
    });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_player)
            Guard::start(m_player->clearQueue());
    });
    if (player)
        connect(player, &PlayerService::changed, this, &QueueSheet::refresh);
    // retranslate ends with refresh, so each language change also redraws the queue state.
    LocaleBinding::attach(this, [this] { retranslate(); });
}

void QueueSheet::retranslate()
{
    PlainText::set(m_title, L::of(this, Texts::queue));
    PlainText::set(m_empty, L::of(this, Texts::queue_empty));
    PlainText::setToolTip(m_smart, L::of(this, Texts::smart_queue));
    PlainText::setToolTip(m_clear, L::of(this, Texts::clear_queue));
    refresh();
}

void QueueSheet::refresh()
{
    if (!m_player)
        return;
    const QList<Song> queue = m_player->queue();
    // The generation moves only when the entries change, so notifications about shuffle or repeat
    // alone keep a removal-pending row waiting.
    if (!sameQueue(queue, m_queue))
        ++m_generation;
    m_queue = queue;
    m_current = m_player->queueIndex();
    const QColor accent = Kit::accent(this);
    PlainText::set(m_count, QString::number(m_queue.size()));
    TransportButtons::showShuffle(m_shuffle, m_player->shuffle(), accent, dimWhite);
    TransportButtons::showRepeat(m_repeat, m_player->repeat(), accent, dimWhite);
    m_smart->setIconColor(m_player->smartQueue() ? accent : dimWhite);
    // Clearing is offered only with at least two entries.
    m_clear->setVisible(m_queue.size() >= 2);
    m_empty->setVisible(m_queue.isEmpty());
    m_list->setVisible(!m_queue.isEmpty());
    // A changed count resizes the list. With an equal count the rows are rebound in place, so a
    // reorder or a moved highlight shows without rebuilding.
    if (m_list->count() != m_queue.size())
        m_list->setCount(int(m_queue.size()));
    else
        m_list->rebind();
}

void QueueSheet::tapRow(int index)
{
    // Without a handler the tap does nothing.
    if (m_player && m_player->handler())
        Guard::start(m_player->handler()->skipToQueueItem(index));
}

void QueueSheet::removeRow(int index)
{
    if (m_player)
        Guard::start(m_player->removeFromQueue(index));
}

void QueueSheet::dropRow(int from, int slot)
{
    // For example, dragging row 1 into slot 4 gives final index 3, because the slots after row 1
    // shift down once it is taken out. Dragging row 4 into slot 1 gives 1.
    if (m_player)
        Guard::start(m_player->moveInQueue(from, finalIndex(from, slot)));
}

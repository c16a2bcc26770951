/*
 * A page for ticking local songs to add to a list; songs whose ids are in existingIds show as
 * ticked and cannot be changed. The constructor builds a top bar with a select-all button, a
 * stacked body with a spinner page and a list page, a search field, a recycling list of PickRow
 * rows, a no-results label, and an add button whose box slides open. It then loads the songs.
 * Loading, typing, toggling, select-all and locale changes all end in refreshView. refreshView
 * recomputes m_visible, resizes the list, relabels the add button, and slides the add box in or
 * out. finish closes the page through PageStack and returns m_picked, which holds ids in the order
 * they were ticked.
 */
#include "screens/library/PickSongsScreen.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "services/locale/L.h"
#include "widgets/common/Artwork.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/motion/Motion.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/pages/PageStack.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/kit/pages/LibraryTopBar.h"
#include "widgets/library/RecyclingList.h"
#include "widgets/kit/text/OwnDirection.h"
#include "widgets/kit/pages/ProfileBound.h"

namespace {

// Height given to the recycling list for each row.
constexpr int pickRowHeight = 60;
// Height the add box's maximum height slides to when something is picked.
constexpr int addBarHeight = 72;

// One row of the picker: cover, title, artist (with "In list" for a song already there) and a
// check box at the end.
class PickRow : public QAbstractButton {
public:
    explicit PickRow(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        m_cover = new Artwork(std::nullopt, std::nullopt, LibraryStyle::pickerCover, LibraryStyle::coverRadius, this);
        m_cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void set(const LocalSong& song, bool ticked, bool inList, const QString& inListText)
    {
        m_title = song.title;
        // Songs already in the list show the note after the artist.
        m_subtitle = inList ? song.artist + QStringLiteral("  ·  ") + inListText : song.artist;
        m_ticked = ticked;
        m_inList = inList;
        setAccessibleName(song.title);
        m_cover->setSource(song.path, std::nullopt);
        update();
    }

    bool ticked() const { return m_ticked; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // No hover fill for in-list rows, because toggle ignores them.
        if (underMouse() && !m_inList)
            p.fillRect(rect(), QColor::fromRgba(KitStyle::hoverFill));
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int pad = LibraryStyle::rowPaddingH;
        const int side = LibraryStyle::pickerCover;
        m_cover->move(rtl ? width() - pad - side : pad, (height() - side) / 2);
        const int box = 24;
        const QRect check(rtl ? pad : width() - pad - box, (height() - box) / 2, box, box);
        const QColor accent = Kit::accent(this);
        Icons::paint(p, check, m_ticked ? LibraryStyle::iconCheckBox : LibraryStyle::iconCheckBoxBlank,
            m_ticked ? (m_inList ? accent.darker(140) : accent) : QColor::fromRgba(KitStyle::secondaryColor));
        // Text sits between the cover and the check box with 12 px on each side; the sides swap in
        // right-to-left layouts.
        const int left = rtl ? pad + box + 12 : pad + side + 12;
        const int right = rtl ? width() - pad - side - 12 : width() - pad - box - 12;
        const int w = std::max(0, right - left);
        const Qt::Alignment align = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        p.setFont(Fonts::text(LibraryStyle::titlePx));
        p.setPen(m_inList ? QColor::fromRgba(KitStyle::dimmedColor) : QColor(Qt::white));
        p.drawText(QRect(left, 0, w, height() / 2 + 1), int(align | Qt::AlignBottom) | Kit::ownDirection(m_title),
            p.fontMetrics().elidedText(m_title, Qt::ElideRight, w));
        p.setFont(Fonts::text(LibraryStyle::subtitlePx));
        p.setPen(QColor::fromRgba(KitStyle::secondaryColor));
        p.drawText(QRect(left, height() / 2 + 3, w, height() / 2 - 3),
            int(align | Qt::AlignTop) | Kit::ownDirection(m_subtitle),
            p.fontMetrics().elidedText(m_subtitle, Qt::ElideRight, w));
    }

private:
    Artwork* m_cover;
    QString m_title;
    QString m_subtitle;
    bool m_ticked = false;
    bool m_inList = false;
};

} // namespace

PickSongsScreen::PickSongsScreen(SettingsService settings, QSet<QString> existingIds, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_existing(std::move(existingIds))
{
    setObjectName(QStringLiteral("pickSongsPage"));
    ProfileBound::closeOnProfileChange(this, m_settings.store());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_topBar = new LibraryTopBar(true, this);
    m_selectAll = Kit::textButton(QString(), Kit::accent(this), m_topBar);
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    m_topBar->addAction(m_selectAll);
    connect(m_selectAll, &QPushButton::clicked, this, &PickSongsScreen::toggleAll);
    layout->addWidget(m_topBar);

    m_body = new QStackedWidget(this);
    // The loading page is index 0 and the list page (added last) is index 1, which is what
    // refreshView switches between.
    auto* loading = new QWidget;
    (new QVBoxLayout(loading))->addWidget(new BusySpinner(36, loading), 0, Qt::AlignCenter);
    m_body->addWidget(loading);

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(8);
    m_search = Kit::field(QString(), QString(), page);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->addAction(
        Icons::icon(Icons::search, QColor::fromRgba(KitStyle::secondaryColor), 20), QLineEdit::LeadingPosition);
    auto* searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(LibraryStyle::rowPaddingH, 4, LibraryStyle::rowPaddingH, 0);
    searchBox->addWidget(m_search);
    pageLayout->addLayout(searchBox);
    connect(m_search, &QLineEdit::textChanged, this, &PickSongsScreen::setQuery);

    m_content = new QStackedWidget(page);
    m_list = new RecyclingList;
    m_list->setObjectName(QStringLiteral("pickList"));
    m_list->setRowHeight(pickRowHeight);
    m_list->setRows(
        [this](int) {
            auto* row = new PickRow;
            connect(row, &QAbstractButton::clicked, this, [this, row] {
                // bindRow stores the row's current index, so a recycled row toggles whichever song
                // it shows at the moment. The bounds check guards against a stale index.
                const int index = row->property("pickIndex").toInt();
                if (index >= 0 && index < m_visible.size())
                    toggle(m_visible[index].id);
            });
            return row;
        },
        [this](QWidget* row, int index) { bindRow(row, index); });
    m_noResults = Kit::label(QString(), 14, QColor::fromRgba(KitStyle::secondaryColor));
    m_noResults->setObjectName(QStringLiteral("noResults"));
    m_noResults->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noResults->setContentsMargins(24, 40, 24, 0);
    m_content->addWidget(m_list);
    m_content->addWidget(m_noResults);
    pageLayout->addWidget(m_content, 1);

    // The add button slides in and out by the height of the box that holds it.
    m_addBox = new QWidget(page);
    // The box starts fully collapsed. The animation below only changes its maximum height.
    m_addBox->setMaximumHeight(0);
    auto* addBox = new QVBoxLayout(m_addBox);
    addBox->setContentsMargins(LibraryStyle::rowPaddingH, 4, LibraryStyle::rowPaddingH, 12);
    m_add = Kit::filledButton(QString(), Kit::accent(this), m_addBox);
    m_add->setObjectName(QStringLiteral("addPicked"));
    addBox->addWidget(m_add);
    pageLayout->addWidget(m_addBox);
    connect(m_add, &QPushButton::clicked, this, &PickSongsScreen::finish);
    m_addSlide.setDuration(LibraryStyle::pickBarMs);
    m_addSlide.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_addSlide, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { m_addBox->setMaximumHeight(value.toInt()); });
    m_body->addWidget(page);
    layout->addWidget(m_body, 1);

    LocaleBinding::attach(this, [this] { retranslate(); });
    load();
}

// Substring match of the trimmed, lower-cased query against the title or the artist. The album is
// not searched and the query is not split into tokens. An empty query returns all songs.
QList<LocalSong> PickSongsScreen::matching(const QList<LocalSong>& songs, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return songs;
    QList<LocalSong> out;
    for (const LocalSong& song : songs) {
        if (song.title.toLower().contains(needle) || song.artist.toLower().contains(needle))
            out.append(song);
    }
    return out;
}

QList<LocalSong> PickSongsScreen::visibleSongs() const
{
    return matching(m_songs, m_query);
}

void PickSongsScreen::load()
{
    PageGuard guard(this);
    QList<LocalSong> songs = m_settings.records().getLocalSongsUnique();
    // If the guard reads false after the fetch, the method returns without touching any member.
    if (!guard)
        return;
    m_songs = std::move(songs);
    m_loading = false;
    refreshView();
}

void PickSongsScreen::setQuery(const QString& query)
{
    m_query = query;
    refreshView();
}

void PickSongsScreen::toggle(const QString& id)
{
    // Songs already in the list cannot be ticked or unticked.
    if (m_existing.contains(id))
        return;
    // removeOne returns false when the id was not picked; the id is then appended, so m_picked
    // keeps tick order.
    if (!m_picked.removeOne(id))
        m_picked.append(id);
    refreshView();
}

void PickSongsScreen::toggleAll()
{
    QStringList candidates;
    // Only visible songs that are not already in the list count.
    for (const LocalSong& song : m_visible) {
        if (!m_existing.contains(song.id))
            candidates.append(song.id);
    }
    if (candidates.isEmpty())
        return;
    // If every candidate is already picked, all are unticked. Otherwise the missing ones are added
    // in visible order. For example, visible A,B,C with B picked gives B,A,C.
    const bool all =
        std::all_of(candidates.begin(), candidates.end(), [this](const QString& id) { return m_picked.contains(id); });
    for (const QString& id : candidates) {
        if (all)
            m_picked.removeAll(id);
        else if (!m_picked.contains(id))
            m_picked.append(id);
    }
    refreshView();
}

void PickSongsScreen::finish()
{
    // With nothing picked, nothing happens.
    if (m_picked.isEmpty())
        return;
    if (PageStack* stack = PageStack::of(this))
        stack->close(this, QVariant(m_picked));
}

void PickSongsScreen::bindRow(QWidget* row, int index)
{
    // An out-of-range index leaves the row showing its old content.
    if (index < 0 || index >= m_visible.size())
        return;
    const LocalSong& song = m_visible[index];
    row->setProperty("pickIndex", index);
    const bool inList = m_existing.contains(song.id);
    // Songs already in the list are always shown as ticked.
    static_cast<PickRow*>(row)->set(
        song, inList || m_picked.contains(song.id), inList, L::of(this, Texts::pick_in_list));
}

void PickSongsScreen::showAddButton(bool shown)
{
    const int target = shown ? addBarHeight : 0;
    // Already resting at the target height, so nothing to do.
    if (m_addBox->maximumHeight() == target && m_addSlide.state() != QAbstractAnimation::Running)
        return;
    // Already sliding toward the target; restarting would jump the animation.
    if (m_addSlide.state() == QAbstractAnimation::Running && m_addSlide.endValue().toInt() == target)
        return;
    m_addSlide.stop();
    // Starts from the current height, so a reversal mid-slide continues from where the box is.
    m_addSlide.setStartValue(m_addBox->maximumHeight());
    m_addSlide.setEndValue(target);
    m_addSlide.start();
    Motion::track(&m_addSlide);
}

void PickSongsScreen::refreshView()
{
    // While loading, the spinner shows and select-all is disabled.
    if (m_loading) {
        m_body->setCurrentIndex(0);
        m_selectAll->setEnabled(false);
        return;
    }
    m_body->setCurrentIndex(1);
    m_visible = visibleSongs();
    m_selectAll->setEnabled(!m_visible.isEmpty());
    m_list->setCount(int(m_visible.size()));
    m_content->setCurrentWidget(m_visible.isEmpty() ? static_cast<QWidget*>(m_noResults) : m_list);
    m_add->setText(L::of(this, Texts::pick_add_n, {{QStringLiteral("count"), QString::number(m_picked.size())}}));
    // The add box slides out once the last pick is removed.
    showAddButton(!m_picked.isEmpty());
}

void PickSongsScreen::retranslate()
{
    m_topBar->setTitle(L::of(this, Texts::playlist_add_songs));
    m_selectAll->setText(L::of(this, Texts::select_all));
    m_search->setPlaceholderText(L::of(this, Texts::search_hint));
    m_noResults->setText(L::of(this, Texts::no_results));
    refreshView();
}

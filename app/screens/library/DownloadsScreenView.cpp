// The Library tab's views: bars, search row, view switch, the three views and the floating
// import button.
#include "screens/library/DownloadsScreen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "screens/library/LibraryGroupViews.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/overlays/PopupMenu.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/kit/pages/LibraryTopBar.h"
#include "widgets/library/LocalSongTile.h"
#include "widgets/library/RecyclingList.h"

namespace {

// Gap, in pixels, between the floating import button and the page's bottom and trailing edges.
constexpr int fabMargin = 24;

// Makes a fixed 44 by 44 top-bar button, named so it can be found by its object name.
IconButton* barButton(const QString& icon, const QString& name, QWidget* parent)
{
    auto* button = new IconButton(icon, parent);
    button->setObjectName(name);
    button->setFixedSize(44, 44);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Makes one checkable view-switch button; the checked style uses the accent color read at
// creation, with its on-accent color for the text.
QPushButton* segment(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::text(13, 600));
    const QColor accent = Kit::accent(parent);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #DDDDDD; background: rgba(255,255,255,20); border: "
                                         "none; border-radius: 16px; padding: 7px 18px; }"
                                         "QPushButton:hover { background: rgba(255,255,255,34); }"
                                         "QPushButton:checked { background: %1; color: %2; }")
                              .arg(accent.name(), Kit::onAccent(accent).name()));
    return button;
}

} // namespace

void DownloadsScreen::buildUi()
{
    // Both bars sit in one stack with a fixed 60px height, so selection mode replaces the top bar
    // in place.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bars = new QStackedWidget(this);
    m_bars->addWidget(buildTopBar());
    m_bars->addWidget(buildSelectionBar());
    m_bars->setFixedHeight(60);
    layout->addWidget(m_bars);
    layout->addWidget(buildBody(), 1);

    // Not added to the layout, so it floats above the body. It is made before the locale hook
    // because retranslate() ends in refreshBars(), which uses it.
    m_importButton = Kit::filledButton(QString(), Kit::accent(this), this);
    m_importButton->setObjectName(QStringLiteral("import"));
    connect(m_importButton, &QPushButton::clicked, this, [this] { Guard::start(importSongs()); });
    // Texts are left empty in the build functions and set by retranslate(), hooked here.
    LocaleBinding::attach(this, [this] { retranslate(); });
}

QWidget* DownloadsScreen::buildTopBar()
{
    m_topBar = new LibraryTopBar(false);
    m_sortButton = barButton(Icons::sort, QStringLiteral("sort"), m_topBar);
    m_selectButton = barButton(LibraryStyle::iconChecklist, QStringLiteral("select"), m_topBar);
    m_scanButton = barButton(Icons::refresh, QStringLiteral("scan"), m_topBar);
    // Takes the same 44px slot as the scan button; refreshBars() shows only one of the two.
    m_scanSpinner = new BusySpinner(20, m_topBar, 44);
    m_topBar->addAction(m_sortButton);
    m_topBar->addAction(m_selectButton);
    m_topBar->addAction(m_scanButton);
    m_topBar->addAction(m_scanSpinner);
    connect(m_sortButton, &IconButton::clicked, this, &DownloadsScreen::openSortMenu);
    connect(m_selectButton, &IconButton::clicked, this, &DownloadsScreen::startSelection);
    connect(m_scanButton, &IconButton::clicked, this, [this] { Guard::start(scan()); });
    return m_topBar;
}

QWidget* DownloadsScreen::buildSelectionBar()
{
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 4, 12, 4);
    layout->setSpacing(2);
    auto* close = barButton(Icons::close, QStringLiteral("endSelection"), bar);
    connect(close, &IconButton::clicked, this, &DownloadsScreen::endSelection);
    layout->addWidget(close);
    m_selectionTitle = Kit::label(QString(), 18, Qt::white, 600, bar);
    m_selectionTitle->setObjectName(QStringLiteral("selectionTitle"));
    layout->addWidget(m_selectionTitle, 1);
    m_selectAllButton = barButton(LibraryStyle::iconSelectAll, QStringLiteral("selectAll"), bar);
    m_addSelectedButton = barButton(Icons::playlistAdd, QStringLiteral("addSelected"), bar);
    m_deleteSelectedButton = barButton(Icons::deleteIcon, QStringLiteral("deleteSelected"), bar);
    // The delete-selected icon uses the danger color.
    m_deleteSelectedButton->setIconColor(QColor::fromRgba(KitStyle::dangerColor));
    layout->addWidget(m_selectAllButton);
    layout->addWidget(m_addSelectedButton);
    layout->addWidget(m_deleteSelectedButton);
    connect(m_selectAllButton, &IconButton::clicked, this, &DownloadsScreen::selectAllVisible);
    connect(m_addSelectedButton, &IconButton::clicked, this, [this] { Guard::start(addSelectedToPlaylist()); });
    connect(m_deleteSelectedButton, &IconButton::clicked, this, [this] { Guard::start(deleteSelected()); });
    return bar;
}

QWidget* DownloadsScreen::buildBody()
{
    m_body = new QStackedWidget;
    // refreshView() switches between these pages by these indexes.
    m_body->addWidget(buildLoadingPage()); // 0
    m_body->addWidget(buildEmptyPage());   // 1
    m_body->addWidget(buildLibraryPage()); // 2
    return m_body;
}

QWidget* DownloadsScreen::buildLoadingPage()
{
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new BusySpinner(36, loading), 0, Qt::AlignCenter);
    return loading;
}

// An empty library: a note and the button that adds songs.
QWidget* DownloadsScreen::buildEmptyPage()
{
    auto* empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setSpacing(12);
    emptyLayout->addStretch(1);
    auto* note = new QLabel(empty);
    // The icon is drawn at the widget's device pixel ratio so it stays sharp on high-density
    // screens.
    note->setPixmap(
        Icons::pixmap(Icons::libraryMusic, 64, QColor::fromRgba(KitStyle::dimmedColor), devicePixelRatioF()));
    note->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(note);
    m_emptyTitle = Kit::label(QString(), 20, Qt::white, 600, empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyText = Kit::label(QString(), 14, QColor::fromRgba(KitStyle::secondaryColor), 400, empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyButton = Kit::filledButton(QString(), Kit::accent(this), empty);
    m_emptyButton->setObjectName(QStringLiteral("addSong"));
    connect(m_emptyButton, &QPushButton::clicked, this, [this] { Guard::start(importSongs()); });
    emptyLayout->addWidget(m_emptyTitle);
    emptyLayout->addWidget(m_emptyText);
    emptyLayout->addWidget(m_emptyButton, 0, Qt::AlignCenter);
    emptyLayout->addStretch(2);
    emptyLayout->setContentsMargins(40, 0, 40, 0);
    return empty;
}

QWidget* DownloadsScreen::buildLibraryPage()
{
    auto* library = new QWidget;
    auto* libraryLayout = new QVBoxLayout(library);
    libraryLayout->setContentsMargins(0, 0, 0, 0);
    libraryLayout->setSpacing(8);
    libraryLayout->addLayout(buildSearchRow(library));
    libraryLayout->addLayout(buildViewSwitch(library));
    libraryLayout->addWidget(buildLists(library), 1);
    return library;
}

QHBoxLayout* DownloadsScreen::buildSearchRow(QWidget* library)
{
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(LibraryStyle::rowPaddingH, 4, LibraryStyle::rowPaddingH, 0);
    searchRow->setSpacing(12);
    m_search = Kit::field(QString(), QString(), library);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->addAction(
        Icons::icon(Icons::search, QColor::fromRgba(KitStyle::secondaryColor), 20), QLineEdit::LeadingPosition);
    // A child of the line edit, not of a layout; refreshView() moves it inside the field by hand.
    m_clearButton = new IconButton(Icons::close, m_search);
    m_clearButton->setObjectName(QStringLiteral("clearSearch"));
    m_clearButton->setGlyphSize(18);
    m_clearButton->setFixedSize(32, 32);
    m_clearButton->hide();
    // Clearing the field fires textChanged, so setQuery() resets the filter and the scroll.
    connect(m_clearButton, &IconButton::clicked, this, [this] { m_search->clear(); });
    connect(m_search, &QLineEdit::textChanged, this, &DownloadsScreen::setQuery);
    searchRow->addWidget(m_search, 1);
    m_countLabel = Kit::label(QString(), 13, QColor::fromRgba(KitStyle::secondaryColor), 400, library);
    m_countLabel->setObjectName(QStringLiteral("visibleCount"));
    searchRow->addWidget(m_countLabel);
    return searchRow;
}

// The songs, artists and albums switch.
QHBoxLayout* DownloadsScreen::buildViewSwitch(QWidget* library)
{
    auto* switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(LibraryStyle::rowPaddingH, 0, LibraryStyle::rowPaddingH, 0);
    switchRow->setSpacing(6);
    auto* group = new QButtonGroup(library);
    // Button i gets id i and the object name "view" + i, matching the View values 0 to 2.
    for (int i = 0; i < 3; ++i) {
        QPushButton* button = segment(library);
        button->setObjectName(QStringLiteral("view%1").arg(i));
        group->addButton(button, i);
        m_viewButtons.append(button);
        switchRow->addWidget(button);
    }
    switchRow->addStretch(1);
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { setView(View(id)); });
    return switchRow;
}

// The song list, the artist list and the album grid, with the note of a search that matches nothing.
QStackedWidget* DownloadsScreen::buildLists(QWidget* library)
{
    m_content = new QStackedWidget(library);
    m_songList = new RecyclingList;
    m_songList->setObjectName(QStringLiteral("songList"));
    // Rows come from the factory and are rebound by index; bindSongRow() fills each one from
    // m_visible.
    m_songList->setRows(
        [](int) { return new LocalSongTile; }, [this](QWidget* row, int index) { bindSongRow(row, index); });
    m_artistList = new RecyclingList;
    m_artistList->setObjectName(QStringLiteral("artistList"));
    m_artistList->setRows(
        [this](int) {
            auto* row = new ArtistGroupRow;
            // The click reads the groupIndex property at click time because a recycled row shows
            // different groups; the bounds check covers a shorter m_groups.
            connect(row, &QAbstractButton::clicked, this, [this, row] {
                const int index = row->property("groupIndex").toInt();
                if (index >= 0 && index < m_groups.size())
                    openGroup(m_groups[index], false);
            });
            return row;
        },
        [this](QWidget* row, int index) {
            row->setProperty("groupIndex", index);
            // Assumes index < m_groups.size(), since refreshView() sets the count from that size.
            static_cast<ArtistGroupRow*>(row)->setGroup(m_groups[index]);
        });
    m_albumGrid = new RecyclingList;
    m_albumGrid->setObjectName(QStringLiteral("albumGrid"));
    m_albumGrid->setRows([](int) { return new AlbumGridRow; },
        [this](QWidget* row, int index) {
            const int width = m_albumGrid->viewport()->width();
            const int columns = AlbumGridRow::columnsFor(width);
            // Grid row r shows the columns groups starting at r × columns; for example, with 3
            // columns row 2 shows groups 6 to 8.
            static_cast<AlbumGridRow*>(row)->setTiles(
                m_groups, index * columns, columns, AlbumGridRow::tileWidthFor(width, columns), [this](int groupIndex) {
                    if (groupIndex < m_groups.size())
                        openGroup(m_groups[groupIndex], true);
                });
        });
    // Replaces whichever list is current when the filter leaves nothing to show.
    m_noMatch = Kit::label(QString(), 14, QColor::fromRgba(KitStyle::secondaryColor), 400);
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    m_noMatch->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noMatch->setContentsMargins(24, 40, 24, 0);
    m_content->addWidget(m_songList);
    m_content->addWidget(m_artistList);
    m_content->addWidget(m_albumGrid);
    m_content->addWidget(m_noMatch);
    return m_content;
}

void DownloadsScreen::bindSongRow(QWidget* row, int index)
{
    // A stale index outside m_visible leaves the row as it is.
    if (index < 0 || index >= m_visible.size())
        return;
    // Copied, so the callbacks below keep the song even after m_visible is rebuilt.
    const LocalSong song = m_visible[index];
    LocalSongTile::Fields fields;
    fields.song = song;
    fields.player = m_player;
    fields.onEdited = [this] { load(); };
    // In selection mode a tap only toggles the song and the row shows just its selected state.
    if (m_selection) {
        fields.selected = m_selection->contains(song.id);
        fields.onTap = [this, id = song.id] { toggleSelect(id); };
    } else {
        const std::optional<Song>& current = m_player ? m_player->currentSong() : std::nullopt;
        // A row counts as playing only while the player plays and its current song has this id.
        fields.playing = m_player && m_player->playing() && current && current->id == song.id;
        fields.favorite = m_liked.contains(song.id);
        // Plays from this index of m_visible as it stands at tap time.
        fields.onTap = [this, index] { playVisibleFrom(index); };
        fields.onFavorite = [this, song] { toggleFavorite(song); };
        fields.onAddToPlaylist = [this, song] { addToPlaylist(song); };
        fields.onDelete = [this, song] { Guard::start(deleteSong(song)); };
        // A long press enters selection mode with this song already selected.
        fields.onLongPress = [this, id = song.id] { toggleSelect(id); };
    }
    static_cast<LocalSongTile*>(row)->set(std::move(fields));
}

void DownloadsScreen::refreshView()
{
    m_visible = visibleSongs();
    // Groups are rebuilt only for the artist and album views.
    if (m_view != View::songs)
        m_groups = visibleGroups();
    // The bars are refreshed before the early returns, so they also track state on the spinner and
    // empty pages.
    refreshBars();
    // Page choice, in order: still loading, then an empty library, then the library itself.
    if (m_loading) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (m_songs.isEmpty()) {
        m_body->setCurrentIndex(1);
        return;
    }
    m_body->setCurrentIndex(2);
    m_countLabel->setText(
        L::of(this, Texts::songs_count, {{QStringLiteral("count"), QString::number(m_visible.size())}}));
    // Placed 6px from the field's trailing edge and centered vertically; with right-to-left layout
    // that edge is on the left, at x = 6.
    m_clearButton->setVisible(!m_query.isEmpty());
    if (m_clearButton->isVisibleTo(m_search)) {
        const int x = layoutDirection() == Qt::RightToLeft ? 6 : m_search->width() - m_clearButton->width() - 6;
        m_clearButton->move(x, (m_search->height() - m_clearButton->height()) / 2);
    }
    for (int i = 0; i < m_viewButtons.size(); ++i)
        m_viewButtons[i]->setChecked(i == int(m_view));

    if (m_view == View::songs) {
        m_songList->setCount(int(m_visible.size()));
        m_content->setCurrentWidget(m_visible.isEmpty() ? static_cast<QWidget*>(m_noMatch) : m_songList);
    } else if (m_groups.isEmpty()) {
        m_content->setCurrentWidget(m_noMatch);
    } else if (m_view == View::artists) {
        m_artistList->setCount(int(m_groups.size()));
        m_content->setCurrentWidget(m_artistList);
    } else {
        const int width = m_albumGrid->viewport()->width();
        const int columns = AlbumGridRow::columnsFor(width);
        m_albumGrid->setRowHeight(AlbumGridRow::rowHeightFor(AlbumGridRow::tileWidthFor(width, columns)));
        // Row count is rounded up; for example, 10 albums in 4 columns give (10 + 3) / 4 = 3 rows,
        // the last one partial.
        m_albumGrid->setCount(int((m_groups.size() + columns - 1) / columns));
        m_content->setCurrentWidget(m_albumGrid);
    }
}

void DownloadsScreen::refreshBars()
{
    const bool selecting = m_selection.has_value();
    m_bars->setCurrentIndex(selecting ? 1 : 0);
    const bool hasSongs = !m_songs.isEmpty();
    // Sort and select are hidden while the library has no songs.
    m_sortButton->setVisible(hasSongs);
    m_selectButton->setVisible(hasSongs);
    // During a scan the scan button is hidden and disabled and the spinner takes its place.
    m_scanButton->setVisible(!m_scanning);
    m_scanButton->setEnabled(!m_scanning);
    m_scanSpinner->setVisible(m_scanning);
    if (selecting) {
        const int count = int(m_selection->size());
        PlainText::set(
            m_selectionTitle, L::of(this, Texts::n_selected, {{QStringLiteral("count"), QString::number(count)}}));
        // The icon shows deselect when every visible song is selected, matching what
        // selectAllVisible() will do on the next click.
        const bool all = !m_visible.isEmpty()
            && std::all_of(
                m_visible.begin(), m_visible.end(), [&](const LocalSong& s) { return m_selection->contains(s.id); });
        m_selectAllButton->setIconName(all ? LibraryStyle::iconDeselect : LibraryStyle::iconSelectAll);
        m_addSelectedButton->setEnabled(count > 0);
        m_deleteSelectedButton->setEnabled(count > 0);
    }
    // Hidden in selection mode and while loading.
    m_importButton->setVisible(!selecting && !m_loading);
    m_importButton->setEnabled(!m_importing);
    m_importButton->setText(L::of(this, m_importing ? Texts::adding : Texts::add_from_device));
    if (m_importing) {
        // Room for the progress circle where the icon stands.
        QPixmap room(20, 20);
        room.fill(Qt::transparent);
        m_importButton->setIcon(QIcon(room));
    } else {
        m_importButton->setIcon(Icons::icon(Icons::add, Kit::onAccent(Kit::accent(this)), 20));
    }
    // The button is resized to its new text and then placed again.
    m_importButton->adjustSize();
    placeFloatingButton();
    if (!m_importSpinner) {
        m_importSpinner = new BusySpinner(16, m_importButton, 20);
        m_importSpinner->setObjectName(QStringLiteral("importSpinner"));
        m_importSpinner->setColor(Kit::onAccent(Kit::accent(this)));
    }
    // Centers the spinner on the icon's spot: the content is the 20px icon, a 4px gap and the
    // text. For example, a 160px button with 100px text gives groupLeft = (160 − 124) / 2 = 18;
    // right-to-left gives 160 − 18 − 20 = 122.
    const int textWidth = m_importButton->fontMetrics().horizontalAdvance(m_importButton->text());
    const int groupLeft = (m_importButton->width() - (20 + 4 + textWidth)) / 2;
    const int spinnerX = layoutDirection() == Qt::RightToLeft ? m_importButton->width() - groupLeft - 20 : groupLeft;
    m_importSpinner->move(std::max(0, spinnerX), (m_importButton->height() - 20) / 2);
    m_importSpinner->setVisible(m_importing);
}

void DownloadsScreen::openSortMenu()
{
    QMenu* menu = Kit::popupMenu(this, QStringLiteral("10px 28px 10px 16px"));
    const QColor accent = Kit::accent(this);
    for (int i = 0; i < librarySortCount; ++i) {
        const LibrarySort order = LibrarySort(i);
        // Each label is looked up by the runtime key "sort_" followed by the order's name.
        QAction* action = menu->addAction(L::ofRuntimeKey(this, QStringLiteral("sort_") + librarySortName(order)));
        // Only the current order gets a check icon.
        action->setIcon(order == sort() ? Icons::icon(Icons::check, accent, 20) : QIcon());
        connect(action, &QAction::triggered, this, [this, order] { setSort(order); });
    }
    // Opens just below the sort button.
    menu->popup(m_sortButton->mapToGlobal(QPoint(0, m_sortButton->height())));
}

void DownloadsScreen::placeFloatingButton()
{
    if (!m_importButton)
        return;
    const QSize size = m_importButton->sizeHint();
    // For example, a 400px wide page with a 150px button gives x = 400 − 150 − 24 = 226;
    // right-to-left puts the button at x = 24.
    const int x = layoutDirection() == Qt::RightToLeft ? fabMargin : width() - size.width() - fabMargin;
    m_importButton->setGeometry(x, height() - size.height() - fabMargin, size.width(), size.height());
    // Raised so it stays above the body, since the layout does not manage it.
    m_importButton->raise();
}

void DownloadsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFloatingButton();
    // The album column count depends on the width, so the grid is recounted on each resize; the
    // other views need no recount.
    if (m_view == View::albums && !m_loading)
        refreshView();
}

void DownloadsScreen::retranslate()
{
    // Sets every localized text; the closing refreshView() redoes the count label and the bar
    // texts in the new language.
    m_topBar->setTitle(L::of(this, Texts::downloads_title));
    PlainText::setToolTip(m_sortButton, L::of(this, Texts::sort_by));
    PlainText::setToolTip(m_selectButton, L::of(this, Texts::select_songs));
    PlainText::setToolTip(m_scanButton, L::of(this, Texts::scan_folder_tooltip));
    PlainText::setToolTip(m_selectAllButton, L::of(this, Texts::select_all));
    PlainText::setToolTip(m_addSelectedButton, L::of(this, Texts::add_to_playlist));
    PlainText::setToolTip(m_deleteSelectedButton, L::of(this, Texts::delete_));
    m_emptyTitle->setText(L::of(this, Texts::empty_title));
    m_emptyText->setText(L::of(this, Texts::empty_downloads_sub));
    m_emptyButton->setText(L::of(this, Texts::add_song));
    m_search->setPlaceholderText(L::of(this, Texts::library_search_hint));
    PlainText::setToolTip(m_clearButton, L::of(this, Texts::clear));
    // Indexed in the view-switch button order: songs, artists, albums.
    static const TextKey views[] = {Texts::view_songs, Texts::view_artists, Texts::view_albums};
    for (int i = 0; i < m_viewButtons.size(); ++i)
        m_viewButtons[i]->setText(L::of(this, views[i]));
    m_noMatch->setText(L::of(this, Texts::library_no_match));
    refreshView();
}

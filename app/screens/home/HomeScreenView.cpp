// The Home page's views: the header, the five sections, the cards and carousels.
#include "screens/home/HomeScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/common/PageRoutes.h"
#include "screens/home/HomeCards.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/ActionCard.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/library/LocalSongTile.h"
#include "widgets/library/PlaylistPicker.h"

namespace {

const QString iconCustomize = QStringLiteral("dashboard_customize");
const QString iconImport = QStringLiteral("file_open");
// The header's key in m_parts and m_partKeys; it is not a section id, so rebuild never adds it to
// m_drawn.
const QString headerPart = QStringLiteral("header");

// Out of the tree at once; deleted once the event that asked is over.
void discard(QWidget* part)
{
    part->hide();
    part->setParent(nullptr);
    // Deleting later matters when the part holds the widget whose click led to this rebuild, such
    // as a folder chip.
    part->deleteLater();
}

// Made at 40 by 40 with a 22 px glyph; the parent may be null when sectionTitle adopts the button
// later.
IconButton* actionButton(const QString& icon, const QString& name, const QString& tip, QWidget* parent)
{
    auto* button = new IconButton(icon, parent);
    button->setObjectName(name);
    button->setFixedSize(40, 40);
    button->setGlyphSize(22);
    button->setCursor(Qt::PointingHandCursor);
    PlainText::setToolTip(button, tip);
    return button;
}

QColor mixed(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
        a.blueF() + (b.blueF() - a.blueF()) * t);
}

QString songsCount(const QObject* context, qsizetype count)
{
    return L::of(context, Texts::songs_count, {{QStringLiteral("count"), QString::number(count)}});
}

} // namespace

// The stack's page 0 is the loading spinner and page 1 the scrolling column; rebuild switches
// between them.
void HomeScreen::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_states = new QStackedWidget(this);
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new BusySpinner(36, loading), 0, Qt::AlignCenter);
    m_states->addWidget(loading);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("homeList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("homeContent"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 8, 0, HomeStyle::playerBarRoom);
    m_column->setSpacing(22);
    m_scroll->setWidget(content);
    // See-through without a style sheet, which would restyle every widget of the page.
    content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Lets eventFilter see wheel and drag on the list for pull to refresh.
    m_scroll->viewport()->installEventFilter(this);
    m_states->addWidget(m_scroll);
    layout->addWidget(m_states);

    // A child of the page, not of the scroll area, so rebuild can place it over the list's top and
    // raise it.
    m_pullSpinner = new BusySpinner(24, this, 40);
    m_pullSpinner->setObjectName(QStringLiteral("pullSpinner"));
    m_pullSpinner->hide();
    LocaleBinding::attach(this, [this] {
        // A new generation changes every part's key, so a language change makes every part anew
        // with its new texts.
        ++m_textsGeneration;
        rebuild();
    });
}

void HomeScreen::rebuild()
{
    if (!m_states)
        return;
    if (m_loading) {
        m_states->setCurrentIndex(0);
        return;
    }
    m_states->setCurrentIndex(1);
    // The previous parts are taken out so each can be reused, replaced, or discarded at the end.
    QHash<QString, QPointer<QWidget>> old = std::exchange(m_parts, {});
    const QHash<QString, QString> oldKeys = std::exchange(m_partKeys, {});
    // Deleting a layout item frees only the item; its widget stays alive for reuse.
    while (QLayoutItem* item = m_column->takeAt(0))
        delete item;
    m_drawn.clear();
    // Recorded for showStored, which skips a redraw only while greeting and year still match what
    // was drawn.
    m_drawnGreeting = greetingKey(m_clock.hour());
    m_drawnYear = m_clock.year();

    // The header always comes first; hidden sections are left out.
    QStringList ids{headerPart};
    for (const QString& id : m_layout.order) {
        if (!m_layout.isHidden(id))
            ids.append(id);
    }
    for (const QString& id : ids) {
        const QString key = partKey(id);
        const QPointer<QWidget> prior = old.take(id);
        QWidget* part = prior;
        // A part is reused when its key is unchanged; otherwise the new one is made first and
        // prior is discarded only afterwards, so addedSection can move its rows out of prior
        // before it goes.
        if (!part || oldKeys.value(id) != key) {
            part = id == headerPart ? header() : section(id, prior);
            if (prior)
                discard(prior);
        }
        // An empty section yields null: it is left out of the column and m_drawn, and is tried
        // again on the next rebuild.
        if (!part)
            continue;
        if (id != headerPart) {
            part->setObjectName(QStringLiteral("section_") + id);
            m_drawn.append(id);
        }
        m_column->addWidget(part);
        part->show();
        m_parts.insert(id, part);
        m_partKeys.insert(id, key);
    }
    // Whatever is left belongs to sections now hidden.
    for (const QPointer<QWidget>& part : std::as_const(old)) {
        if (part)
            discard(part);
    }
    m_column->addStretch(1);

    // Gathered anew because parts may have been replaced, so followPlayer reaches only widgets on
    // the page now.
    m_carousels.clear();
    m_tiles.clear();
    for (HomeCarousel* strip : m_scroll->widget()->findChildren<HomeCarousel*>())
        m_carousels.append(strip);
    for (LocalSongTile* tile : m_scroll->widget()->findChildren<LocalSongTile*>())
        m_tiles.append(tile);
    // Centred across the page, 4 px from its top.
    m_pullSpinner->move((width() - m_pullSpinner->width()) / 2, 4);
    m_pullSpinner->raise();
    // New widgets take the player's current song and state at once.
    followPlayer();
}

QString HomeScreen::partKey(const QString& id) const
{
    // The texts generation and accent colour are in every key, so a language or accent change
    // redraws all parts.
    QStringList key{QString::number(m_textsGeneration), Kit::accent(this).name()};
    const auto songs = [&key](const QList<LocalSong>& list) {
        for (const LocalSong& song : list)
            key << song.id << song.title << song.artist << song.album << song.path;
    };
    // An action card's title may name the year.
    const bool hasCards = std::any_of(homeActionCards().begin(), homeActionCards().end(),
        [&id](const HomeActionCard& card) { return card.section == id; });
    if (hasCards)
        key << QString::number(m_clock.year());
    if (id == headerPart) {
        key << greetingKey(m_clock.hour()) << QString::number(m_library.size());
    } else if (id == HomeLayout::playlists) {
        // A fixed marker keeps "no filter" apart from any folder filter; the favourites count is
        // in the key because the favourites card shows it.
        key << m_folderFilter.value_or(QStringLiteral("\x01")) << QString::number(m_liked.size());
        for (const Playlist& playlist : m_playlists)
            key << playlist.id << playlist.name << QString::number(playlist.songIds.size())
                << playlist.coverPath.value_or(QString()) << m_folders.value(playlist.id);
    } else if (id == HomeLayout::mixes) {
        for (const DailyMix& mix : m_mixes) {
            key << QString::number(mix.number) << mix.artists;
            songs(mix.songs);
        }
    } else if (id == HomeLayout::played) {
        songs(m_recentlyPlayed);
    } else if (id == HomeLayout::most) {
        songs(m_mostPlayed);
    } else if (id == HomeLayout::added) {
        const QList<LocalSong> added = recentlyAdded();
        songs(added);
        // Only this section's rows show favourite state, so only its key holds the liked flags.
        for (const LocalSong& song : added)
            key << (m_liked.contains(song.id) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Fields are joined with the unit separator, so two neighbouring fields cannot run together
    // into the same text.
    return key.join(QChar(0x1f));
}

QWidget* HomeScreen::header()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("homeHeader"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(HomeStyle::pagePadding, 16, HomeStyle::pagePadding, 0);
    layout->setSpacing(10);
    auto* text = new QVBoxLayout;
    text->setSpacing(6);
    QLabel* greeting =
        Kit::label(L::ofRuntimeKey(this, greetingKey(m_clock.hour())), HomeStyle::greetingPx, Qt::white, 700, box);
    greeting->setObjectName(QStringLiteral("greeting"));
    text->addWidget(greeting);
    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(6);
    auto* icon = new QLabel(box);
    icon->setPixmap(
        Icons::pixmap(Icons::libraryMusic, 18, QColor::fromRgba(KitStyle::secondaryColor), devicePixelRatioF()));
    countRow->addWidget(icon);
    QLabel* count =
        Kit::label(songsCount(this, m_library.size()), 14, QColor::fromRgba(KitStyle::secondaryColor), 400, box);
    count->setObjectName(QStringLiteral("librarySize"));
    countRow->addWidget(count);
    countRow->addStretch(1);
    text->addLayout(countRow);
    layout->addLayout(text, 1);

    IconButton* customizeButton =
        actionButton(iconCustomize, QStringLiteral("customize"), L::of(this, Texts::home_customize), box);
    connect(customizeButton, &IconButton::clicked, this, [this] { Guard::start(customize()); });
    layout->addWidget(customizeButton, 0, Qt::AlignVCenter);
    // Shuffle is offered only when there is a song to play.
    if (!m_library.isEmpty()) {
        const QColor accent = Kit::accent(this);
        QPushButton* shuffle = Kit::filledButton(L::of(this, Texts::shuffle_all), accent, box);
        shuffle->setObjectName(QStringLiteral("shuffleAll"));
        shuffle->setIcon(Icons::icon(Icons::shuffle, Kit::onAccent(accent), 20));
        connect(shuffle, &QPushButton::clicked, this, &HomeScreen::shuffleAll);
        layout->addWidget(shuffle, 0, Qt::AlignVCenter);
    }
    return box;
}

QWidget* HomeScreen::sectionTitle(TextKey key, QList<QWidget*> actions)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(HomeStyle::pagePadding, 0, HomeStyle::pagePadding, 0);
    layout->setSpacing(4);
    // The title takes the spare width, pushing the actions to the right.
    layout->addWidget(Kit::label(L::of(this, key), HomeStyle::sectionTitlePx, Qt::white, 700, row), 1);
    for (QWidget* action : actions) {
        // The actions are adopted by the row, so buttons made without a parent are owned here.
        action->setParent(row);
        layout->addWidget(action);
    }
    row->setMinimumHeight(40);
    return row;
}

// Null means the section is not drawn: mixes, recently played and most played return null when
// empty, while recently added always draws, with a notice when empty.
QWidget* HomeScreen::section(const QString& id, QWidget* prior)
{
    if (id == HomeLayout::playlists)
        return playlistsSection();
    if (id == HomeLayout::mixes)
        return mixesSection();
    if (id == HomeLayout::played)
        return m_recentlyPlayed.isEmpty() ? nullptr
                                          : carouselSection(Texts::recently_played, m_recentlyPlayed, actionCards(id));
    if (id == HomeLayout::most)
        return m_mostPlayed.isEmpty() ? nullptr : carouselSection(Texts::most_played, m_mostPlayed, actionCards(id));
    if (id == HomeLayout::added)
        return addedSection(prior);
    return nullptr;
}

QWidget* HomeScreen::playlistsSection()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Made parentless; sectionTitle adopts both buttons.
    IconButton* import =
        actionButton(iconImport, QStringLiteral("importPlaylist"), L::of(this, Texts::playlist_import), nullptr);
    IconButton* create =
        actionButton(Icons::add, QStringLiteral("newPlaylist"), L::of(this, Texts::new_playlist), nullptr);
    connect(import, &IconButton::clicked, this, [this] { Guard::start(importPlaylist()); });
    connect(create, &IconButton::clicked, this, [this] { Guard::start(newPlaylist()); });
    layout->addWidget(sectionTitle(Texts::playlists, {import, create}));
    if (QWidget* chips = folderChips())
        layout->addWidget(chips);

    auto* strip = new HomeStrip(HomeStyle::cardHeight + 4, box);
    strip->setObjectName(QStringLiteral("playlistRow"));
    const QColor accent = Kit::accent(this);
    // The favourites card shows only without a folder filter, since favourites have no folder.
    if (!m_folderFilter) {
        auto* liked = new HomeCard;
        liked->setObjectName(QStringLiteral("likedCard"));
        liked->setIconName(Icons::favorite);
        liked->setGradient(accent, mixed(accent, Qt::black, 0.6));
        liked->setTexts(L::of(this, Texts::favorites), songsCount(this, m_liked.size()));
        connect(liked, &QAbstractButton::clicked, this, [this] { Guard::start(openPlaylist(std::nullopt)); });
        strip->add(liked);
    }
    for (const Playlist& playlist : m_playlists) {
        const QString folder = m_folders.value(playlist.id);
        if (m_folderFilter && folder != *m_folderFilter)
            continue;
        auto* card = new HomeCard;
        card->setObjectName(QStringLiteral("playlistCard"));
        card->setIconName(Icons::queueMusic);
        card->setPicture(playlist.coverPath);
        // A foldered playlist shows its folder and bare count, for example "Workout · 14";
        // otherwise the localised count.
        const QString subtitle = folder.isEmpty()
            ? songsCount(this, playlist.songIds.size())
            : folder + QStringLiteral(" · ") + QString::number(playlist.songIds.size());
        card->setTexts(playlist.name, subtitle);
        // The playlist is captured by value, so the card opens it as it was drawn.
        connect(card, &QAbstractButton::clicked, this, [this, playlist] { Guard::start(openPlaylist(playlist)); });
        strip->add(card);
    }
    layout->addWidget(strip);
    return box;
}

QWidget* HomeScreen::folderChips()
{
    QStringList names;
    for (const Playlist& playlist : m_playlists) {
        const QString folder = m_folders.value(playlist.id);
        // Distinct non-empty folder names, in first-seen order until sorted.
        if (!folder.isEmpty() && !names.contains(folder))
            names.append(folder);
    }
    if (names.isEmpty())
        return nullptr;
    // Code-unit order: "b", "A", "a" sort to "A", "a", "b".
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    auto* strip = new HomeStrip(36);
    strip->setObjectName(QStringLiteral("folderChips"));
    const QColor accent = Kit::accent(this);
    const auto chip = [&](const QString& text, bool selected, std::optional<QString> folder) {
        auto* button = new QPushButton(text);
        button->setObjectName(QStringLiteral("folderChip"));
        button->setCheckable(true);
        button->setChecked(selected);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Fonts::text(13, 600));
        button->setStyleSheet(QStringLiteral("QPushButton { color: #DDDDDD; background: rgba(255,255,255,20); border: "
                                             "none; border-radius: 15px; padding: 6px 16px; }"
                                             "QPushButton:hover { background: rgba(255,255,255,34); }"
                                             "QPushButton:checked { background: %1; color: %2; }")
                                  .arg(accent.name(), Kit::onAccent(accent).name()));
        // The chips form no exclusive group; the rebuild that follows the new filter draws the
        // strip anew with one chip checked.
        connect(button, &QPushButton::clicked, this, [this, folder, button] {
            // Re-checks the chip, since clicking a checked checkable button would otherwise
            // uncheck it.
            button->setChecked(true);
            setFolderFilter(folder);
        });
        strip->add(button);
    };
    chip(L::of(this, Texts::folder_all), !m_folderFilter, std::nullopt);
    for (const QString& name : names)
        chip(name, m_folderFilter == name, name);
    return strip;
}

QWidget* HomeScreen::mixesSection()
{
    if (m_mixes.isEmpty())
        return nullptr;
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(sectionTitle(Texts::daily_mixes));
    auto* strip = new HomeStrip(HomeStyle::cardHeight + 4, box);
    strip->setObjectName(QStringLiteral("mixRow"));
    const QColor accent = Kit::accent(this);
    // Three gradients made from the accent colour, in turn.
    const QList<std::pair<QColor, QColor>> gradients{
        {accent, mixed(accent, Qt::black, 0.65)},
        {mixed(accent, QColor(0x3F51B5), 0.5), mixed(accent, Qt::black, 0.75)},
        {mixed(accent, QColor(0xE91E63), 0.45), mixed(accent, Qt::black, 0.7)},
    };
    // The gradients cycle with i % 3: the fourth mix uses the first gradient again.
    for (int i = 0; i < m_mixes.size(); ++i) {
        const DailyMix& mix = m_mixes[i];
        auto* card = new HomeCard;
        card->setObjectName(QStringLiteral("mixCard"));
        card->setIconName(Icons::playlistPlay);
        card->setGradient(gradients[i % 3].first, gradients[i % 3].second);
        card->setTexts(L::of(this, Texts::daily_mix_n, {{QStringLiteral("n"), QString::number(mix.number)}}),
            mix.artists.join(QStringLiteral(", ")));
        // A copy, so the card plays the mix as it was built.
        const QList<LocalSong> songs = mix.songs;
        connect(card, &QAbstractButton::clicked, this, [this, songs] { playList(songs, 0); });
        strip->add(card);
    }
    layout->addWidget(strip);
    return box;
}

HomeCarousel* HomeScreen::carousel(const QList<LocalSong>& list)
{
    return new HomeCarousel(list, [this](const QList<LocalSong>& songs, int index) { playList(songs, index); });
}

QWidget* HomeScreen::carouselSection(TextKey titleKey, const QList<LocalSong>& list, QWidget* before)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (before)
        layout->addWidget(before);
    layout->addWidget(sectionTitle(titleKey));
    layout->addWidget(carousel(list));
    return box;
}

QWidget* HomeScreen::actionCards(const QString& section)
{
    QWidget* wrap = nullptr;
    for (const HomeActionCard& card : homeActionCards()) {
        if (card.section != section)
            continue;
        // Made only on the first matching card, so a section without cards gets null.
        if (!wrap) {
            wrap = new QWidget;
            new QHBoxLayout(wrap);
            wrap->layout()->setContentsMargins(HomeStyle::pagePadding, 0, HomeStyle::pagePadding, 0);
        }
        auto* panel = new ActionCard(
            {.icon = card.icon,
                .accent = Kit::accent(this),
                .title = L::of(this, card.title, {{QStringLiteral("year"), QString::number(m_clock.year())}}),
                .subtitle = L::of(this, card.subtitle)},
            wrap);
        panel->setObjectName(card.name + QStringLiteral("Card"));
        // The open button's name is "open" followed by the card name with its first letter raised:
        // a card named yearly gives openYearly.
        panel->openButton()->setObjectName(QStringLiteral("open") + card.name.left(1).toUpper() + card.name.mid(1));
        // The page function is copied in and called only on a click, so the route is built then.
        connect(panel, &ActionCard::opened, this, [this, page = card.page] { m_routes.open(page()); });
        wrap->layout()->addWidget(panel);
    }
    return wrap;
}

QWidget* HomeScreen::addedSection(QWidget* prior)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(sectionTitle(Texts::recently_added));
    const QList<LocalSong> added = recentlyAdded();
    // An empty library shows a notice instead of the carousel and rows.
    if (added.isEmpty()) {
        auto* notice = new QWidget(box);
        notice->setObjectName(QStringLiteral("emptyLibrary"));
        auto* column = new QVBoxLayout(notice);
        column->setContentsMargins(40, 24, 40, 24);
        column->setSpacing(10);
        auto* icon = new QLabel(notice);
        icon->setPixmap(
            Icons::pixmap(Icons::libraryMusic, 64, QColor::fromRgba(KitStyle::dimmedColor), devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        QLabel* title = Kit::label(L::of(this, Texts::home_empty_title), 18, Qt::white, 700, notice);
        title->setAlignment(Qt::AlignCenter);
        QLabel* sub =
            Kit::label(L::of(this, Texts::home_empty_sub), 14, QColor::fromRgba(KitStyle::secondaryColor), 400, notice);
        sub->setAlignment(Qt::AlignCenter);
        sub->setWordWrap(true);
        column->addWidget(title);
        column->addWidget(sub);
        layout->addWidget(notice);
        return box;
    }
    layout->addWidget(carousel(added));
    QHash<QString, LocalSongTile*> kept;
    // Tiles of the prior section, keyed by song id; those not taken below stay in prior and go
    // with it when rebuild discards it.
    if (prior) {
        for (LocalSongTile* tile : prior->findChildren<LocalSongTile*>())
            kept.insert(tile->fields().song.id, tile);
    }
    auto* rows = new QWidget(box);
    rows->setObjectName(QStringLiteral("addedRows"));
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < added.size(); ++i) {
        const LocalSong song = added[i];
        LocalSongTile::Fields fields;
        fields.song = song;
        fields.player = m_player;
        fields.favorite = m_liked.contains(song.id);
        // A tap plays the whole added list starting from this row's song.
        fields.onTap = [this, added, i] { playList(added, i); };
        fields.onFavorite = [this, song] { toggleFavorite(song); };
        fields.onAddToPlaylist = [this, id = song.id] {
            // When the add-to-playlist sheet ends, the store is read again for the playlists' new
            // counts.
            QCoro::connect(showAddToPlaylistSheet(this, m_settings, id), this, [this] { Guard::start(load()); });
        };
        fields.onEdited = [this] { Guard::start(load()); };
        // A kept tile is moved into the new rows and given fresh fields, so what it has open stays
        // open.
        LocalSongTile* tile = kept.take(song.id);
        if (tile) {
            tile->setParent(rows);
            tile->set(std::move(fields));
            tile->show();
        } else {
            tile = new LocalSongTile(std::move(fields), rows);
            // Only new tiles need the height; kept ones already have it.
            tile->setFixedHeight(LibraryStyle::rowHeight);
        }
        column->addWidget(tile);
    }
    layout->addWidget(rows);
    return box;
}

void HomeScreen::followPlayer()
{
    const std::optional<Song>& current = m_player ? m_player->currentSong() : std::nullopt;
    const QString id = current ? current->id : QString();
    // Playing needs a player, its playing state, and a current song.
    const bool playing = m_player && m_player->playing() && current;
    for (const QPointer<HomeCarousel>& strip : m_carousels) {
        if (strip)
            strip->follow(id, playing);
    }
    for (const QPointer<LocalSongTile>& tile : m_tiles) {
        if (!tile)
            continue;
        const bool now = playing && tile->fields().song.id == id;
        // Tiles whose mark does not change are left alone: when song B follows A, only A's and B's
        // rows are set again.
        if (tile->fields().playing == now)
            continue;
        LocalSongTile::Fields fields = tile->fields();
        fields.playing = now;
        tile->set(std::move(fields));
    }
}

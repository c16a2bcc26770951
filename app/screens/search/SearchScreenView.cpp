// The Search tab's views: the search field, the mode bar, the library body with its history
// chips and the server body.
#include "screens/search/SearchScreen.h"

#include <QAction>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "screens/search/SearchModeBar.h"
#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/motion/Motion.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/Label.h"
#include "widgets/kit/text/TextController.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/library/LocalSongTile.h"
#include "widgets/library/RecyclingList.h"
#include "widgets/library/SongTile.h"

namespace {

const QString iconCloudOff = QStringLiteral("cloud_off");
constexpr int bodySwitchMs = 220;
// Share of the body width by which the incoming body starts offset. Example: a 400 px wide body
// starts 16 px away.
constexpr double bodySlideShare = 0.04;
constexpr int barPadding = 16;

// A stretch of 1 above and 2 below puts the child about a third of the way down the free space.
QWidget* centred(QWidget* child)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignCenter);
    layout->addStretch(2);
    return box;
}

// One past search text: a tap uses it, its close mark forgets it.
class HistoryChip : public QWidget {
public:
    HistoryChip(const QString& text, std::function<void()> onUse, std::function<void()> onRemove, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("historyChip"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral(
            "HistoryChip, QWidget#historyChip { background: rgba(255,255,255,22); border-radius: 16px; }"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 0, 4, 0);
        layout->setSpacing(0);
        auto* use = new QPushButton(text, this);
        use->setObjectName(QStringLiteral("historyUse"));
        use->setFont(Fonts::text(13));
        use->setCursor(Qt::PointingHandCursor);
        use->setStyleSheet(QStringLiteral(
            "QPushButton { color: white; background: transparent; border: none; padding: 6px 6px 6px 8px; }"));
        auto* remove = new IconButton(Icons::close, this);
        remove->setObjectName(QStringLiteral("historyRemove"));
        remove->setGlyphSize(14);
        remove->setFixedSize(24, 24);
        remove->setIconColor(QColor::fromRgba(KitStyle::secondaryColor));
        layout->addWidget(use);
        layout->addWidget(remove);
        // Each chip keeps its own copies of the two callbacks.
        connect(use, &QPushButton::clicked, this, [onUse] { onUse(); });
        connect(remove, &IconButton::clicked, this, [onRemove] { onRemove(); });
        setFixedHeight(32);
    }
};

} // namespace

void SearchScreen::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(topBar());
    m_modeBar = new SearchModeBar(this);
    // Icons go in mode order, so chip 0 is the library and chip 1 the server.
    m_modeBar->setIcons({Icons::libraryMusic, Icons::cloudDownload});
    auto* modeRow = new QHBoxLayout;
    modeRow->setContentsMargins(barPadding, 0, barPadding, 0);
    modeRow->addWidget(m_modeBar);
    layout->addLayout(modeRow);
    // The clicked chip's index is taken directly as the new mode.
    connect(m_modeBar, &SearchModeBar::chipClicked, this, &SearchScreen::setMode);

    m_bodies = new QStackedWidget(this);
    // Added in mode order, so m_bodies' index equals m_mode.
    m_bodies->addWidget(libraryBody());
    m_bodies->addWidget(serverBody());
    layout->addWidget(m_bodies, 1);
    // The labels and buttons are created with empty texts; every translated text is set in
    // retranslate, which this binding calls.
    LocaleBinding::attach(this, [this] { retranslate(); });
    // Shows the initial state pages: the spinner while the library loads.
    refreshLibraryBody();
    refreshServerBody();
}

QWidget* SearchScreen::topBar()
{
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(barPadding, 14, barPadding, 0);
    m_field = Kit::field(QString(), QString(), bar);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setMinimumHeight(44);
    m_field->addAction(
        Icons::icon(Icons::search, QColor::fromRgba(KitStyle::secondaryColor), 20), QLineEdit::LeadingPosition);
    if (m_controller) {
        m_field->setText(m_controller->text());
        // Starts the field with the shared text and binds it to the controller, so the shell's bar
        // and this field edit one text.
        m_controller->bind(m_field);
    }
    // A child of the field, placed by hand in refreshClearButton instead of by a layout.
    m_clearButton = new IconButton(Icons::close, m_field);
    m_clearButton->setObjectName(QStringLiteral("clearSearch"));
    m_clearButton->setGlyphSize(18);
    m_clearButton->setFixedSize(32, 32);
    // Clearing filters straight away with the empty text.
    connect(m_clearButton, &IconButton::clicked, this, [this] {
        if (m_controller)
            m_controller->clear();
        filter(QString());
    });
    layout->addWidget(m_field, 1);
    // The page's entry: the shell gives the field the focus when the Search tab opens.
    setFocusProxy(m_field);
    refreshClearButton();
    return bar;
}

// The clear button's place depends on the field's width, so it is placed again on every resize.
void SearchScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refreshClearButton();
}

void SearchScreen::refreshClearButton()
{
    if (!m_clearButton)
        return;
    const bool shown = m_controller && !m_controller->text().isEmpty();
    m_clearButton->setVisible(shown);
    // Right-to-left puts the button at the left edge. Example: a 300 px field with a 32 px button
    // gives x = 262 in left-to-right.
    const int x = layoutDirection() == Qt::RightToLeft ? 6 : m_field->width() - m_clearButton->width() - 6;
    // Centres vertically: a 44 px field and a 32 px button give y = 6.
    m_clearButton->move(x, (m_field->height() - m_clearButton->height()) / 2);
    // A 28 px margin keeps typed text from running under the button while it is shown.
    m_field->setTextMargins(0, 0, shown ? 28 : 0, 0);
}

QWidget* SearchScreen::libraryBody()
{
    m_libraryStates = new QStackedWidget;
    m_libraryStates->setObjectName(QStringLiteral("libraryBody"));
    m_libraryStates->addWidget(centred(new BusySpinner(36)));
    m_noResults = Kit::label(QString(), 15, QColor::fromRgba(KitStyle::secondaryColor));
    m_noResults->setObjectName(QStringLiteral("noResults"));
    m_noResults->setAlignment(Qt::AlignCenter);
    m_libraryStates->addWidget(centred(m_noResults));

    auto* results = new QWidget;
    auto* layout = new QVBoxLayout(results);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(historyBar());
    m_localList = new RecyclingList;
    m_localList->setObjectName(QStringLiteral("localResults"));
    m_localList->setRowHeight(LibraryStyle::rowHeight);
    // Rows are recycled: the factory only makes a tile, and bindLocalRow fills it for the index it
    // is showing.
    m_localList->setRows(
        [](int) { return new LocalSongTile; }, [this](QWidget* row, int index) { bindLocalRow(row, index); });
    layout->addWidget(m_localList, 1);
    m_libraryStates->addWidget(results);
    return m_libraryStates;
}

QWidget* SearchScreen::historyBar()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("historyBar"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Both scroll bars are off; the chip row still scrolls sideways without a visible bar.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(44);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* row = new QWidget;
    row->setStyleSheet(QStringLiteral("background: transparent;"));
    m_historyChips = new QHBoxLayout(row);
    m_historyChips->setContentsMargins(barPadding, 4, barPadding, 4);
    m_historyChips->setSpacing(8);
    scroll->setWidget(row);
    // A transparent viewport lets the page background show behind the chips.
    scroll->viewport()->setAutoFillBackground(false);
    m_historyBar = scroll;
    return scroll;
}

void SearchScreen::refreshHistoryBar()
{
    if (!m_historyBar)
        return;
    // Shown only in library mode, with some stored history, and while the text is blank; without a
    // controller the text counts as blank.
    const bool shown =
        m_mode == 0 && !m_history.isEmpty() && (!m_controller || m_controller->text().trimmed().isEmpty());
    m_historyBar->setVisible(shown);
    if (!shown)
        return;
    // Old chips are hidden and detached before deleteLater, so they neither paint nor take layout
    // space until they are deleted.
    while (QLayoutItem* item = m_historyChips->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->setParent(nullptr);
            item->widget()->deleteLater();
        }
        delete item;
    }
    QWidget* row = m_historyChips->parentWidget();
    auto* icon = new QLabel(row);
    icon->setPixmap(Icons::pixmap(Icons::history, 20, QColor::fromRgba(KitStyle::secondaryColor), devicePixelRatioF()));
    m_historyChips->addWidget(icon);
    // Each chip captures its own copy of its text for both callbacks.
    for (const QString& text : m_history) {
        m_historyChips->addWidget(new HistoryChip(
            text, [this, text] { useHistory(text); },
            [this, text] {
                // Removes the text from storage and reloads, which rebuilds this bar.
                m_settings.statistics().removeSearchQuery(text);
                loadHistory();
            },
            row));
    }
    QPushButton* clear = Kit::textButton(L::of(this, Texts::clear), Kit::accent(this), row);
    clear->setObjectName(QStringLiteral("historyClear"));
    connect(clear, &QPushButton::clicked, this, [this] {
        m_settings.statistics().clearSearchHistory();
        loadHistory();
    });
    m_historyChips->addWidget(clear);
    // The trailing stretch keeps the chips packed at the start of the row.
    m_historyChips->addStretch(1);
}

QWidget* SearchScreen::serverBody()
{
    m_serverStates = new QStackedWidget;
    m_serverStates->setObjectName(QStringLiteral("serverBody"));
    m_serverStates->addWidget(centred(new BusySpinner(36)));

    auto* error = new QWidget;
    auto* errorLayout = new QVBoxLayout(error);
    errorLayout->setSpacing(12);
    errorLayout->addStretch(1);
    auto* icon = new QLabel(error);
    icon->setPixmap(Icons::pixmap(iconCloudOff, 56, QColor::fromRgba(KitStyle::dimmedColor), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    errorLayout->addWidget(icon);
    m_serverMessage = Kit::label(QString(), 15, QColor::fromRgba(KitStyle::secondaryColor), 400, error);
    m_serverMessage->setObjectName(QStringLiteral("serverMessage"));
    m_serverMessage->setAlignment(Qt::AlignCenter);
    m_serverMessage->setWordWrap(true);
    errorLayout->addWidget(m_serverMessage);
    QPushButton* refresh = Kit::filledButton(QString(), Kit::accent(this), error);
    refresh->setObjectName(QStringLiteral("serverRefresh"));
    // Retry runs a fresh server load, which shows the spinner again first.
    connect(refresh, &QPushButton::clicked, this, [this] { Guard::start(loadServer()); });
    m_refreshButton = refresh;
    errorLayout->addWidget(refresh, 0, Qt::AlignCenter);
    errorLayout->addStretch(2);
    errorLayout->setContentsMargins(40, 0, 40, 0);
    m_serverStates->addWidget(error);

    m_serverEmpty = Kit::label(QString(), 15, QColor::fromRgba(KitStyle::secondaryColor));
    m_serverEmpty->setObjectName(QStringLiteral("serverEmpty"));
    m_serverEmpty->setAlignment(Qt::AlignCenter);
    m_serverStates->addWidget(centred(m_serverEmpty));

    m_serverList = new RecyclingList;
    m_serverList->setObjectName(QStringLiteral("serverResults"));
    m_serverList->setRowHeight(LibraryStyle::rowHeight);
    m_serverList->setRows(
        [](int) { return new SongTile; }, [this](QWidget* row, int index) { bindServerRow(row, index); });
    m_serverStates->addWidget(m_serverList);
    return m_serverStates;
}

void SearchScreen::refreshLibraryBody()
{
    if (!m_libraryStates)
        return;
    // The spinner while loading, the message when nothing matches, otherwise the list.
    if (m_loading)
        m_libraryStates->setCurrentIndex(0);
    else if (m_localResults.isEmpty())
        m_libraryStates->setCurrentIndex(1);
    else
        m_libraryStates->setCurrentIndex(2);
    // The count is updated even while the list page is hidden, so it is correct when the page is
    // shown.
    m_localList->setCount(int(m_localResults.size()));
    refreshHistoryBar();
}

void SearchScreen::refreshServerBody()
{
    if (!m_serverStates)
        return;
    if (m_serverLoading)
        m_serverStates->setCurrentIndex(0);
    else if (m_serverError)
        m_serverStates->setCurrentIndex(1);
    else if (m_serverResults.isEmpty())
        m_serverStates->setCurrentIndex(2);
    else
        m_serverStates->setCurrentIndex(3);
    // With an error the list gets no rows, so old results never show behind it.
    m_serverList->setCount(m_serverError ? 0 : int(m_serverResults.size()));
}

void SearchScreen::showModeBody(bool animate)
{
    m_modeBar->setCurrent(m_mode, animate);
    QWidget* body = m_bodies->widget(m_mode);
    m_bodies->setCurrentIndex(m_mode);
    // A switch during a switch: the earlier slide ends where it would have.
    if (m_bodySlide)
        m_bodySlide->stop();
    // A stopped slide does not reach its finished handler, so every body's effect and offset are
    // reset here.
    for (int i = 0; i < m_bodies->count(); ++i) {
        m_bodies->widget(i)->setGraphicsEffect(nullptr);
        m_bodies->widget(i)->move(0, 0);
    }
    // Without animation, or when AnimationGate does not allow it, the body simply switches.
    if (!animate || !AnimationGate::allows(this))
        return;
    // The new body fades in and slides in from the reading end.
    auto* effect = new QGraphicsOpacityEffect(body);
    effect->setOpacity(0);
    body->setGraphicsEffect(effect);
    auto* slide = new QVariantAnimation(body);
    slide->setDuration(bodySwitchMs);
    slide->setStartValue(0.0);
    slide->setEndValue(1.0);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    // The sign of the offset: the body slides in from the right in left-to-right and from the left
    // in right-to-left.
    const int direction = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    m_bodySlide = slide;
    connect(slide, &QVariantAnimation::valueChanged, body,
        [body, effect = QPointer<QGraphicsOpacityEffect>(effect), direction](const QVariant& v) {
            // A later switch replaces the effect, and setGraphicsEffect deletes the old one, so
            // the QPointer may be null here.
            if (!effect)
                return;
            const double t = v.toDouble();
            effect->setOpacity(t);
            // Example: left-to-right, 400 px wide, t = 0.5 gives 1 × 0.5 × 0.04 × 400 = 8 px; at t
            // = 1 the body rests at 0.
            body->move(int(direction * (1 - t) * bodySlideShare * body->width()), 0);
        });
    connect(slide, &QVariantAnimation::finished, body, [body] {
        body->setGraphicsEffect(nullptr);
        body->move(0, 0);
    });
    // Deleting itself when stopped nulls m_bodySlide, so the stop check in the next switch only
    // finds a running slide.
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    Motion::track(slide);
}

void SearchScreen::bindLocalRow(QWidget* row, int index)
{
    // An index outside the current results leaves the row unchanged.
    if (index < 0 || index >= m_localResults.size())
        return;
    const LocalSong song = m_localResults[index];
    LocalSongTile::Fields fields = LocalSongTile::playableFields(song, m_player);
    fields.favorite = m_liked.contains(song.id);
    // Captures the index and checks it again at tap time because the results can change in
    // between. The player gets the filtered list, so playback continues through what is shown.
    fields.onTap = [this, index] {
        if (m_player && index < m_localResults.size())
            Guard::start(m_player->playLocalSongs(m_localResults, index));
    };
    // Local rows pass no probe, so liking never saves streamed metadata for them.
    fields.onFavorite = [this, id = song.id] { toggleFavorite(id, std::nullopt); };
    fields.onAddToPlaylist = [this, id = song.id] { Guard::start(addToPlaylist(id, std::nullopt)); };
    fields.onDelete = [this, song] { Guard::start(deleteSong(song)); };
    // An edited tile reloads the library without a folder scan.
    fields.onEdited = [this] { Guard::start(load(false)); };
    static_cast<LocalSongTile*>(row)->set(std::move(fields));
}

void SearchScreen::bindServerRow(QWidget* row, int index)
{
    if (index < 0 || index >= m_serverResults.size())
        return;
    const Song song = m_serverResults[index];
    const std::optional<Song>& current = m_player ? m_player->currentSong() : std::nullopt;
    SongTile::Fields fields;
    fields.song = song;
    // Marked playing only while the player plays and its current song has this id.
    fields.playing = m_player && m_player->playing() && current && current->id == song.id;
    fields.downloaded = m_downloaded.contains(song.id);
    fields.downloading = m_downloading.contains(song.id);
    fields.favorite = m_liked.contains(song.id);
    // Playing passes m_serverResults as it is at tap time, along with the tapped song.
    fields.onTap = [this, song] {
        if (m_player)
            Guard::start(m_player->playSong(song, m_serverResults));
    };
    fields.onDownload = [this, song] { Guard::start(downloadSong(song)); };
    // The song is passed as probe, so liking it can store its metadata when it streams from
    // outside the server.
    fields.onFavorite = [this, song] { toggleFavorite(song.id, song); };
    fields.onAddToPlaylist = [this, song] { Guard::start(addToPlaylist(song.id, song)); };
    static_cast<SongTile*>(row)->set(std::move(fields));
}

// Rebinding redraws the visible rows of both lists from the current state: the playing mark, likes
// and download progress.
void SearchScreen::followPlayer()
{
    if (m_localList)
        m_localList->rebind();
    if (m_serverList)
        m_serverList->rebind();
}

void SearchScreen::retranslate()
{
    m_field->setPlaceholderText(L::of(this, Texts::search_hint));
    PlainText::setToolTip(m_clearButton, L::of(this, Texts::clear));
    m_modeBar->setLabels({L::of(this, Texts::tab_library), L::of(this, Texts::tab_server)});
    m_noResults->setText(L::of(this, Texts::no_results));
    m_serverMessage->setText(L::of(this, Texts::server_unreachable));
    // m_refreshButton is stored as a QWidget but is created as a QPushButton in serverBody.
    static_cast<QPushButton*>(m_refreshButton)->setText(L::of(this, Texts::refresh));
    m_serverEmpty->setText(L::of(this, Texts::server_empty));
    // The history bar's clear button is built with a translated text, so the bar is rebuilt.
    refreshHistoryBar();
    refreshClearButton();
}

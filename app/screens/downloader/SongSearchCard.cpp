/*
 * A card in the downloader panel that searches YouTube or Spotify and hands a chosen result's link
 * to the onPick callback. The source chips, the query field and the go button lead to run(). run()
 * raises a request number and starts runSearch(), which writes its results only if its number is
 * still the latest, so a slower earlier search cannot overwrite a newer one. render() redraws the
 * chips, message, setup button and result rows from the state fields alone. Spotify keys are
 * edited in an overlay dialog, after which a non-empty query is searched again. setBusy() greys
 * the pick buttons while the panel's download runs.
 */
#include "screens/downloader/SongSearchCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/downloader/DownloaderStyle.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/locale/L.h"
#include "services/search/MusicSearch.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/Artwork.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/overlays/DialogContent.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/Overlays.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/text/Label.h"

SongSearchCard::SongSearchCard(
    PreferencesStore& store, QColor accent, std::function<void(const QString&)> onPick, QWidget* parent)
    : DownloaderCard(Tone::glass, accent, parent), m_accent(accent), m_onPick(std::move(onPick)),
      m_search(new MusicSearch(store, this))
{
    setObjectName(QStringLiteral("songSearchCard"));
    const QColor grey = QColor::fromRgba(DownloaderStyle::grey);
    auto* header = new QHBoxLayout;
    m_icon = new QLabel(this);
    header->addWidget(m_icon);
    m_title = Kit::label(QString(), 16, Qt::white, 600, this);
    header->addWidget(m_title, 1);
    m_keys = new IconButton(Icons::vpnKey, this);
    m_keys->setObjectName(QStringLiteral("spotifyKeys"));
    m_keys->setGlyphSize(20);
    m_keys->setFixedSize(28, 28);
    // The key button opens the same Spotify key dialog as the setup button.
    connect(m_keys, &IconButton::clicked, this, [this] { Guard::start(editKeys()); });
    header->addWidget(m_keys);
    body()->addLayout(header);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_youtube = new QPushButton(QStringLiteral("YouTube"), this);
    m_spotify = new QPushButton(QStringLiteral("Spotify"), this);
    m_youtube->setObjectName(QStringLiteral("sourceYouTube"));
    m_spotify->setObjectName(QStringLiteral("sourceSpotify"));
    connect(m_youtube, &QPushButton::clicked, this, [this] { setSource(SearchSource::youtube); });
    connect(m_spotify, &QPushButton::clicked, this, [this] { setSource(SearchSource::spotify); });
    chips->addWidget(m_youtube);
    chips->addWidget(m_spotify);
    chips->addStretch(1);
    body()->addLayout(chips);

    auto* queryRow = new QHBoxLayout;
    queryRow->setSpacing(8);
    m_query = Kit::field(QString(), QString(), this);
    m_query->setObjectName(QStringLiteral("searchQuery"));
    connect(m_query, &QLineEdit::returnPressed, this, &SongSearchCard::run);
    queryRow->addWidget(m_query, 1);
    // The go button and the spinner overlap in the same 42-pixel box. render() shows one or the
    // other.
    auto* goBox = new QWidget(this);
    goBox->setFixedSize(42, 42);
    m_go = new IconButton(Icons::search, goBox);
    m_go->setObjectName(QStringLiteral("searchButton"));
    m_go->setGeometry(0, 0, 42, 42);
    connect(m_go, &IconButton::clicked, this, &SongSearchCard::run);
    m_spinner = new BusySpinner(18, goBox, 42);
    m_spinner->move(0, 0);
    queryRow->addWidget(goBox);
    body()->addLayout(queryRow);

    m_message = Kit::label(QString(), DownloaderStyle::textPx, grey, 400, this);
    m_message->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("searchMessage"));
    body()->addWidget(m_message);
    m_setup = Kit::textButton(QString(), accent, this);
    m_setup->setObjectName(QStringLiteral("spotifySetup"));
    connect(m_setup, &QPushButton::clicked, this, [this] { Guard::start(editKeys()); });
    body()->addWidget(m_setup, 0, Qt::AlignLeading);

    m_list = new QScrollArea(this);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The scroll area takes ownership of this widget through setWidget().
    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    m_list->setWidget(rows);
    body()->addWidget(m_list);
    // Texts are not set here. LocaleBinding calls its callback once at attach, and that first call
    // translates and renders the initial state.
    recolour();
    // A new language changes the texts in place: the query and the results stay.
    LocaleBinding::attach(this, [this] {
        retranslate();
        render();
    });
}

// render() runs too, because the chips and the pick buttons in each row carry the accent.
void SongSearchCard::setAccent(const QColor& accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    DownloaderCard::setAccent(accent);
    recolour();
    render();
}

void SongSearchCard::recolour()
{
    m_icon->setPixmap(Icons::pixmap(Icons::search, 22, m_accent));
    m_go->setCircle(m_accent);
    m_go->setIconColor(Kit::onAccent(m_accent));
    m_spinner->setColor(Kit::onAccent(m_accent));
    m_setup->setStyleSheet(Kit::textButtonStyle(m_accent));
}

void SongSearchCard::retranslate()
{
    PlainText::set(m_title, L::of(this, Texts::dl_search_title));
    PlainText::setToolTip(m_keys, L::of(this, Texts::dl_spotify_keys_title));
    m_query->setPlaceholderText(L::of(this, Texts::dl_search_hint));
    m_setup->setText(L::of(this, Texts::dl_spotify_setup));
}

SongSearchCard::~SongSearchCard()
{
    // Closes the search service before the card's children, including m_search, are destroyed.
    m_search->close();
}

// The pointers are QPointers because render() deletes rows, so an entry may already be null.
void SongSearchCard::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    for (const QPointer<IconButton>& button : m_rowButtons)
        if (button)
            button->setEnabled(!busy);
}

void SongSearchCard::styleChip(QPushButton* chip, bool selected)
{
    chip->setFont(Fonts::text(13, 600));
    chip->setCursor(Qt::PointingHandCursor);
    // An unselected chip gets a faint translucent white fill, written with its alpha as HexArgb.
    const QColor fill = selected ? m_accent : QColor(255, 255, 255, 22);
    const QColor text = selected ? Kit::onAccent(m_accent) : QColor(Qt::white);
    chip->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid rgba(255,255,255,30);"
                       " border-radius: 14px; padding: 5px 14px; }")
            .arg(text.name(), fill.name(QColor::HexArgb)));
    chip->setChecked(selected);
}

// Switching source discards the old results and error. A non-empty query is searched again on the
// new source.
void SongSearchCard::setSource(SearchSource source)
{
    if (source == m_source)
        return;
    m_source = source;
    m_results.clear();
    m_errorKey.reset();
    m_searched = false;
    render();
    if (!m_query->text().trimmed().isEmpty())
        run();
}

void SongSearchCard::run()
{
    const QString query = m_query->text().trimmed();
    if (query.isEmpty())
        return;
    // Takes focus off the field, for example to let a soft keyboard close.
    m_query->clearFocus();
    // Each run gets a new number. runSearch() compares it with m_requestId to tell whether it is
    // still the latest.
    const int request = ++m_requestId;
    m_loading = true;
    m_searched = true;
    m_errorKey.reset();
    m_results.clear();
    render();
    Guard::start(runSearch(query, request));
}

QCoro::Task<> SongSearchCard::runSearch(QString query, int request)
{
    // The guard tells whether the card is still around after the await.
    PageGuard guard(this);
    QList<SearchResult> found;
    std::optional<QString> error;
    try {
        auto task = m_search->search(m_source, query);
        found = co_await std::move(task);
    } catch (const MusicSearchException& e) {
        error = e.key();
    } catch (...) {
        IgnoredError::note(std::current_exception(), "anything else is shown as the general search failure");
        error = QStringLiteral("dl_search_error");
    }
    // Drops the outcome if the card is gone or a newer run started. For example, if run 4 finishes
    // after run 5 began, m_requestId is 5 and run 4 returns, leaving the loading state to run 5.
    if (!guard || request != m_requestId)
        co_return;
    // An error shows no results even if some were found.
    m_results = error ? QList<SearchResult>() : found;
    m_errorKey = error;
    m_loading = false;
    render();
}

QCoro::Task<> SongSearchCard::editKeys()
{
    // The guard works across profiles, so the dialog can open even when the card is not on screen.
    const PageGuard guard = PageGuard::acrossProfiles(this);
    auto reading = m_search->spotifyKeys();
    const std::optional<MusicSearch::Keys> keys = co_await std::move(reading);
    // The keys are asked for while the card lives, shown or not.
    if (!guard.page())
        co_return;
    auto* dialog = new DialogContent(L::of(this, Texts::dl_spotify_keys_title));
    dialog->setObjectName(QStringLiteral("spotifyKeysDialog"));
    QLabel* explanation = Kit::label(
        L::of(this, Texts::dl_spotify_keys_body), DownloaderStyle::textPx, QColor(0xE0, 0xE0, 0xE0), 400, dialog);
    explanation->setWordWrap(true);
    dialog->body()->addWidget(explanation);
    // Pre-fills the dialog with the stored keys when there are any.
    QLineEdit* id = Kit::field(keys ? keys->first : QString(), L::of(this, Texts::dl_spotify_client_id), dialog);
    QLineEdit* secret =
        Kit::field(keys ? keys->second : QString(), L::of(this, Texts::dl_spotify_client_secret), dialog);
    id->setObjectName(QStringLiteral("clientId"));
    secret->setObjectName(QStringLiteral("clientSecret"));
    secret->setEchoMode(QLineEdit::Password);
    dialog->body()->addWidget(id);
    dialog->body()->addWidget(secret);
    QPushButton* cancel = dialog->addButton(L::of(this, Texts::cancel));
    QPushButton* save = dialog->addButton(L::of(this, Texts::dl_save), true, m_accent);
    save->setObjectName(QStringLiteral("save"));
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { Overlays::close(dialog); });
    // Save closes the dialog with the id and secret as a two-item string list, which the code
    // after the await reads.
    connect(save, &QPushButton::clicked, dialog, [dialog, id, secret] {
        Overlays::close(dialog, QStringList{id->text(), secret->text()});
    });
    Completion closed = Overlays::dialog(this, dialog);
    const QVariant answer = co_await closed;
    // Stops if the dialog was dismissed or the card went away while it was open.
    if (Overlays::dismissed(answer) || !guard.page())
        co_return;
    const QStringList values = answer.toStringList();
    // value() gives an empty string for a missing entry, so a short list still saves.
    auto saving = m_search->saveSpotifyKeys(values.value(0), values.value(1));
    co_await std::move(saving);
    if (guard && !m_query->text().trimmed().isEmpty())
        run();
}

// Shows given results as if a search had finished, without running one. m_requestId is not
// touched, so a search still in flight overwrites these when it ends.
void SongSearchCard::showPreview(const QList<SearchResult>& results, const std::optional<QString>& errorKey)
{
    m_results = results;
    m_errorKey = errorKey;
    m_searched = true;
    m_loading = false;
    render();
}

// Joins the artist and the duration. For example, 215000 ms becomes 215 s and then "3:35", so the
// result reads "Artist  ·  3:35". Either part is left out when missing, and seconds are truncated.
QString SongSearchCard::subtitleOf(const SearchResult& result)
{
    QStringList parts;
    if (!result.artist.isEmpty())
        parts.append(result.artist);
    if (result.durationMs) {
        const qint64 seconds = *result.durationMs / 1000;
        parts.append(QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0')));
    }
    return parts.join(QStringLiteral("  ·  "));
}

QWidget* SongSearchCard::row(const SearchResult& result)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("searchResult"));
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    layout->addWidget(new Artwork(
        std::nullopt, result.thumbnailUrl, DownloaderStyle::thumbnailSide, DownloaderStyle::thumbnailRadius, line));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = Kit::label(result.title, DownloaderStyle::textPx, Qt::white, 600, line);
    title->setWordWrap(true);
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(title);
    const QString subtitle = subtitleOf(result);
    if (!subtitle.isEmpty())
        texts->addWidget(
            Kit::label(subtitle, DownloaderStyle::smallPx, QColor::fromRgba(DownloaderStyle::grey), 400, line));
    layout->addLayout(texts, 1);
    auto* pick = new IconButton(Icons::download, line);
    pick->setObjectName(QStringLiteral("pick"));
    pick->setIconColor(m_accent);
    PlainText::setToolTip(pick, L::of(this, Texts::dl_download));
    // New rows take the current busy state, because setBusy() only reaches buttons that already
    // exist.
    pick->setEnabled(!m_busy);
    // The link is copied into the lambda so the click does not depend on the result list, which is
    // replaced on each render.
    const QString link = result.link;
    connect(pick, &IconButton::clicked, this, [this, link] {
        if (m_onPick)
            m_onPick(link);
    });
    m_rowButtons.append(pick);
    layout->addWidget(pick);
    return line;
}

void SongSearchCard::render()
{
    styleChip(m_youtube, m_source == SearchSource::youtube);
    styleChip(m_spotify, m_source == SearchSource::spotify);
    m_keys->setVisible(m_source == SearchSource::spotify);
    m_go->setEnabled(!m_loading);
    m_go->setIconName(m_loading ? QString() : Icons::search);
    m_spinner->setVisible(m_loading);
    QString message;
    if (m_errorKey)
        message = L::ofRuntimeKey(this, *m_errorKey);
    else if (m_searched && !m_loading && m_results.isEmpty())
        message = L::of(this, Texts::dl_search_empty);
    PlainText::set(m_message, message);
    m_message->setVisible(!message.isEmpty());
    // The setup button appears only for the bad-keys error.
    m_setup->setVisible(m_errorKey == QStringLiteral("dl_spotify_bad_keys"));

    // Deletes the old rows and forgets their buttons before the current results are drawn again.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rowButtons.clear();
    for (const SearchResult& result : m_results)
        m_rows->addWidget(row(result));
    m_list->setVisible(!m_results.isEmpty());
    // The list grows with its rows up to DownloaderStyle::resultsMax. Past that height it scrolls.
    const int wanted = m_rows->sizeHint().height();
    m_list->setFixedHeight(std::min(wanted, DownloaderStyle::resultsMax));
}

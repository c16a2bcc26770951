/*
 * Builds a scrolling page of release-note cards and fills it from two loads started together on
 * first show, one local and one remote. Both loads go through loadQuietly, which turns any
 * exception into an empty optional, so a failure leaves the spinner turning. A local result is
 * drawn only while no remote result has been drawn, and a remote result replaces whatever is
 * shown. Both results are dropped once the page guard reports the page gone. present clears the
 * old cards, builds one per entry with card, then swaps the spinner for the scroll area.
 */
#include "screens/updates/ReleaseNotesScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QCoroTask>

#include "screens/updates/ReleaseNoteParts.h"
#include "services/common/IgnoredError.h"
#include "services/locale/L.h"
#include "services/locale/LocaleScope.h"
#include "widgets/backdrop/AppBackground.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/text/Label.h"
#include "widgets/kit/pages/LibraryTopBar.h"

namespace {

// The load's result, or none when it failed (a missing asset keeps the spinner).
QCoro::Task<std::optional<QList<ReleaseNotes>>> loadQuietly(ReleaseNotes::Sources sources, bool remote)
{
    // Exceptions from starting the load and from awaiting it are both caught below, so callers
    // only ever see a list or nullopt.
    try {
        auto loading = ReleaseNotes::load(std::move(sources), remote);
        QList<ReleaseNotes> notes = co_await std::move(loading);
        co_return notes;
    } catch (...) {
        IgnoredError::note(std::current_exception(), "any failure keeps the spinner, as a missing asset does");
        co_return std::nullopt;
    }
}

} // namespace

ReleaseNotesScreen::ReleaseNotesScreen(ReleaseNotes::Sources sources, QWidget* parent)
    : QWidget(parent), m_sources(std::move(sources))
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    LibraryTopBar::addTitled(layout, L::of(parent, Texts::release_notes));

    // Visible from construction until present first runs; a load that fails never hides it.
    m_spinner = new BusySpinner(32, body);
    m_spinner->setObjectName(QStringLiteral("spinner"));
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter | Qt::AlignTop);

    auto* area = new QScrollArea(body);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent so the AppBackground behind shows through both the scroll area and the content
    // widget inside its viewport.
    area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* outer = new QWidget;
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(16, 8, 16, 24);
    m_list = new QWidget(outer);
    m_list->setMaximumWidth(maxListWidth);
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_cards = new QVBoxLayout(m_list);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(12);
    // This stretch stays as the last item: present inserts cards before it and removes everything
    // except it.
    m_cards->addStretch(1);
    // Full width up to the limit, centred beyond it.
    centre->addStretch(1);
    // With a factor of 1000 against the side stretches' 1 each, the list takes nearly all spare
    // width until maxListWidth caps it; the side stretches then split the remainder.
    centre->addWidget(m_list, 1000);
    centre->addStretch(1);
    area->setWidget(outer);
    // Hidden until present finds it again by the object name set next.
    area->hide();
    area->setObjectName(QStringLiteral("list"));
    layout->addWidget(area, 1);
    layout->addStretch(0);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(new AppBackground(body, this));
}

void ReleaseNotesScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loads start on the first show rather than at construction, so a page that is built but never
    // shown fetches nothing, and later shows reuse what is already loaded.
    if (!m_started) {
        m_started = true;
        startLoads();
    }
}

void ReleaseNotesScreen::startLoads()
{
    // Created before either callback can run; both callbacks test it to skip work once the page is
    // gone.
    m_guard.emplace(this);
    // Both at once: the local notes need not wait for the service's time limit.
    auto local = loadQuietly(m_sources, false);
    QCoro::connect(std::move(local), this, [this](std::optional<QList<ReleaseNotes>> notes) {
        // Without the m_remoteShown test, local notes arriving after the remote ones would
        // overwrite the newer remote list.
        if (notes && !m_remoteShown && *m_guard)
            present(*notes);
    });
    auto remote = loadQuietly(m_sources, true);
    QCoro::connect(std::move(remote), this, [this](std::optional<QList<ReleaseNotes>> notes) {
        // Set even on failure or when the page is gone, so remoteDone means the answer came back,
        // not that it was shown.
        m_remoteDone = true;
        if (!notes || !*m_guard)
            return;
        m_remoteShown = true;
        present(*notes);
    });
}

void ReleaseNotesScreen::present(const QList<ReleaseNotes>& notes)
{
    m_shown = notes;
    // Takes items from the front until only the trailing stretch is left, deleting each card
    // widget together with its layout item.
    while (m_cards->count() > 1) {
        QLayoutItem* item = m_cards->takeAt(0);
        delete item->widget();
        delete item;
    }
    const QString language = LocaleScope::codeOf(this);
    const QColor accent = Kit::accent(this);
    for (qsizetype i = 0; i < notes.size(); ++i)
        m_cards->insertWidget(int(i), card(notes[i], language, accent));
    m_spinner->hide();
    if (auto* area = findChild<QScrollArea*>(QStringLiteral("list")))
        area->show();
}

QWidget* ReleaseNotesScreen::card(const ReleaseNotes& entry, const QString& language, const QColor& accent)
{
    // Parented to m_list so it lives with the list until the next present removes it; the version
    // is in the accent at weight 700 on the left, the dimmed date is vertically centred on the
    // right, and below come the bullet lines in the page's language.
    auto* card = new CardPanel(m_list);
    card->setObjectName(QStringLiteral("versionCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 18);
    layout->setSpacing(8);
    auto* head = new QHBoxLayout;
    QLabel* version = Kit::label(entry.version, 20, accent, 700, card);
    version->setObjectName(QStringLiteral("version"));
    head->addWidget(version, 1);
    QLabel* date = Kit::label(entry.date, 13, QColor::fromRgba(ReleaseNoteParts::dimColor), 400, card);
    date->setObjectName(QStringLiteral("date"));
    head->addWidget(date, 0, Qt::AlignVCenter);
    layout->addLayout(head);
    for (const QString& line : entry.linesFor(language))
        layout->addWidget(ReleaseNoteParts::bulletRow(line, accent, card));
    return card;
}

/*
 * Builds the Downloader tab's widgets inside a scroll area and keeps them in step with a
 * DownloadFlow that does the actual work. The constructor gives the flow a set of hooks so it can
 * ask for visibility, texts, toasts, dialogs, the clipboard and focus changes without knowing any
 * widget. build() recreates the whole content widget except the search card, which is carried
 * over, and ends by calling refresh(). refresh() runs on each flow change and whenever the width
 * crosses the wide limit. It updates busy state and the progress card, and it replaces the
 * summary, error-log and quota slots only when their text signature differs. An accent change or a
 * language change both go through build().
 */
#include "screens/downloader/SongDownloaderPanel.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "screens/downloader/BetaBadge.h"
#include "screens/downloader/DownloadProgressBar.h"
#include "screens/downloader/DownloaderCard.h"
#include "screens/downloader/DownloaderDialogs.h"
#include "screens/downloader/DownloaderStyle.h"
#include "screens/downloader/SongSearchCard.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/downloads/DownloadFlow.h"
#include "services/locale/L.h"
#include "services/media/PictureCaches.h"
#include "services/media/PictureScope.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/kit/text/Label.h"
#include "widgets/kit/controls/EdgeKeys.h"

namespace {

// The header title is a fixed string and is not looked up through L like the other texts.
const QString songDownloaderTitle = QStringLiteral("Song Downloader");

} // namespace

SongDownloaderPanel::SongDownloaderPanel(DownloadService* downloads, AccountService* accounts, SettingsService settings,
    DownloaderProgress* progress, QString toolsFolder, QColor accent, QWidget* parent)
    : QWidget(parent), m_store(settings.store()), m_accounts(accounts), m_accent(accent)
{
    setObjectName(QStringLiteral("songDownloaderPanel"));
    setAttribute(Qt::WA_NoSystemBackground);
    DownloadFlowHooks hooks;
    // Alive and mounted: a tab behind another is still shown, whatever the profile.
    hooks.shown = [this] { return PageGuard::isMounted(this); };
    // The flow passes string keys rather than TextKey values, so they go through the runtime-key
    // lookup.
    hooks.text = [this](const QString& key, const L::Params& params) { return L::ofRuntimeKey(this, key, params); };
    hooks.toast = [this](const QString& text) { MessageBar::show(this, text); };
    hooks.showDisclaimer = [this](bool requireAccept) {
        return DownloaderDialogs::disclaimer(this, m_accent, requireAccept);
    };
    hooks.askPlaylist = [this](QString name, QString kind) {
        return DownloaderDialogs::collection(this, m_accent, name, kind);
    };
    hooks.showLimitDialog = [this](bool collections) { return DownloaderDialogs::limit(this, m_accent, collections); };
    hooks.clipboardText = [] { return QGuiApplication::clipboard()->text(); };
    hooks.setClipboard = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    // The flow may call this before build() has created the link field, hence the null check.
    hooks.dropFocus = [this] {
        if (m_link)
            m_link->clearFocus();
    };
    // The flow must exist before build(), because linkRow() reads m_flow->link() and connects the
    // field to the flow.
    m_flow = new DownloadFlow(downloads, accounts, std::move(settings), PictureScope::of(this).covers(),
        std::move(hooks), progress, std::move(toolsFolder), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("downloaderScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clears the backgrounds of the scroll area, its viewport and the content widget so the
    // panel's own background shows through.
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    EdgeKeys::install(m_scroll);
    outer->addWidget(m_scroll);
    // build() needs m_scroll in place, since it swaps the scroll area's widget and reads its
    // scroll bar.
    build();
    connect(m_flow, &DownloadFlow::changed, this, &SongDownloaderPanel::refresh);
    // The comparison keeps the field alone when the change came from the user's own typing.
    // Calling setText there would move the cursor to the end while they edit.
    connect(m_flow, &DownloadFlow::linkChanged, this, [this] {
        if (m_link && m_link->text() != m_flow->link())
            m_link->setText(m_flow->link());
    });
    // A new language rebuilds the texts; the binding's first call comes now and is not needed.
    LocaleBinding::attach(this, [this, first = true]() mutable {
        if (!first)
            build();
        first = false;
    });
    // The shell makes the page once, at start: that is its first showing.
    m_flow->start();
}

SongDownloaderPanel::~SongDownloaderPanel() = default;

QString SongDownloaderPanel::t(TextKey key, const QList<std::pair<QString, QString>>& params) const
{
    return L::of(this, key, params);
}

void SongDownloaderPanel::setAccent(const QColor& accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    build();
}

void SongDownloaderPanel::build()
{
    // Replacing the scroll area's widget resets the scroll position, so it is read here and
    // restored further down.
    const int keptScroll = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // The new slots start empty. Cleared signatures make fill() build their content again, because
    // a kept signature would match and leave the new slots blank.
    m_summarySignature.clear();
    m_logSignature.clear();
    m_quotaSignature.clear();
    // Has no parent until setWidget() below hands it to the scroll area. The builders that follow
    // parent their widgets to m_content, so it must be assigned first.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("downloaderContent"));
    auto* column = new QVBoxLayout(m_content);
    const int pad = DownloaderStyle::pagePadding;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(DownloaderStyle::cardGap);
    column->addWidget(header());
    column->addWidget(linkRow());
    // The search card lives through rebuilds: its query, results and a search in flight stay.
    if (!m_search) {
        m_search = new SongSearchCard(
            m_store, m_accent,
            [this](const QString& link) {
                m_flow->setLink(link);
                Guard::start(m_flow->download());
            },
            m_content);
    } else {
        // Moves the card out of the old content before that content is deleted below; otherwise it
        // would be destroyed with it.
        m_search->setParent(m_content);
        m_search->setAccent(m_accent);
    }
    column->addWidget(m_search);
    column->addWidget(progressCard());
    m_summarySlot = new QWidget(m_content);
    m_logSlot = new QWidget(m_content);
    m_quotaSlot = new QWidget(m_content);
    for (QWidget* slot : {m_summarySlot, m_logSlot, m_quotaSlot}) {
        auto* layout = new QVBoxLayout(slot);
        layout->setContentsMargins(0, 0, 0, 0);
        slot->hide();
    }
    column->addWidget(m_summarySlot);
    column->addWidget(m_logSlot);
    column->addWidget(instructions());
    column->addWidget(disclaimerCard());
    column->addWidget(m_quotaSlot);
    column->addStretch(1);
    // Deleting the old content also deletes the link field, buttons and slots from the previous
    // build. The members now point at the widgets just made.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(m_content);
    // setParent() hides a widget, so the reused card has to be shown again.
    m_search->show();
    m_scroll->verticalScrollBar()->setValue(keptScroll);
    // Fills the freshly built widgets from the flow's current state.
    refresh();
}

// Refreshes only when the width crosses DownloaderStyle::wideFrom, not on every pixel of a resize.
void SongDownloaderPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= DownloaderStyle::wideFrom;
    if (wide != m_wide) {
        m_wide = wide;
        refresh();
    }
}

QWidget* SongDownloaderPanel::header()
{
    auto* box = new QWidget(m_content);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto* tile = new QLabel(box);
    const int side = DownloaderStyle::headerTile;
    tile->setFixedSize(side, side);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(Icons::pixmap(Icons::download, 28, Kit::onAccent(m_accent)));
    tile->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }").arg(m_accent.name()));
    row->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(Kit::label(songDownloaderTitle, DownloaderStyle::titlePx, Qt::white, 700, box));
    titleRow->addWidget(new BetaBadge(box), 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    QLabel* hint =
        Kit::label(t(Texts::dl_paste_hint), DownloaderStyle::textPx, QColor::fromRgba(DownloaderStyle::grey), 400, box);
    hint->setWordWrap(true);
    // Caps the hint at two lines of text plus two pixels.
    hint->setMaximumHeight(hint->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(hint);
    row->addLayout(texts, 1);
    return box;
}

QWidget* SongDownloaderPanel::linkRow()
{
    auto* box = new QWidget(m_content);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* icon = new QLabel(box);
    icon->setPixmap(Icons::pixmap(Icons::link, 24, QColor::fromRgba(DownloaderStyle::grey)));
    row->addWidget(icon);
    m_link = Kit::field(m_flow->link(), t(Texts::dl_paste_hint), box);
    m_link->setObjectName(QStringLiteral("linkField"));
    m_link->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    // The paste icon sits inside the field at its trailing edge.
    m_paste = m_link->addAction(Icons::icon(Icons::contentPaste, Qt::white, 20), QLineEdit::TrailingPosition);
    m_paste->setObjectName(QStringLiteral("paste"));
    m_paste->setToolTip(PlainText::toolTipOf(t(Texts::dl_paste)));
    connect(m_paste, &QAction::triggered, this, &SongDownloaderPanel::paste);
    // textEdited fires only on user edits, not on setText(), so the flow's own link updates do not
    // echo back into it.
    connect(m_link, &QLineEdit::textEdited, m_flow, &DownloadFlow::setLink);
    connect(m_link, &QLineEdit::returnPressed, this, [this] { Guard::start(m_flow->download()); });
    row->addWidget(m_link, 1);
    m_download = Kit::filledButton(t(Texts::dl_download), m_accent, box);
    m_download->setObjectName(QStringLiteral("download"));
    m_download->setMinimumWidth(110);
    connect(m_download, &QPushButton::clicked, this, [this] { Guard::start(m_flow->download()); });
    // The spinner is a child of the button. refresh() centres it and clears the button text while
    // a download runs.
    m_downloadSpinner = new BusySpinner(18, m_download);
    m_downloadSpinner->setColor(Kit::onAccent(m_accent));
    row->addWidget(m_download);
    return box;
}

void SongDownloaderPanel::paste()
{
    // The flow reads the clipboard through the clipboardText hook set in the constructor.
    m_flow->paste();
}

QWidget* SongDownloaderPanel::progressCard()
{
    auto* card = new DownloaderCard(DownloaderCard::Tone::glass, m_accent, m_content);
    card->setObjectName(QStringLiteral("progressCard"));
    auto* top = new QHBoxLayout;
    m_progressLine = Kit::label(QString(), DownloaderStyle::textPx, Qt::white, 600, card);
    m_progressLine->setObjectName(QStringLiteral("progressLine"));
    m_timeLeft = Kit::label(QString(), DownloaderStyle::textPx, m_accent, 600, card);
    m_timeLeft->setObjectName(QStringLiteral("timeLeft"));
    top->addWidget(m_progressLine, 1);
    top->addWidget(m_timeLeft);
    card->body()->addLayout(top);
    m_bar = new DownloadProgressBar(DownloaderStyle::progressHeight, card);
    m_bar->setAccent(m_accent);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    card->body()->addWidget(m_bar);
    auto* status = new ElidedText(DownloaderStyle::smallPx + 1, 400, QColor::fromRgba(DownloaderStyle::grey), card);
    // A minimum width of 1 lets the status text shrink and elide instead of widening the card.
    status->setMinimumWidth(1);
    status->setObjectName(QStringLiteral("status"));
    m_status = status;
    card->body()->addWidget(m_status);
    m_progress = card;
    return card;
}

std::optional<double> SongDownloaderPanel::remaining(
    const std::optional<QDateTime>& startedAt, std::optional<double> overall, const QDateTime& now)
{
    if (!startedAt || !overall || *overall < 0.03 || *overall >= 1)
        return std::nullopt;
    const double elapsed = startedAt->msecsTo(now) / 1000.0;
    if (elapsed < 2)
        return std::nullopt;
    return elapsed * (1 - *overall) / *overall;
}

QString SongDownloaderPanel::fmtDuration(double seconds)
{
    // Negative input counts as zero and fractions are dropped. So 3725.9 gives h 1, m 2, s 5,
    // which prints as "1:02:05", and 65 prints as "1:05".
    const qint64 whole = qint64(std::floor(std::max(0.0, seconds)));
    const qint64 h = whole / 3600;
    const qint64 m = whole / 60 % 60;
    const qint64 s = whole % 60;
    const auto two = [](qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (h == 0)
        return QString::number(m) + QLatin1Char(':') + two(s);
    return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
}

QString SongDownloaderPanel::progressLine() const
{
    const DownloadFlowState& s = m_flow->state();
    QStringList parts;
    // The song count is shown only when a run has more than one song.
    if (s.total > 1)
        parts.append(t(Texts::dl_progress_songs,
            {{QStringLiteral("done"), QString::number(s.done)}, {QStringLiteral("total"), QString::number(s.total)}}));
    if (const std::optional<double> overall = m_flow->overall())
        parts.append(QLatin1Char('%') + QString::number(DownloadFlow::percent(*overall)));
    // When neither a count nor a fraction is known, the line reads as the preparing text.
    return parts.isEmpty() ? t(Texts::dl_preparing) : parts.join(QStringLiteral("  ·  "));
}

std::optional<QString> SongDownloaderPanel::timeLeft() const
{
    const std::optional<double> left =
        remaining(m_flow->state().startedAt, m_flow->overall(), QDateTime::currentDateTime());
    if (!left)
        return std::nullopt;
    return t(Texts::dl_time_left, {{QStringLiteral("time"), fmtDuration(*left)}});
}

void SongDownloaderPanel::updateProgress()
{
    const DownloadFlowState& s = m_flow->state();
    // The card is shown only while the flow has a status. Without one, nothing else is updated.
    m_progress->setVisible(s.status.has_value());
    if (!s.status)
        return;
    PlainText::set(m_progressLine, progressLine());
    const std::optional<QString> left = timeLeft();
    PlainText::set(m_timeLeft, left.value_or(QString()));
    m_timeLeft->setVisible(left.has_value());
    m_bar->setValue(m_flow->overall());
    const QString status = *s.status;
    m_status->setText(status);
    PlainText::setToolTip(m_status, status);
}

// The signature stands for a slot's content. An unchanged value leaves the slot alone, and an
// empty value clears and hides it.
void SongDownloaderPanel::fill(
    QWidget* slot, QString& signature, const QString& now, QWidget* (SongDownloaderPanel::*make)())
{
    if (now == signature)
        return;
    signature = now;
    QLayout* layout = slot->layout();
    // Removes and deletes every widget the slot holds before anything new goes in.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A member-function pointer picks which card builder runs for this slot.
    QWidget* made = now.isEmpty() ? nullptr : (this->*make)();
    if (made) {
        made->setParent(slot);
        layout->addWidget(made);
        made->show();
    }
    slot->setVisible(made != nullptr);
}

void SongDownloaderPanel::refresh()
{
    // refresh() works on the widgets made by build(), so it does nothing until a content widget
    // exists.
    if (!m_content)
        return;
    const DownloadFlowState& s = m_flow->state();
    m_link->setEnabled(!s.busy);
    m_paste->setEnabled(!s.busy);
    m_download->setEnabled(!s.busy);
    // The text is cleared while busy so that only the centred spinner shows on the button.
    m_download->setText(s.busy ? QString() : t(Texts::dl_download));
    m_downloadSpinner->setVisible(s.busy);
    m_downloadSpinner->move((m_download->width() - m_downloadSpinner->width()) / 2,
        (m_download->height() - m_downloadSpinner->height()) / 2);
    m_search->setBusy(s.busy);
    updateProgress();
    // Counts and failed names are joined with the 0x1f unit separator. For example, 3 of 5 with
    // two failures gives "3/5/" plus the two names, and any change in them rebuilds the card. The
    // summary stays empty while busy or when nothing failed.
    const QString summary = !s.busy && !s.summaryFailed.isEmpty()
        ? QStringLiteral("%1/%2/").arg(s.summaryOk).arg(s.summaryTotal) + s.summaryFailed.join(QChar(0x1f))
        : QString();
    fill(m_summarySlot, m_summarySignature, summary, &SongDownloaderPanel::summaryCard);
    // The error log is built only when the flow reports a staff account and there are errors.
    const QString log = m_flow->isStaff() && !s.errorLog.isEmpty() ? s.errorLog.join(QChar(0x1f)) : QString();
    fill(m_logSlot, m_logSignature, log, &SongDownloaderPanel::errorLogCard);
    fill(m_quotaSlot, m_quotaSignature, quotaSignature(), &SongDownloaderPanel::quotaArea);
}

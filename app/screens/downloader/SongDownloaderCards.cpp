// The downloader panel's cards below the progress: summary, error log, how-to steps, legal
// notice, and the quota area with the today card, the premium card and the video section.
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include "models/account/AppUser.h"
#include "screens/downloader/DownloadProgressBar.h"
#include "screens/downloader/DownloaderCard.h"
#include "screens/downloader/DownloaderDialogs.h"
#include "screens/downloader/DownloaderStyle.h"
#include "screens/downloader/SongDownloaderPanel.h"
#include "services/accounts/AccountService.h"
#include "services/common/Guard.h"
#include "services/downloads/DownloadFlow.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/FormControls.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/text/Label.h"

namespace {

// A button whose text wraps onto more lines when its column is narrow.
class WrapButton : public QPushButton {
public:
    // The button draws no text of its own. An icon and a word-wrapped label sit between equal
    // stretches in a child layout, which keeps the pair centred at any width.
    WrapButton(const QString& text, const QString& icon, const QColor& color, QWidget* parent) : QPushButton(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 9, 16, 9);
        row->setSpacing(8);
        row->addStretch(1);
        auto* mark = new QLabel(this);
        mark->setPixmap(Icons::pixmap(icon, 18, color));
        row->addWidget(mark);
        m_text = Kit::label(text, DownloaderStyle::textPx, color, 600, this);
        m_text->setWordWrap(true);
        m_text->setAlignment(Qt::AlignCenter);
        row->addWidget(m_text, 0);
        row->addStretch(1);
        for (QLabel* label : {mark, m_text})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Height-for-width lets the parent layout give the button more height as the label wraps
        // onto extra lines.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    QString shownText() const { return m_text->text(); }
    // The size hints come from the child layout, because the button has no text of its own to
    // measure.
    QSize sizeHint() const override { return layout()->totalSizeHint(); }
    QSize minimumSizeHint() const override { return layout()->totalMinimumSize(); }
    bool hasHeightForWidth() const override { return true; }
    // For a given width, the layout reports the height that its wrapped label needs.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

private:
    QLabel* m_text;
};

// Lets a quota column be as wide as its neighbour, whatever its content would like.
void equalColumn(QWidget* column)
{
    QSizePolicy policy = column->sizePolicy();
    // Ignored removes the column's size hint from horizontal sizing. Two columns added with equal
    // stretch then split the row evenly.
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    column->setSizePolicy(policy);
}

QLabel* glyph(const QString& icon, int px, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(icon, px, color));
    // The label is four pixels larger than the icon and centres the pixmap, leaving two pixels of
    // space on each side.
    label->setFixedSize(px + 4, px + 4);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* wrapped(const QString& text, int px, const QColor& color, int weight, QWidget* parent)
{
    QLabel* label = Kit::label(text, px, color, weight, parent);
    label->setWordWrap(true);
    return label;
}

// Selectable plain text in a box that scrolls past `maxHeight`.
QTextEdit* textBox(const QString& text, int maxHeight, bool mono, QWidget* parent)
{
    auto* box = new QTextEdit(parent);
    box->setReadOnly(true);
    box->setPlainText(text);
    box->setFrameShape(QFrame::NoFrame);
    const QFont font = mono ? Fonts::mono(DownloaderStyle::smallPx) : Fonts::text(DownloaderStyle::textPx);
    box->setFont(font);
    // A log line is read whole: it scrolls sideways instead of wrapping at the box's edge.
    if (mono) {
        box->setLineWrapMode(QTextEdit::NoWrap);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    box->setStyleSheet(
        QStringLiteral("QTextEdit { color: white; background: rgba(0,0,0,60); border-radius: 8px; padding: 6px; }"));
    // The height is estimated from the line count: lines times the font's line spacing, plus 24
    // pixels of padding, plus the sideways scroll bar in mono mode. For example, 3 lines at a
    // spacing of 17 in a plain box want 75 pixels, and maxHeight caps that.
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    // Leaves room for the horizontal scroll bar that NoWrap may show, so the bar does not cover
    // the last line.
    const int sideways = mono ? box->horizontalScrollBar()->sizeHint().height() : 0;
    const int wanted = lines * QFontMetrics(font).lineSpacing() + 24 + sideways;
    box->setFixedHeight(std::min(wanted, maxHeight));
    return box;
}

// Runs `action` on a click anywhere on the watched widget.
class ClickFilter : public QObject {
public:
    // The filter is parented to the watched widget, so it is deleted along with it.
    ClickFilter(QWidget* watched, std::function<void()> action) : QObject(watched), m_action(std::move(action))
    {
        watched->installEventFilter(this);
        watched->setCursor(Qt::PointingHandCursor);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Any mouse-button release runs the action and is consumed. Every other event passes
        // through to the widget.
        if (event->type() == QEvent::MouseButtonRelease) {
            m_action();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

// A card whose height follows its width at 16:9.
class WideBox : public DownloaderCard {
public:
    WideBox(const QColor& accent, QWidget* parent) : DownloaderCard(Tone::glass, accent, parent)
    {
        setMinimumHeight(120);
    }

protected:
    // Holds the minimum height at 9/16 of the width, but never below 120. A width of 400 gives
    // 225, and a width of 160 gives 90, which is raised to 120.
    void resizeEvent(QResizeEvent* event) override
    {
        DownloaderCard::resizeEvent(event);
        const int wanted = std::max(120, width() * 9 / 16);
        // The minimum is set only when it changes, which avoids a needless relayout on every
        // resize.
        if (minimumHeight() != wanted)
            setMinimumHeight(wanted);
    }
};

} // namespace

// Builds the orange summary card from the flow state as it is at this call. The title shows the ok
// and total counts, and a scrolling box lists each failed name. The close and copy actions connect
// straight to DownloadFlow slots.
QWidget* SongDownloaderPanel::summaryCard()
{
    const DownloadFlowState& s = m_flow->state();
    // Created without a parent and returned for the caller to place.
    auto* card = new DownloaderCard(DownloaderCard::Tone::orange, m_accent);
    card->setObjectName(QStringLiteral("summaryCard"));
    const QColor orange = QColor::fromRgba(DownloaderStyle::orange);
    auto* top = new QHBoxLayout;
    top->addWidget(glyph(Icons::info, 22, orange, card));
    top->addWidget(wrapped(t(Texts::dl_sum_title,
                               {{QStringLiteral("ok"), QString::number(s.summaryOk)},
                                   {QStringLiteral("total"), QString::number(s.summaryTotal)}}),
                       15, Qt::white, 600, card),
        1);
    auto* close = new IconButton(Icons::close, card);
    close->setObjectName(QStringLiteral("closeSummary"));
    close->setGlyphSize(20);
    PlainText::setToolTip(close, t(Texts::close));
    connect(close, &IconButton::clicked, m_flow, &DownloadFlow::closeSummary);
    top->addWidget(close);
    card->body()->addLayout(top);
    card->body()->addWidget(
        wrapped(t(Texts::dl_sum_failed, {{QStringLiteral("n"), QString::number(s.summaryFailed.size())}}),
            DownloaderStyle::textPx, orange, 600, card));
    // Each failed name becomes a "• name" line. With no failures, the box holds a single empty
    // line.
    QStringList bullets;
    for (const QString& name : s.summaryFailed)
        bullets.append(QStringLiteral("• ") + name);
    QTextEdit* names = textBox(bullets.join(QLatin1Char('\n')), DownloaderStyle::failedBoxMax, false, card);
    names->setObjectName(QStringLiteral("failedNames"));
    card->body()->addWidget(names);
    card->body()->addWidget(
        wrapped(t(Texts::dl_sum_note), DownloaderStyle::smallPx, QColor::fromRgba(DownloaderStyle::grey), 400, card));
    QPushButton* copy = Kit::textButton(t(Texts::dl_sum_copy), orange, card);
    copy->setObjectName(QStringLiteral("copySummary"));
    copy->setIcon(Icons::icon(Icons::contentCopy, orange, 18));
    connect(copy, &QPushButton::clicked, m_flow, &DownloadFlow::copySummary);
    card->body()->addWidget(copy, 0, Qt::AlignLeading);
    return card;
}

// Red error-log card: a title and a hint beside copy and clear buttons wired to DownloadFlow,
// above a monospace box of the log entries.
QWidget* SongDownloaderPanel::errorLogCard()
{
    auto* card = new DownloaderCard(DownloaderCard::Tone::red, m_accent);
    card->setObjectName(QStringLiteral("errorLogCard"));
    const QColor red = QColor::fromRgba(DownloaderStyle::red);
    auto* top = new QHBoxLayout;
    top->addWidget(glyph(Icons::bugReport, 22, red, card));
    auto* texts = new QVBoxLayout;
    texts->addWidget(Kit::label(t(Texts::dl_err_log_title), 15, Qt::white, 600, card));
    texts->addWidget(wrapped(
        t(Texts::dl_err_log_hint), DownloaderStyle::smallPx, QColor::fromRgba(DownloaderStyle::grey), 400, card));
    top->addLayout(texts, 1);
    auto* copy = new IconButton(Icons::contentCopy, card);
    copy->setObjectName(QStringLiteral("copyLog"));
    copy->setGlyphSize(20);
    PlainText::setToolTip(copy, t(Texts::dl_err_log_copy));
    connect(copy, &IconButton::clicked, m_flow, &DownloadFlow::copyLog);
    auto* clear = new IconButton(Icons::deleteIcon, card);
    clear->setObjectName(QStringLiteral("clearLog"));
    clear->setGlyphSize(20);
    PlainText::setToolTip(clear, t(Texts::dl_err_log_clear));
    connect(clear, &IconButton::clicked, m_flow, &DownloadFlow::clearLog);
    top->addWidget(copy);
    top->addWidget(clear);
    card->body()->addLayout(top);
    // Entries are separated by a blank line. The mono box scrolls sideways instead of wrapping
    // long lines.
    QTextEdit* log =
        textBox(m_flow->state().errorLog.join(QStringLiteral("\n\n")), DownloaderStyle::logBoxMax, true, card);
    log->setObjectName(QStringLiteral("errorLog"));
    card->body()->addWidget(log);
    return card;
}

QWidget* SongDownloaderPanel::instructions()
{
    // Unlike the summary, error-log and quota cards, this card is parented to m_content when it is
    // created.
    auto* card = new DownloaderCard(DownloaderCard::Tone::glass, m_accent, m_content);
    card->setObjectName(QStringLiteral("instructions"));
    card->body()->addWidget(Kit::label(t(Texts::dl_steps_title), 16, Qt::white, 600, card));
    QColor tint = m_accent;
    tint.setAlpha(60);
    // Five numbered steps. Their texts are looked up by the runtime keys "dl_step1" through
    // "dl_step5".
    for (int n = 1; n <= 5; ++n) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        QLabel* number = Kit::label(QString::number(n), DownloaderStyle::smallPx + 1, m_accent, 700, card);
        const int side = DownloaderStyle::stepCircle;
        number->setFixedSize(side, side);
        number->setAlignment(Qt::AlignCenter);
        // A border radius of half the fixed side turns the square label into a circle. Its fill is
        // the accent at alpha 60.
        number->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; }")
                                  .arg(m_accent.name(), tint.name(QColor::HexArgb))
                                  .arg(side / 2));
        row->addWidget(number, 0, Qt::AlignTop);
        row->addWidget(wrapped(L::ofRuntimeKey(this, QStringLiteral("dl_step") + QString::number(n)),
                           DownloaderStyle::textPx, QColor(0xE0, 0xE0, 0xE0), 400, card),
            1);
        card->body()->addLayout(row);
    }
    return card;
}

QWidget* SongDownloaderPanel::disclaimerCard()
{
    auto* card = new DownloaderCard(DownloaderCard::Tone::amber, m_accent, m_content);
    card->setObjectName(QStringLiteral("disclaimerCard"));
    const QColor amber = QColor::fromRgba(DownloaderStyle::amber);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(glyph(Icons::gavel, 22, amber, card), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(Kit::label(t(Texts::dl_disclaimer_title), 15, amber, 600, card));
    texts->addWidget(
        wrapped(t(Texts::dl_disclaimer_short), DownloaderStyle::textPx, QColor(0xE0, 0xE0, 0xE0), 400, card));
    QLabel* more = Kit::label(t(Texts::dl_disclaimer_show), DownloaderStyle::textPx, amber, 600, card);
    QFont underlined = more->font();
    underlined.setUnderline(true);
    more->setFont(underlined);
    texts->addWidget(more);
    row->addLayout(texts, 1);
    card->body()->addLayout(row);
    // A click anywhere on the card opens the informational form of the disclaimer, which needs no
    // acceptance. The coroutine is handed to Guard::start rather than awaited here.
    new ClickFilter(card, [this] { Guard::start(DownloaderDialogs::disclaimer(this, m_accent, false)); });
    return card;
}

// Joins the inputs the quota area is built from with '|': the layout mode, sign-in, the loading
// and error flags, and each quota field. Missing optional numbers become -1 and missing strings
// become empty parts. The accent and the texts are not part of the signature.
QString SongDownloaderPanel::quotaSignature() const
{
    const DownloadFlowState& s = m_flow->state();
    QStringList parts{m_wide ? QStringLiteral("wide") : QStringLiteral("narrow"),
        m_flow->signedIn() ? QStringLiteral("in") : QStringLiteral("out"),
        s.quotaLoading ? QStringLiteral("loading") : QString(), s.quotaError ? QStringLiteral("error") : QString()};
    if (const std::optional<DownloadQuota>& q = s.quota) {
        // premiumUntil enters the signature in ISO date form.
        parts << QString::number(q->premium) << (q->premiumUntil ? q->premiumUntil->toString(Qt::ISODate) : QString())
              << QString::number(q->used) << QString::number(q->limit.value_or(-1))
              << QString::number(q->remaining.value_or(-1)) << QString::number(q->adBonus)
              << QString::number(q->freeDaily) << q->role.value_or(QString()) << QString::number(q->unlimited);
    }
    return parts.join(QLatin1Char('|'));
}

QWidget* SongDownloaderPanel::quotaArea()
{
    auto* area = new QWidget;
    // The object name records which of the two layouts was built.
    area->setObjectName(m_wide ? QStringLiteral("quotaWide") : QStringLiteral("quotaStacked"));
    // Wide layout: the today card and the video section are stacked on the left and the premium
    // card is on the right, in columns of equal width. Narrow layout: all three go in one column.
    if (m_wide) {
        auto* row = new QHBoxLayout(area);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(DownloaderStyle::cardGap);
        auto* leftColumn = new QWidget(area);
        leftColumn->setObjectName(QStringLiteral("quotaLeft"));
        auto* left = new QVBoxLayout(leftColumn);
        left->setContentsMargins(0, 0, 0, 0);
        left->setSpacing(DownloaderStyle::cardGap);
        left->addWidget(todayCard());
        left->addWidget(videoSection());
        // The stretch keeps the left cards at their natural heights when the premium card makes
        // the row taller.
        left->addStretch(1);
        QWidget* premium = premiumCard();
        for (QWidget* column : {leftColumn, premium}) {
            equalColumn(column);
            row->addWidget(column, 1);
        }
    } else {
        auto* column = new QVBoxLayout(area);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(DownloaderStyle::cardGap);
        column->addWidget(todayCard());
        column->addWidget(premiumCard());
        column->addWidget(videoSection());
    }
    return area;
}

// Picks one of four bodies, in this order: a sign-in prompt when signed out; a spinner, or a
// message with a refresh button, while no quota is held; an unlimited row; or the remaining count
// with a usage bar.
QWidget* SongDownloaderPanel::todayCard()
{
    const DownloadFlowState& s = m_flow->state();
    auto* card = new DownloaderCard(DownloaderCard::Tone::glass, m_accent);
    card->setObjectName(QStringLiteral("todayCard"));
    const QColor grey = QColor::fromRgba(DownloaderStyle::grey);
    if (!m_flow->signedIn()) {
        auto* row = new QHBoxLayout;
        row->addWidget(glyph(Icons::accountCircle, 24, grey, card));
        row->addWidget(wrapped(t(Texts::dl_sign_in_required), DownloaderStyle::textPx, Qt::white, 400, card), 1);
        card->body()->addLayout(row);
        return card;
    }
    if (!s.quota) {
        auto* row = new QHBoxLayout;
        if (s.quotaLoading) {
            row->addWidget(new BusySpinner(20, card));
            row->addStretch(1);
        } else {
            row->addWidget(wrapped(t(s.quotaError ? Texts::dl_quota_error : Texts::dl_today), DownloaderStyle::textPx,
                               Qt::white, 400, card),
                1);
            auto* refresh = new IconButton(Icons::refresh, card);
            refresh->setObjectName(QStringLiteral("refreshQuota"));
            PlainText::setToolTip(refresh, t(Texts::refresh));
            // Refresh asks the flow to load the quota again, through Guard::start.
            connect(refresh, &IconButton::clicked, this, [this] { Guard::start(m_flow->loadQuota()); });
            row->addWidget(refresh);
        }
        card->body()->addLayout(row);
        return card;
    }
    const DownloadQuota& q = *s.quota;
    if (q.unlimited) {
        auto* row = new QHBoxLayout;
        row->addWidget(glyph(Icons::allInclusive, 30, m_accent, card));
        auto* texts = new QVBoxLayout;
        texts->addWidget(Kit::label(t(Texts::dl_unlimited), 16, Qt::white, 600, card));
        texts->addWidget(Kit::label(QString::number(q.used) + QStringLiteral(" · ") + t(Texts::dl_today),
            DownloaderStyle::textPx, grey, 400, card));
        row->addLayout(texts, 1);
        card->body()->addLayout(row);
        return card;
    }
    // A missing remaining count shows as 0. Any count at or below 0 is drawn in the danger colour.
    const qint64 left = q.remaining.value_or(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    QLabel* digits = Kit::label(QString::number(left), DownloaderStyle::quotaDigitsPx,
        left <= 0 ? QColor::fromRgba(DownloaderStyle::danger) : m_accent, 700, card);
    digits->setObjectName(QStringLiteral("remaining"));
    top->addWidget(digits, 0, Qt::AlignBottom);
    top->addWidget(wrapped(t(Texts::dl_left_today), DownloaderStyle::textPx, Qt::white, 400, card), 1, Qt::AlignBottom);
    card->body()->addLayout(top);
    auto* bar = new DownloadProgressBar(DownloaderStyle::quotaBarHeight, card);
    bar->setObjectName(QStringLiteral("quotaBar"));
    bar->setAccent(m_accent);
    const qint64 limit = q.limit.value_or(0);
    // The fraction is used/limit clamped to 0..1, and with no limit or a limit below 1 the bar is
    // full. For example, 3 used of 5 fills 0.6, and 7 of 5 clamps to 1. The bar is new, so it
    // starts from a shown value of 0.
    bar->setValue(limit >= 1 ? std::clamp(double(q.used) / double(limit), 0.0, 1.0) : 1.0);
    card->body()->addWidget(bar);
    card->body()->addWidget(Kit::label(
        t(Texts::dl_used_of,
            {{QStringLiteral("used"), QString::number(q.used)}, {QStringLiteral("limit"), QString::number(limit)}}),
        DownloaderStyle::smallPx + 1, grey, 400, card));
    return card;
}

// Three bodies, checked in order: active premium with an optional end date; an unlimited role;
// otherwise the upsell with the free-count info, a Go Premium button and an ad button. Premium is
// tested first, so a quota that is both premium and unlimited shows the premium body.
QWidget* SongDownloaderPanel::premiumCard()
{
    const std::optional<DownloadQuota>& q = m_flow->state().quota;
    auto* card = new DownloaderCard(DownloaderCard::Tone::glass, m_accent);
    card->setObjectName(QStringLiteral("premiumCard"));
    const QColor grey = QColor::fromRgba(DownloaderStyle::grey);
    const QColor gold = QColor::fromRgba(DownloaderStyle::betaFill);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    if (q && q->premium) {
        top->addWidget(glyph(Icons::workspacePremium, 26, gold, card), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(Kit::label(t(Texts::dl_premium_active), 16, Qt::white, 600, card));
        // The end date is converted to local time, then formatted as day.month.year.
        if (q->premiumUntil)
            texts->addWidget(Kit::label(
                t(Texts::dl_premium_until,
                    {{QStringLiteral("date"), q->premiumUntil->toLocalTime().toString(QStringLiteral("dd.MM.yyyy"))}}),
                DownloaderStyle::textPx, grey, 400, card));
        top->addLayout(texts, 1);
        card->body()->addLayout(top);
        return card;
    }
    if (q && q->unlimited) {
        top->addWidget(glyph(Icons::verified, 26, m_accent, card), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        // The role title uses the runtime key "role_" plus the role name, with "tester" when the
        // quota carries no role.
        texts->addWidget(
            Kit::label(L::ofRuntimeKey(this, QStringLiteral("role_") + q->role.value_or(QStringLiteral("tester"))), 16,
                Qt::white, 600, card));
        texts->addWidget(wrapped(t(Texts::dl_role_unlimited), DownloaderStyle::textPx, grey, 400, card));
        top->addLayout(texts, 1);
        card->body()->addLayout(top);
        return card;
    }
    top->addWidget(glyph(Icons::workspacePremium, 26, gold, card), 0, Qt::AlignTop);
    top->addWidget(wrapped(t(Texts::dl_premium_title), 16, Qt::white, 600, card), 1);
    card->body()->addLayout(top);
    // With no quota loaded, 5 is shown as both the free daily count and the ad bonus.
    const QString n = QString::number(q ? q->freeDaily : 5);
    card->body()->addWidget(
        wrapped(t(Texts::dl_free_info, {{QStringLiteral("n"), n}}), DownloaderStyle::textPx, grey, 400, card));
    QPushButton* premium = Kit::filledButton(t(Texts::dl_go_premium), m_accent, card);
    premium->setObjectName(QStringLiteral("goPremium"));
    connect(premium, &QPushButton::clicked, m_flow, &DownloadFlow::goPremium);
    card->body()->addWidget(premium);
    card->body()->addWidget(wrapped(t(Texts::dl_premium_mobile_only), DownloaderStyle::smallPx, grey, 400, card));
    auto* divider = new QHBoxLayout;
    // Each call makes a new one-pixel rule, so the divider gets separate lines on either side of
    // the "or" label.
    const auto line = [card] {
        auto* rule = new QFrame(card);
        rule->setFixedHeight(1);
        rule->setStyleSheet(QStringLiteral("QFrame { background: rgba(255,255,255,30); border: none; }"));
        return rule;
    };
    divider->addWidget(line(), 1);
    divider->addWidget(Kit::label(t(Texts::dl_or), DownloaderStyle::smallPx, grey, 400, card));
    divider->addWidget(line(), 1);
    card->body()->addLayout(divider);
    auto* ad = new WrapButton(t(Texts::dl_watch_ad_n, {{QStringLiteral("n"), QString::number(q ? q->adBonus : 5)}}),
        Icons::playCircle, QColor(255, 255, 255, 110), card);
    ad->setObjectName(QStringLiteral("watchAd"));
    // The ad button is created disabled, and nothing in this code enables it.
    ad->setEnabled(false);
    ad->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; border: 1px solid rgba(255,255,255,50); border-radius: 18px; }"));
    card->body()->addWidget(ad);
    card->body()->addWidget(wrapped(t(Texts::dl_ad_mobile_only), DownloaderStyle::smallPx, m_accent, 400, card));
    // The trailing stretch keeps the content at the top when the wide layout makes this card as
    // tall as the left column.
    card->body()->addStretch(1);
    return card;
}

QWidget* SongDownloaderPanel::videoSection()
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("videoSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(Kit::label(t(Texts::dl_video_title), 15, Qt::white, 600, section));
    // The 16:9 box grows taller with its width. The stretches above and below keep the icon and
    // the text centred vertically.
    auto* box = new WideBox(m_accent, section);
    box->body()->addStretch(1);
    box->body()->addWidget(glyph(Icons::ondemandVideo, 40, QColor(255, 255, 255, 150), box), 0, Qt::AlignHCenter);
    QLabel* soon =
        Kit::label(t(Texts::dl_video_soon), DownloaderStyle::textPx, QColor::fromRgba(DownloaderStyle::grey), 400, box);
    soon->setAlignment(Qt::AlignCenter);
    box->body()->addWidget(soon);
    box->body()->addStretch(1);
    column->addWidget(box);
    return section;
}

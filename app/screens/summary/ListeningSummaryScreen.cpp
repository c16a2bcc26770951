/*
 * Shows one year's listening summary as a column of cards under a top bar that carries a year
 * menu. The constructor builds three stacked pages: a spinner, an empty message and the scrolling
 * card column. It reads the statistics once and ties every language change to relabelling and a
 * full rebuild. rebuild shows the spinner without statistics and the empty message for a year with
 * neither time nor plays. Otherwise it replaces the cards, and a year picked in the menu goes
 * through selectYear into the same rebuild.
 */
#include "screens/summary/ListeningSummaryScreen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include "services/locale/L.h"
#include "services/locale/LocaleScope.h"
#include "widgets/common/LocaleBinding.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/overlays/PopupMenu.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/controls/BusySpinner.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/kit/text/ElidedText.h"
#include "widgets/kit/text/Label.h"
#include "widgets/kit/pages/LibraryTopBar.h"
#include "widgets/kit/pages/ProfileBound.h"

namespace {

constexpr double cardRadius = 18;
constexpr int cardPadding = 20;
// This alpha applies to every bar except the year's largest month or months.
constexpr double dimBarOpacity = 0.45;
constexpr QRgb softText = 0xFFBDBDBD;

CardPanel* card(QWidget* parent = nullptr)
{
    auto* panel = new CardPanel(parent);
    panel->setRadius(cardRadius);
    return panel;
}

QVBoxLayout* cardColumn(CardPanel* panel)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(10);
    return layout;
}

// Twelve bars, January first, each over its month's short name; the month's time as tooltip.
class MonthBars : public QWidget {
public:
    MonthBars(std::array<qint64, 12> months, QStringList labels, QStringList tips, QWidget* parent)
        : QWidget(parent), m_months(months), m_labels(std::move(labels)), m_tips(std::move(tips))
    {
        setObjectName(QStringLiteral("monthBars"));
        // Bars end at barFull+2, and the labels take 20 pixels starting 6 below that, reaching
        // barFull+28. A minimum of barFull+30 therefore fits both.
        setMinimumHeight(ListeningSummaryScreen::barFull + 30);
    }

    // The array always holds twelve values, so the result can always be dereferenced. A year with
    // no listening gives 0.
    qint64 reference() const { return *std::max_element(m_months.begin(), m_months.end()); }

protected:
    // The width is split into twelve equal slices, and right-to-left layouts put January in the
    // rightmost slice. For example, at width 600 each slice is 50 wide and month index 3 starts at
    // x 150.
    QRect slot(int month) const
    {
        const double w = width() / 12.0;
        const int index = layoutDirection() == Qt::RightToLeft ? 11 - month : month;
        return QRect(int(index * w), 0, int(w), height());
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Kit::accent(this);
        const qint64 ref = reference();
        p.setFont(Fonts::text(11));
        for (int m = 0; m < 12; ++m) {
            const QRect r = slot(m);
            const int h = ListeningSummary::barHeight(m_months[m], ref, ListeningSummaryScreen::barFull);
            // The bar is the slice width less 10, kept between 6 and 22. A 50-wide slice gives 22
            // and a 12-wide slice gives 6.
            const int barWidth = std::max(6, std::min(22, r.width() - 10));
            const int bottom = ListeningSummaryScreen::barFull + 2;
            QRectF bar(r.center().x() - barWidth / 2.0, bottom - h, barWidth, h);
            QColor fill = accent;
            // Only months equal to the largest are drawn at full strength, and tied months all get
            // it. When every month is 0, every bar is dimmed.
            if (!(ref > 0 && m_months[m] == ref))
                fill.setAlphaF(dimBarOpacity);
            QPainterPath path;
            path.addRoundedRect(bar, 4, 4);
            p.fillPath(path, fill);
            p.setPen(QColor::fromRgba(KitStyle::secondaryColor));
            p.drawText(QRect(r.x(), bottom + 6, r.width(), 20), Qt::AlignHCenter | Qt::AlignTop, m_labels.value(m));
        }
    }
    // Tooltips are chosen per slice, and the event is always consumed. A cursor outside every
    // slice hides any tip instead of passing the event on.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            for (int m = 0; m < 12; ++m) {
                if (slot(m).contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), PlainText::toolTipOf(m_tips.value(m)), this);
                    return true;
                }
            }
            QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

private:
    std::array<qint64, 12> m_months;
    QStringList m_labels;
    QStringList m_tips;
};

} // namespace

ListeningSummaryScreen::ListeningSummaryScreen(SettingsService settings, HomeClock clock, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_clock(std::move(clock)), m_year(m_clock.year())
{
    setObjectName(QStringLiteral("listeningSummary"));
    ProfileBound::closeOnProfileChange(this, m_settings.store());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new LibraryTopBar(true, this);
    m_yearButton = new QPushButton(m_bar);
    m_yearButton->setObjectName(QStringLiteral("summaryYear"));
    m_yearButton->setFont(Fonts::text(14, 600));
    m_yearButton->setCursor(Qt::PointingHandCursor);
    m_yearButton->setIcon(Icons::icon(QStringLiteral("arrow_drop_down"), Qt::white, 20));
    m_yearButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: rgba(255,255,255,20); border: none;"
                       " border-radius: 16px; padding: 6px 14px; }"
                       "QPushButton:hover { background: rgba(255,255,255,34); }"));
    connect(m_yearButton, &QPushButton::clicked, this, &ListeningSummaryScreen::openYearMenu);
    m_bar->addAction(m_yearButton);
    layout->addWidget(m_bar);

    // rebuild relies on the order of the pages added below: index 0 is the spinner, 1 the empty
    // message and 2 the scrolling cards.
    m_states = new QStackedWidget(this);
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new BusySpinner(36, loading), 0, Qt::AlignCenter);
    m_states->addWidget(loading);
    QLabel* empty = Kit::label(QString(), 15, QColor::fromRgba(KitStyle::secondaryColor));
    empty->setObjectName(QStringLiteral("summaryEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    m_states->addWidget(empty);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto* page = new QWidget;
    page->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(16, 8, 16, 24);
    m_content = new QWidget(page);
    m_content->setMaximumWidth(maxWidth);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);
    pageLayout->addStretch(1);
    // The stretches on either side have weight 1 against the content's 100, so the content takes
    // nearly all the width up to maxWidth. The leftover width is shared evenly, which centres it.
    pageLayout->addWidget(m_content, 100, Qt::AlignTop);
    pageLayout->addStretch(1);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    m_states->addWidget(scroll);
    layout->addWidget(m_states, 1);

    // The statistics are read only here, so later changes to them do not reach an open page. When
    // the read yields no value, rebuild keeps showing the spinner.
    m_stats = m_settings.statistics().getListeningStats().toJson();
    // Cards hold translated text and month names, so a language change rebuilds them rather than
    // relabelling them one by one.
    LocaleBinding::attach(this, [this, empty] {
        m_bar->setTitle(L::of(this, Texts::summary_title));
        PlainText::setToolTip(m_yearButton, L::of(this, Texts::summary_year));
        empty->setText(L::of(this, Texts::summary_empty));
        rebuild();
    });
}

QList<int> ListeningSummaryScreen::years() const
{
    // Without statistics, only the current year is offered.
    return ListeningSummary::years(m_stats.value_or(QJsonObject()), m_clock.year());
}

void ListeningSummaryScreen::selectYear(int year)
{
    m_year = year;
    rebuild();
}

ListeningSummary ListeningSummaryScreen::summary() const
{
    if (!m_stats)
        return {};
    const QJsonValue year = m_stats->value(QString::number(m_year));
    // A year key that is missing or does not hold an object gives the all-zero summary, which
    // rebuild shows as the empty page.
    return ListeningSummary::fromYear(year.isObject() ? std::optional<QJsonObject>(year.toObject()) : std::nullopt);
}

void ListeningSummaryScreen::openYearMenu()
{
    QMenu* menu = Kit::popupMenu(this, QStringLiteral("10px 28px 10px 16px"));
    for (int year : years()) {
        QAction* action = menu->addAction(QString::number(year));
        action->setObjectName(QString::number(year));
        // The check mark shows the selected year; other entries get an empty icon so their text
        // stays aligned.
        action->setIcon(year == m_year ? Icons::icon(Icons::check, Kit::accent(this), 20) : QIcon());
        // Each entry captures its own year by value, so the menu stays correct even if m_year
        // changes while it is open.
        connect(action, &QAction::triggered, this, [this, year] { selectYear(year); });
    }
    // The menu opens just below the button's bottom-left corner.
    menu->popup(m_yearButton->mapToGlobal(QPoint(0, m_yearButton->height())));
}

void ListeningSummaryScreen::rebuild()
{
    const QList<int> offered = years();
    // With only one year on offer there is nothing to choose, so the button is hidden.
    m_yearButton->setVisible(offered.size() > 1);
    m_yearButton->setText(QString::number(m_year));
    if (!m_stats) {
        m_states->setCurrentIndex(0);
        return;
    }
    const ListeningSummary s = summary();
    // A year counts as empty only when both total time and plays are zero. A year with plays but 0
    // ms still gets cards.
    if (s.totalMs == 0 && s.totalPlays == 0) {
        m_states->setCurrentIndex(1);
        return;
    }
    // Old cards are hidden and detached before deleteLater, so they stop painting and leave the
    // layout at once. Non-widget items, such as the previous stretch, are deleted right away.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->setParent(nullptr);
            item->widget()->deleteLater();
        }
        delete item;
    }
    m_column->addWidget(heroCard(s));
    m_column->addWidget(figures(s));
    // The ranking cards are left out when there is nothing to rank, while the hero, figures and
    // months cards always appear.
    if (!s.topSongs.isEmpty())
        m_column->addWidget(topSongsCard(s));
    if (!s.topArtists.isEmpty())
        m_column->addWidget(topArtistsCard(s));
    m_column->addWidget(monthsCard(s));
    m_column->addStretch(1);
    m_states->setCurrentIndex(2);
}

QWidget* ListeningSummaryScreen::heroCard(const ListeningSummary& s)
{
    CardPanel* panel = card();
    panel->setObjectName(QStringLiteral("summaryHero"));
    QVBoxLayout* layout = cardColumn(panel);
    // The hero card uses wider margins than the other cards' 20.
    layout->setContentsMargins(28, 24, 28, 24);
    const QColor accent = Kit::accent(this);
    layout->addWidget(Kit::label(QString::number(m_year), 16, accent, 700, panel));
    layout->addWidget(Kit::label(L::of(this, Texts::summary_you_listened), 15, QColor::fromRgba(softText), 400, panel));
    QLabel* total = Kit::label(ListeningSummary::timeText(this, s.totalMs), 40, Qt::white, 700, panel);
    total->setObjectName(QStringLiteral("summaryTotal"));
    layout->addWidget(total);
    // The top-artist line appears only when at least one artist was credited; it wraps because
    // names can be long.
    if (!s.topArtists.isEmpty()) {
        QLabel* top = Kit::label(
            L::of(this, Texts::summary_top_artist_is, {{QStringLiteral("artist"), s.topArtists.first().artist}}), 15,
            Qt::white, 400, panel);
        top->setObjectName(QStringLiteral("summaryTopArtist"));
        top->setWordWrap(true);
        layout->addWidget(top);
    }
    return panel;
}

QWidget* ListeningSummaryScreen::figures(const ListeningSummary& s)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Each figure is a card with a large number over its caption. Both figures get stretch 1, so
    // they split the row evenly.
    const auto figure = [this](qint64 value, TextKey key, const QString& name) {
        CardPanel* panel = card();
        panel->setObjectName(name);
        QVBoxLayout* column = cardColumn(panel);
        column->setSpacing(2);
        column->addWidget(Kit::label(QString::number(value), 28, Qt::white, 700, panel));
        column->addWidget(Kit::label(L::of(this, key), 13, QColor::fromRgba(KitStyle::secondaryColor), 400, panel));
        return panel;
    };
    layout->addWidget(figure(s.totalPlays, Texts::summary_plays, QStringLiteral("summaryPlays")), 1);
    // songCount counts every song entry of the year, not just the five listed.
    layout->addWidget(figure(s.songCount, Texts::summary_songs, QStringLiteral("summarySongs")), 1);
    return row;
}

namespace {

// One line of outside text, cut with an ellipsis where it does not fit; the whole of it in a tip.
ElidedText* oneLine(const QString& text, int pixelSize, const QColor& color, int weight)
{
    auto* out = new ElidedText(pixelSize, weight, color);
    // The minimum height reserves one text line, so a cut label keeps its row height in the
    // layout.
    out->setMinimumHeight(out->fontMetrics().height());
    out->setToolTip(PlainText::toolTipOf(text));
    out->setText(text);
    return out;
}

QWidget* rankRow(int rank, const QString& title, const QString& subtitle, const QString& time, const QColor& accent)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(14);
    // The rank number is fixed at 22 pixels wide so titles line up from row to row, and rank 1
    // alone takes the accent colour.
    QLabel* number = Kit::label(
        QString::number(rank), 18, rank == 1 ? accent : QColor::fromRgba(KitStyle::secondaryColor), 700, row);
    number->setFixedWidth(22);
    layout->addWidget(number);
    auto* text = new QVBoxLayout;
    text->setSpacing(0);
    text->addWidget(oneLine(title, 15, Qt::white, 600));
    // An empty subtitle drops the second line, which is how artist rows appear as a single line.
    if (!subtitle.isEmpty())
        text->addWidget(oneLine(subtitle, 13, QColor::fromRgba(KitStyle::secondaryColor), 400));
    layout->addLayout(text, 1);
    layout->addWidget(Kit::label(time, 13, QColor::fromRgba(softText), 400, row));
    return row;
}

} // namespace

QWidget* ListeningSummaryScreen::topSongsCard(const ListeningSummary& s)
{
    CardPanel* panel = card();
    panel->setObjectName(QStringLiteral("summaryTopSongs"));
    QVBoxLayout* layout = cardColumn(panel);
    layout->addWidget(Kit::label(L::of(this, Texts::summary_top_songs), 17, Qt::white, 700, panel));
    const QColor accent = Kit::accent(this);
    for (int i = 0; i < s.topSongs.size(); ++i) {
        const auto& song = s.topSongs[i];
        // Ranks count from 1 in the order that fromYear sorted them.
        layout->addWidget(rankRow(i + 1, song.title, song.artist, ListeningSummary::timeText(this, song.ms), accent));
    }
    return panel;
}

QWidget* ListeningSummaryScreen::topArtistsCard(const ListeningSummary& s)
{
    CardPanel* panel = card();
    panel->setObjectName(QStringLiteral("summaryTopArtists"));
    QVBoxLayout* layout = cardColumn(panel);
    layout->addWidget(Kit::label(L::of(this, Texts::summary_top_artists), 17, Qt::white, 700, panel));
    const QColor accent = Kit::accent(this);
    for (int i = 0; i < s.topArtists.size(); ++i) {
        const auto& artist = s.topArtists[i];
        layout->addWidget(
            rankRow(i + 1, artist.artist, QString(), ListeningSummary::timeText(this, artist.ms), accent));
    }
    return panel;
}

QWidget* ListeningSummaryScreen::monthsCard(const ListeningSummary& s)
{
    CardPanel* panel = card();
    panel->setObjectName(QStringLiteral("summaryMonths"));
    QVBoxLayout* layout = cardColumn(panel);
    layout->addWidget(Kit::label(L::of(this, Texts::summary_months), 17, Qt::white, 700, panel));
    // Month labels use the language code that LocaleScope reports for this widget.
    const QString code = LocaleScope::codeOf(this);
    QStringList labels;
    QStringList tips;
    for (int m = 0; m < 12; ++m) {
        labels.append(ListeningSummary::monthLabel(code, m + 1));
        // Each month's tooltip uses the same minutes-or-hours rule as the other times on the page.
        tips.append(ListeningSummary::timeText(this, s.months[m]));
    }
    layout->addSpacing(6);
    layout->addWidget(new MonthBars(s.months, labels, tips, panel));
    return panel;
}

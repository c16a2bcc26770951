// The kit's own screens for scripts/screenshot: a gallery of icons, type, cards, a message,
// and the gallery under an open sheet and an open dialog.

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "models/settings/BackgroundStyle.h"
#include "services/locale/L.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/overlays/MessageBar.h"
#include "widgets/kit/overlays/Overlays.h"
#include "catalog/ScreenCatalog.h"

namespace {

// Each icon gets a 40 px square cell with a 24 px glyph centred in it, leaving 8 px on every side.
constexpr int iconCell = 40;
constexpr int iconGlyph = 24;
constexpr int pageMargin = 24;

// Unlike the backdrop helper, this label wraps words, so longer texts break onto new lines in
// cards, sheets and dialogs.
QLabel* label(QWidget* parent, const QString& text, double px, int weight, QColor color = Qt::white)
{
    auto* l = new QLabel(parent);
    PlainText::set(l, text);
    l->setFont(Fonts::text(px, weight));
    l->setWordWrap(true);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

// Every icon constant in rows as wide as the widget.
class IconGrid : public QWidget {
public:
    using QWidget::QWidget;
    bool hasHeightForWidth() const override { return true; }
    // The height is the number of rows times the cell size, where rows is the icon count divided
    // by perRow and rounded up. For example, at width 300 perRow is 7, so 50 icons take 8 rows and
    // 320 px.
    int heightForWidth(int w) const override
    {
        // qMax keeps perRow at 1 or more for widths under 40, which avoids dividing by zero.
        const int perRow = qMax(1, w / iconCell);
        return int((Icons::all().size() + perRow - 1) / perRow) * iconCell;
    }
    // The preferred size is 16 cells (640 px) wide, with the height that width needs.
    QSize sizeHint() const override { return {16 * iconCell, heightForWidth(16 * iconCell)}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int perRow = qMax(1, width() / iconCell);
        const QStringList names = Icons::all();
        for (int i = 0; i < names.size(); ++i) {
            const int col = i % perRow;
            const int row = i / perRow;
            // In right-to-left layouts, columns are counted from the right edge, so the first icon
            // sits at the top right.
            const int x = layoutDirection() == Qt::RightToLeft ? width() - (col + 1) * iconCell : col * iconCell;
            const QRectF cell(
                x + (iconCell - iconGlyph) / 2.0, row * iconCell + (iconCell - iconGlyph) / 2.0, iconGlyph, iconGlyph);
            // Every seventh icon (indexes 0, 7, 14, …) is painted in a second colour; the rest are
            // white.
            Icons::paint(painter, cell, names[i], i % 7 == 0 ? QColor(0xFF1DB954) : QColor(Qt::white));
        }
    }
};

// A primary button is filled and has dark text; any other button is transparent with a thin light
// border. Both use the same rounded padding.
QPushButton* button(QWidget* parent, const QString& text, bool primary)
{
    auto* b = new QPushButton(text, parent);
    b->setFont(Fonts::text(14, 600));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(primary
            ? QStringLiteral(
                "QPushButton{background:#1DB954;color:black;border:none;border-radius:18px;padding:8px 18px;}")
            : QStringLiteral("QPushButton{background:transparent;color:white;border:1px solid rgba(255,255,255,0.3);"
                             "border-radius:18px;padding:8px 18px;}"));
    return b;
}

class KitGallery : public QWidget {
public:
    // From top to bottom: a title, one text in five weights, the icon grid, three style cards
    // sharing the width equally, two buttons, and a stretch that pushes everything up.
    explicit KitGallery(QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(pageMargin, pageMargin, pageMargin, pageMargin);
        column->setSpacing(16);
        column->addWidget(label(this, L::of(this, Texts::dl_steps_title), 28, 700));

        auto* weights = new QHBoxLayout;
        for (int weight : {400, 500, 600, 700, 900})
            weights->addWidget(
                label(this, L::of(this, Texts::dl_download) + QLatin1Char(' ') + QString::number(weight), 16, weight));
        weights->addStretch();
        column->addLayout(weights);

        column->addWidget(new IconGrid(this));

        auto* cards = new QHBoxLayout;
        cards->setSpacing(12);
        // Only three of the background styles get a card, each labelled with its style name.
        for (BackgroundStyle style : {BackgroundStyle::classic, BackgroundStyle::amoled, BackgroundStyle::gradient}) {
            auto* card = new CardPanel(this);
            auto* inside = new QVBoxLayout(card);
            inside->setContentsMargins(16, 12, 16, 12);
            inside->addWidget(label(card, backgroundStyleName(style), 14, 600));
            inside->addWidget(label(card, L::of(this, Texts::dl_daily_note), 13, 400, QColor(255, 255, 255, 178)));
            cards->addWidget(card, 1);
        }
        column->addLayout(cards);

        auto* buttons = new QHBoxLayout;
        buttons->addWidget(button(this, L::of(this, Texts::dl_download), true));
        buttons->addWidget(button(this, L::of(this, Texts::dl_paste), false));
        buttons->addStretch();
        column->addLayout(buttons);
        column->addStretch();
    }
};

// The gallery scrolls when the window is too small for it, over a transparent viewport.
QWidget* scrollingGallery(QWidget* window)
{
    // With the horizontal bar off and the widget resizable, the gallery always matches the
    // viewport's width, so IconGrid's heightForWidth decides how tall it grows.
    auto* scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The gallery is created under the window, and setWidget then moves it into the scroll area.
    auto* gallery = new KitGallery(window);
    scroll->setWidget(gallery);
    // setWidget turns the background fill on; the backdrop must show through.
    gallery->setAutoFillBackground(false);
    return scroll;
}

// The sheet's body: a title, a wrapped body text, and a row with a secondary button followed by a
// primary one, aligned right.
QWidget* sheetContent(QWidget* window)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);
    column->addWidget(label(content, L::of(window, Texts::dl_pl_album_title), 20, 700));
    column->addWidget(label(content, L::of(window, Texts::dl_pl_body), 14, 400, QColor(255, 255, 255, 178)));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button(content, L::of(window, Texts::dl_pl_only_download), false));
    row->addWidget(button(content, L::of(window, Texts::dl_pl_with_playlist), true));
    column->addLayout(row);
    return content;
}

// The dialog's body has a single primary button, so accepting is its only action.
QWidget* dialogContent(QWidget* window)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    column->addWidget(label(content, L::of(window, Texts::dl_disclaimer_title), 20, 700));
    column->addWidget(label(content, L::of(window, Texts::dl_disclaimer_short), 14, 400, QColor(255, 255, 255, 178)));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(button(content, L::of(window, Texts::dl_disclaimer_accept), true));
    column->addLayout(row);
    return content;
}

const ScreenCatalog::Registration gallery(QStringLiteral("kit"), [](ScreenContext& context) -> QWidget* {
    auto* page = scrollingGallery(context.window);
    // The message bar opens over the window after the gallery page has been built.
    MessageBar::show(context.window,
        L::of(context.window, Texts::dl_pl_created,
            {{QStringLiteral("name"), L::of(context.window, Texts::dl_pl_default_name)}}));
    return page;
});

const ScreenCatalog::Registration sheet(QStringLiteral("kit.sheet"), [](ScreenContext& context) -> QWidget* {
    auto* page = scrollingGallery(context.window);
    Overlays::sheet(context.window, sheetContent(context.window));
    return page;
});

const ScreenCatalog::Registration dialog(QStringLiteral("kit.dialog"), [](ScreenContext& context) -> QWidget* {
    auto* page = scrollingGallery(context.window);
    // The dialog cannot be dismissed, so it stays open over the gallery for the screenshot.
    Overlays::dialog(context.window, dialogContent(context.window), {.dismissible = false});
    return page;
});

} // namespace

/*
 * Builds the command palette panel and the full-window layer that hosts it. showCommandPalette
 * creates the palette and hands it to PaletteLayer, which takes ownership, fades a barrier in,
 * focuses the search field and places the panel from its contentHeight. On the first show the
 * palette calls its loader once; after that every text change reruns the search, refreshes the
 * result list and asks the layer to place the panel again, because the panel's height follows the
 * results. Closing runs from close through onClose to the layer's finish, which resolves the
 * completion, gives focus back, hides the panel and deletes the layer after the fade-out. m_closed
 * in the palette and closing() in the layer each make that shutdown happen once.
 */
#include "widgets/shell/palette/CommandPalette.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "services/common/Guard.h"
#include "services/locale/L.h"
#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/overlays/WindowLayer.h"
#include "widgets/shell/palette/CommandResultList.h"
#include "widgets/shell/palette/CommandSearch.h"
#include "widgets/shell/palette/PaletteStyle.h"

namespace {

// The barrier over the whole window that holds the palette, fades it in and out and closes it
// on a tap outside the panel. It opens above every sheet and dialog already up.
class PaletteLayer : public WindowLayer {
public:
    // m_focusBefore is read in the initializer, before the search field takes focus, so finish can
    // later give focus back to whatever held it.
    PaletteLayer(QWidget* window, CommandPalette* palette, Completion closed)
        : WindowLayer(window), m_window(window), m_palette(palette), m_closed(std::move(closed)),
          m_fade(new QVariantAnimation(this)), m_focusBefore(QApplication::focusWidget())
    {
        setObjectName(QStringLiteral("commandPaletteLayer"));
        // Reparenting makes the layer own the palette, so deleting the layer deletes the palette
        // with it.
        palette->setParent(this);
        palette->onClose = [this] { finish(); };
        // The layer watches the window's resizes so it keeps covering the whole window.
        window->installEventFilter(this);
        setGeometry(window->rect());
        m_fade->setDuration(PaletteStyle::fadeMs);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_opacity = v.toDouble();
            update();
        });
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        // raise puts the layer above every sibling already in the window, which is why it opens
        // over sheets and dialogs that are already up.
        raise();
        show();
        place();
        palette->show();
        palette->field()->setFocus(Qt::PopupFocusReason);
        m_fade->start();
    }
    // Resolves the completion when the layer is destroyed, also when the window goes away without
    // finish having run.
    ~PaletteLayer() override { m_closed.resolve(); }

    void finish()
    {
        if (closing())
            return;
        // Once the layer is marked closing, later taps and closes return early.
        setClosing();
        PageGuard::markUnmounted(this);
        // The completion resolves before the fade-out starts, so anyone waiting on it does not
        // wait for the animation.
        m_closed.resolve();
        if (m_focusBefore)
            m_focusBefore->setFocus(Qt::PopupFocusReason);
        // The panel disappears at once, while the barrier fades from its current opacity to 0. A
        // close during the fade-in therefore starts from the partial opacity reached so far.
        m_palette->hide();
        m_fade->stop();
        m_fade->setStartValue(m_opacity);
        m_fade->setEndValue(0.0);
        // When the fade-out finishes, the layer is deleted, and the palette with it.
        connect(m_fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        m_fade->start();
    }

    void place()
    {
        // The panel is centred horizontally inside the margins and is never taller than its
        // content, the largest height or the area. The space left over is split by aboveShare:
        // with an area 600 high and a panel 200 high, free is 400 and the panel's top sits 400 ×
        // aboveShare below area.top().
        const QRect area =
            rect().adjusted(PaletteStyle::margin, PaletteStyle::margin, -PaletteStyle::margin, -PaletteStyle::margin);
        const int w = std::min(PaletteStyle::maxWidth, area.width());
        const int h = std::min({PaletteStyle::maxHeight, area.height(), m_palette->contentHeight()});
        const int free = std::max(0, area.height() - h);
        m_palette->setGeometry(
            area.left() + (area.width() - w) / 2, area.top() + int(free * PaletteStyle::aboveShare), w, h);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The base result is returned, so the window still receives its own resize.
        if (watched == m_window && event->type() == QEvent::Resize) {
            setGeometry(m_window->rect());
            place();
        }
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.fillRect(rect(), QColor::fromRgba(PaletteStyle::barrier));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Clicks on the panel go to the palette's children first; a press that reaches the layer
        // still closes only if it lies outside the panel. Accepting the press keeps it from
        // reaching the window underneath.
        event->accept();
        if (!m_palette->geometry().contains(event->position().toPoint()))
            finish();
    }
    // Releases and wheel events are swallowed, so nothing beneath the barrier reacts while the
    // palette is open.
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    QPointer<QWidget> m_window;
    CommandPalette* m_palette;
    Completion m_closed;
    QVariantAnimation* m_fade;
    QPointer<QWidget> m_focusBefore;
    double m_opacity = 0;
};

} // namespace

// m_list is created without a parent and handed to the scroll area by setWidget, which takes
// ownership of it. The scroll area and the empty label start hidden; layoutContent shows one of
// them once there are results, or a query with none.
CommandPalette::CommandPalette(CommandLoader loader, QWidget* parent)
    : QWidget(parent), m_loader(std::move(loader)), m_field(new QLineEdit(this)), m_scroll(new QScrollArea(this)),
      m_list(new CommandResultList), m_empty(new QLabel(this))
{
    setObjectName(QStringLiteral("commandPalette"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_field->setObjectName(QStringLiteral("commandField"));
    m_field->setFrame(false);
    m_field->setFont(Fonts::text(PaletteStyle::fieldTextSize));
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: white; padding: 0; }"));
    // The placeholder and the no-results text are looked up with the parent as their context.
    m_field->setPlaceholderText(L::of(parent, Texts::cmd_hint));
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &CommandPalette::search);

    m_scroll->setWidget(m_list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list->onClick = [this](int row) {
        // Clicks are checked against the current results, so a row from an older result list
        // cannot run anything.
        if (row >= 0 && row < m_results.size())
            run(m_results[row]);
    };

    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(Fonts::text(PaletteStyle::titleSize));
    m_empty->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.54); background: transparent;"));
    PlainText::set(m_empty, L::of(parent, Texts::no_results));
    m_empty->hide();
    m_scroll->hide();
}

CommandPalette::~CommandPalette() = default;

int CommandPalette::scrollOffset() const
{
    return m_scroll->verticalScrollBar()->value();
}

int CommandPalette::listHeight() const
{
    return m_scroll->viewport()->height();
}

bool CommandPalette::showsNoResults() const
{
    // With no results, an empty or whitespace-only query shows nothing instead of the no-results
    // message.
    return m_results.isEmpty() && !m_field->text().trimmed().isEmpty();
}

int CommandPalette::contentHeight() const
{
    // Adds the field height, the 1 px separator, and then either the rows or the no-results block.
    // Three results give fieldHeight + 1 + 3 × rowHeight. The total is capped at maxHeight.
    int h = PaletteStyle::fieldHeight + 1;
    if (!m_results.isEmpty())
        h += int(m_results.size()) * PaletteStyle::rowHeight;
    else if (showsNoResults())
        h += PaletteStyle::emptyHeight;
    return std::min(h, PaletteStyle::maxHeight);
}

void CommandPalette::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The accent is refreshed on every show, but loading happens only on the first one.
    if (const ThemeController* theme = AppThemeScope::maybeOf(this))
        m_list->setAccent(theme->accentColor());
    if (!m_started) {
        m_started = true;
        Guard::run([this] { load(); });
    }
}

// The loader runs synchronously. The QPointer checks that the palette survived the call, and
// m_closed stops the results from being stored once the palette has closed.
void CommandPalette::load()
{
    if (!m_loader)
        return;
    QPointer<CommandPalette> self(this);
    CommandList entries = m_loader();
    if (!self || m_closed)
        return;
    m_entries = std::move(entries);
    m_loaded = true;
    // A query typed meanwhile applies to the entries now.
    search();
}

void CommandPalette::search()
{
    // Each search puts the selection back on the first row and scrolls to the top.
    m_results = searchCommands(m_entries, m_field->text());
    m_selected = 0;
    m_list->setResults(m_results, m_selected);
    m_scroll->verticalScrollBar()->setValue(0);
    layoutContent();
}

void CommandPalette::layoutContent()
{
    // The list and the empty label share the area below the field and its separator; at most one
    // of them is visible at a time.
    m_scroll->setVisible(!m_results.isEmpty());
    m_empty->setVisible(showsNoResults());
    // place can resize the palette, which runs resizeEvent and then layoutContent again. The
    // second place gives the same geometry, so the loop stops there.
    if (auto* layer = dynamic_cast<PaletteLayer*>(parentWidget()))
        layer->place();
    const QRect area(0, PaletteStyle::fieldHeight + 1, width(), std::max(0, height() - PaletteStyle::fieldHeight - 1));
    m_scroll->setGeometry(area);
    m_empty->setGeometry(area);
    update();
}

void CommandPalette::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int iconSpace = PaletteStyle::rowInset + PaletteStyle::fieldIconSize + PaletteStyle::rowGap;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The field leaves room for the search icon on the leading side. Left to right, it starts
    // after iconSpace; right to left, it starts at rowInset and ends before the icon.
    m_field->setGeometry(rtl ? PaletteStyle::rowInset : iconSpace, 0, width() - iconSpace - PaletteStyle::rowInset,
        PaletteStyle::fieldHeight);
    layoutContent();
}

void CommandPalette::move(int delta)
{
    const int count = int(m_results.size());
    if (count == 0)
        return;
    // The selection wraps in both directions. With 5 results, going up from row 0 gives (-1 % 5 +
    // 5) % 5 = 4, and going down from row 4 gives 0.
    m_selected = ((m_selected + delta) % count + count) % count;
    m_list->setResults(m_results, m_selected);
    keepSelectionVisible();
}

void CommandPalette::keepSelectionVisible()
{
    // While the list is hidden, there is nothing to scroll.
    if (m_scroll->isHidden())
        return;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Rows are assumed to be rowHeight each, as CommandResultList lays them out. The bar moves as
    // little as it must: up to the row's top when the row is above the view, or until the row's
    // bottom meets the viewport's bottom when it is below.
    const int top = m_selected * PaletteStyle::rowHeight;
    const int bottom = top + PaletteStyle::rowHeight;
    const int visible = m_scroll->viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + visible)
        bar->setValue(bottom - visible);
}

void CommandPalette::close()
{
    // close runs only once; onClose is the layer's finish.
    if (m_closed)
        return;
    m_closed = true;
    if (onClose)
        onClose();
}

void CommandPalette::run(const CommandEntry& entry)
{
    // The action is copied before close, which hands focus back synchronously through finish, so
    // the action runs with the palette already closed.
    const auto action = entry.run;
    close();
    if (action)
        action();
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in the search field are handled here. Up, Down, Enter and Escape are
    // consumed so the line edit never sees them; every other key goes on to the field.
    if (watched != m_field || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Down: move(+1); return true;
    case Qt::Key_Up: move(-1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with no results is still consumed and does nothing.
        if (!m_results.isEmpty())
            run(m_results.value(m_selected));
        return true;
    case Qt::Key_Escape: close(); return true;
    default: return false;
    }
}

void CommandPalette::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // The panel is a rounded rectangle. The search icon sits on the leading side of the field, and
    // a 1 px line at fieldHeight matches the + 1 used by contentHeight and layoutContent.
    panel.addRoundedRect(QRectF(rect()), PaletteStyle::radius, PaletteStyle::radius);
    // A soft shadow stands for the panel's elevation.
    painter.fillPath(panel, QColor::fromRgba(PaletteStyle::surface));
    const ThemeController* theme = AppThemeScope::maybeOf(this);
    const QColor accent = theme ? theme->accentColor() : QColor(Qt::white);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double iconLeft =
        rtl ? width() - PaletteStyle::rowInset - PaletteStyle::fieldIconSize : PaletteStyle::rowInset;
    Icons::paint(painter,
        QRectF(iconLeft, (PaletteStyle::fieldHeight - PaletteStyle::fieldIconSize) / 2.0, PaletteStyle::fieldIconSize,
            PaletteStyle::fieldIconSize),
        Icons::search, accent);
    painter.fillRect(QRect(0, PaletteStyle::fieldHeight, width(), 1), QColor(255, 255, 255, 26));
}

OpenedPalette showCommandPalette(QWidget* context, CommandLoader loader)
{
    // Without a window, the completion resolves at once and content stays null.
    OpenedPalette opened;
    // The palette covers the window, as sheets and dialogs do, and opens above them.
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        opened.closed.resolve();
        return opened;
    }
    // The palette gets the window as its parent first, so the localized texts in its constructor
    // have a context; the layer then reparents it. The layer is not stored anywhere: it deletes
    // itself after its fade-out and resolves the completion it was given.
    auto* palette = new CommandPalette(std::move(loader), window);
    new PaletteLayer(window, palette, opened.closed);
    opened.content = palette;
    return opened;
}

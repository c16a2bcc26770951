/*
 * Base row for songs: a cover, a two-line text block and a trailing layout that subclasses fill
 * with buttons. Press and release drive a single-shot hold timer. A release before it fires counts
 * as a tap. When it times out, the press is marked as held, held is emitted and the long-press
 * action runs, and the release that follows does nothing. Texts arrive through setTexts, and
 * retranslate rebuilds the subtitle whenever the language changes.
 */
#include "widgets/library/SongRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "services/locale/L.h"
#include "widgets/common/Artwork.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/style/KitStyle.h"
#include "widgets/library/LibraryStyle.h"
#include "widgets/kit/text/OwnDirection.h"

namespace {

// The title and subtitle, each on one line, cut with an ellipsis.
class RowText : public QWidget {
public:
    explicit RowText(SongRow* row) : QWidget(row), m_row(row)
    {
        // Clicks pass through to the row, so press, hold and tap are all handled by SongRow.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const Qt::Alignment align = Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        // The title sits on the bottom edge of the top half, and the subtitle starts 3 px below
        // the middle. For a height of 56, the top rect spans y 0–28 and the bottom rect y 31–55.
        const int half = height() / 2;
        const bool playing = m_row->titleHighlighted();
        p.setFont(Fonts::text(LibraryStyle::titlePx, playing ? 600 : 400));
        p.setPen(playing ? Kit::accent(this) : QColor::fromRgba(KitStyle::titleColor));
        const QRect top(0, 0, width(), half + 1);
        // Horizontal alignment follows the widget's layout direction, while each line adds a
        // direction flag derived from its own text; text wider than the widget is elided on the
        // right.
        p.drawText(top,
            int(Qt::AlignBottom | (align & Qt::AlignHorizontal_Mask)) | Kit::ownDirection(m_row->titleText()),
            p.fontMetrics().elidedText(m_row->titleText(), Qt::ElideRight, width()));
        p.setFont(Fonts::text(LibraryStyle::subtitlePx));
        p.setPen(QColor::fromRgba(KitStyle::secondaryColor));
        const QRect bottom(0, half + 3, width(), height() - half - 3);
        p.drawText(bottom,
            int(Qt::AlignTop | (align & Qt::AlignHorizontal_Mask)) | Kit::ownDirection(m_row->subtitleText()),
            p.fontMetrics().elidedText(m_row->subtitleText(), Qt::ElideRight, width()));
    }

private:
    SongRow* m_row;
};

} // namespace

SongRow::SongRow(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(LibraryStyle::rowHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(LibraryStyle::rowPaddingH, 0, LibraryStyle::rowPaddingH - 4, 0);
    layout->setSpacing(LibraryStyle::coverGap);
    m_artwork = new Artwork(std::nullopt, std::nullopt, LibraryStyle::coverSide, LibraryStyle::coverRadius, this);
    // Like the text, the cover lets clicks through to the row.
    m_artwork->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_artwork);
    m_text = new RowText(this);
    layout->addWidget(m_text, 1);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(0);
    layout->addLayout(m_trailing);

    m_holdTimer.setSingleShot(true);
    m_holdTimer.setInterval(LibraryStyle::longPressMs);
    // Acts only while the left button is still down; setting m_heldDown makes the coming release
    // skip the tap.
    connect(&m_holdTimer, &QTimer::timeout, this, [this] {
        if (!m_pressed)
            return;
        m_heldDown = true;
        longPress();
    });
}

QSize SongRow::sizeHint() const
{
    return {360, LibraryStyle::rowHeight};
}

void SongRow::tap()
{
    if (m_tap) {
        const Action run = m_tap; // the action may rebind this row
        run();
    }
}

void SongRow::longPress()
{
    // held is emitted first, and whether or not a long-press action is set.
    Q_EMIT held();
    if (m_hold) {
        const Action run = m_hold;
        run();
    }
}

void SongRow::setTexts(const QString& title, const QString& artist, bool highlight)
{
    m_title = title;
    m_artist = artist;
    m_highlightTitle = highlight;
    retranslate();
}

void SongRow::retranslate()
{
    // An empty artist shows the localized unknown-artist text. It is kept apart from m_artist so a
    // language change can compute it again.
    m_subtitle = m_artist.isEmpty() ? L::of(this, Texts::unknown_artist) : m_artist;
    setAccessibleName(m_title);
    m_text->update();
}

void SongRow::setHighlighted(bool selected)
{
    // Skips the repaint when nothing changes.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void SongRow::showHeart(IconButton* heart, bool liked)
{
    heart->setIconName(Icons::favorite);
    heart->setIconColor(liked ? Kit::accent(heart) : QColor::fromRgba(KitStyle::secondaryColor));
    // The outlined heart is the same glyph drawn smaller and grey.
    heart->setGlyphSize(liked ? LibraryStyle::trailingGlyph : LibraryStyle::trailingGlyph - 2);
    PlainText::setToolTip(heart, L::of(heart, liked ? Texts::favorite_remove : Texts::favorite_add));
}

IconButton* SongRow::makeButton(const QString& icon, const QString& tooltipKey)
{
    auto* button = new IconButton(icon, this);
    button->setGlyphSize(LibraryStyle::trailingGlyph);
    button->setIconColor(QColor::fromRgba(KitStyle::secondaryColor));
    button->setFixedSize(LibraryStyle::trailingButton, LibraryStyle::trailingButton);
    button->setCursor(Qt::PointingHandCursor);
    if (!tooltipKey.isEmpty())
        PlainText::setToolTip(button, L::ofRuntimeKey(this, tooltipKey));
    m_trailing->addWidget(button);
    return button;
}

void SongRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Selection beats hover. With neither, the row paints nothing and its parent shows through.
    if (m_selected) {
        QColor fill = Kit::accent(this);
        fill.setAlphaF(LibraryStyle::selectedOpacity);
        p.fillRect(rect(), fill);
    } else if (underMouse()) {
        p.fillRect(rect(), QColor::fromRgba(KitStyle::hoverFill));
    }
}

void SongRow::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts the press-and-hold cycle; other buttons get the default
    // handling.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_heldDown = false;
    m_holdTimer.start();
}

void SongRow::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    m_holdTimer.stop();
    // A tap needs all of these: the left button, a press that began on this row, no hold, and a
    // release still inside the row. Sliding off the row before letting go therefore cancels it.
    if (event->button() == Qt::LeftButton && wasPressed && !m_heldDown && rect().contains(event->position().toPoint()))
        tap();
}

void SongRow::keyPressEvent(QKeyEvent* event)
{
    // Return, Enter and Space give the keyboard a tap; no key leads to a long press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SongRow::changeEvent(QEvent* event)
{
    // A language change rebuilds the subtitle, since the unknown-artist text depends on the
    // locale.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

/*
 * Builds the appearance section from the theme controller's state: a preview card, accent
 * swatches, background-style tiles with extras for each style, a UI scale slider and an artwork
 * switch. The controls write their changes to the theme controller. refresh then either updates
 * the shown slider values in place or rebuilds, depending on whether the structure key from the
 * last build still matches. Swatches and tiles remember the previously shown choice, so a rebuild
 * can fade the old choice out and the new one in. While dragging, the scale slider keeps a pending
 * value in the host's state and applies it once on release.
 */
#include "screens/settings/panes/AppearancePane.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "screens/settings/SettingsDeps.h"
#include "screens/settings/SettingsHost.h"
#include "services/common/AppPaths.h"
#include "services/common/Guard.h"
#include "services/common/IgnoredError.h"
#include "services/common/PartFile.h"
#include "services/locale/L.h"
#include "services/theme/ThemeController.h"
#include "widgets/common/SliderDirection.h"
#include "widgets/common/FileDialogs.h"
#include "widgets/kit/motion/AnimationGate.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/style/Accent.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/style/Icons.h"
#include "widgets/kit/pages/PageGuard.h"
#include "widgets/kit/text/Label.h"
#include "widgets/settings/ChoiceFade.h"
#include "widgets/settings/SettingsParts.h"
#include "widgets/settings/SettingsStyle.h"
#include "widgets/kit/controls/ToggleSwitch.h"
#include "widgets/settings/WrapGrid.h"

using SettingsParts::withAlpha;

namespace {

// Side in pixels of an accent swatch; gradient swatches use the smaller size on the next line.
constexpr int swatchSide = 36;
constexpr int gradientSwatchSide = 30;
constexpr int tileGap = 10;
// Height of a tile's preview band; a tile adds 30 pixels for its label, which gives 92.
constexpr int tilePreviewHeight = 62;
constexpr int tileHeight = tilePreviewHeight + 30;
// Images wider than this are decoded down to this width for tile previews.
constexpr int previewDecodeWidth = 300;
// The continuous sliders move in fine integer steps.
constexpr int sliderSteps = 1000;
// Step count of the scale slider; at 0.05 per step it spans 0.70 above ThemeController::minScale.
constexpr int scaleSteps = 14;

QString text(const QObject* context, TextKey key)
{
    return L::of(context, key);
}

// Interpolates each channel, alpha included, in floating point. A t of 0 gives from, 1 gives to
// and 0.5 the midpoint; t is not clamped.
QColor mix(const QColor& from, const QColor& to, double t)
{
    auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(lerp(from.redF(), to.redF())), float(lerp(from.greenF(), to.greenF())),
        float(lerp(from.blueF(), to.blueF())), float(lerp(from.alphaF(), to.alphaF())));
}

// A colour circle; the chosen one has a white ring (and, for the accent, a check mark).
class Swatch : public QAbstractButton {
public:
    // wasChosen and chosen feed the fade, so a swatch that was chosen and no longer is fades its
    // ring out. The swatch is not checkable: the selection lives in m_chosen and in each rebuild,
    // not in the button's checked state.
    Swatch(QColor color, bool wasChosen, bool chosen, bool animate, double ring, bool check, int side, QWidget* parent)
        : QAbstractButton(parent), m_color(std::move(color)), m_chosen(chosen), m_ring(ring), m_check(check),
          m_side(side), m_fade(new ChoiceFade(this, wasChosen, chosen, SettingsStyle::choiceMs, animate))
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(side, side);
        // The accessible name is the colour written as #AARRGGBB hex.
        setAccessibleName(m_color.name(QColor::HexArgb));
        setCheckable(false);
    }
    QSize sizeHint() const override { return {m_side, m_side}; }
    bool chosen() const { return m_chosen; }
    // Uses a dark translucent check on light colours and a white one otherwise.
    QColor checkColor() const { return SettingsParts::isLight(m_color) ? QColor(0, 0, 0, 138) : QColor(Qt::white); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 1.5 px margin keeps the ring's stroke inside the widget.
        const QRectF area = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        // The fill is inset by the ring width plus one, which leaves a gap between the fill and
        // the ring.
        painter.drawEllipse(area.adjusted(m_ring + 1, m_ring + 1, -m_ring - 1, -m_ring - 1));
        // The ring (and the accent's check mark) fade in as the swatch becomes the chosen one;
        // a gradient swatch's thin dim ring grows into the full one.
        const double p = m_fade->progress();
        // Accent swatches (those with a check) keep the full ring width and fade its opacity from
        // 0 to 1. Gradient swatches grow instead: with a ring of 2.5, progress 0 gives width 1 at
        // opacity 0.24, and progress 1 gives width 2.5 at opacity 1.
        const double width = m_check ? m_ring : 1 + (m_ring - 1) * p;
        const double opacity = m_check ? p : 0.24 + 0.76 * p;
        if (opacity > 0) {
            painter.setPen(QPen(withAlpha(Qt::white, opacity), width));
            painter.setBrush(Qt::NoBrush);
            // Inset by half the pen width so the whole stroke lies inside area.
            painter.drawEllipse(area.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        }
        if (m_check && p > 0) {
            // The check is half the side: a 36 px swatch draws it 18 px wide, offset 9 px from
            // each edge.
            const double g = m_side * 0.5;
            painter.setOpacity(p);
            Icons::paint(painter, QRectF((m_side - g) / 2, (m_side - g) / 2, g, g), Icons::check, checkColor());
        }
    }

private:
    QColor m_color;
    bool m_chosen;
    double m_ring;
    bool m_check;
    int m_side;
    ChoiceFade* m_fade;
};

// A background style's tile: its preview over its label.
class StyleTile : public QAbstractButton {
public:
    // Gradient colours are read once here; without a theme they stay default-constructed QColor
    // values.
    StyleTile(BackgroundStyle style, bool wasChosen, bool chosen, bool animate, QColor accent,
        const ThemeController* theme, QPixmap image, QString label, QWidget* parent)
        : QAbstractButton(parent), m_style(style), m_chosen(chosen), m_accent(std::move(accent)),
          m_image(std::move(image)), m_fade(new ChoiceFade(this, wasChosen, chosen, SettingsStyle::choiceMs, animate))
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        if (theme) {
            m_gradientA = theme->gradientA();
            m_gradientB = theme->gradientB();
        }
    }
    bool chosen() const { return m_chosen; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 0.75 px margin keeps the frame stroke, at most 1.5 px wide, inside the widget.
        const QRectF area = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        // Frame and fill move between the plain and the chosen look.
        const double p = m_fade->progress();
        // As progress goes from 0 to 1, the frame moves from faint white to the accent and
        // thickens from 1 to 1.5 px, and the fill moves from faint white to the accent tint.
        painter.setPen(QPen(mix(QColor(255, 255, 255, 20), m_accent, p), 1 + 0.5 * p));
        painter.setBrush(mix(QColor(255, 255, 255, 10), withAlpha(m_accent, SettingsStyle::selectedTint), p));
        painter.drawRoundedRect(area, 12, 12);
        // The preview sits 6 px inside the frame and is 56 px tall (tilePreviewHeight minus 6).
        // Painting is clipped to its rounded rectangle, and restore drops the clip before the
        // label is drawn.
        const QRectF preview(area.left() + 6, area.top() + 6, area.width() - 12, tilePreviewHeight - 6);
        QPainterPath clip;
        clip.addRoundedRect(preview, 8, 8);
        painter.save();
        painter.setClipPath(clip);
        paintPreview(painter, preview);
        painter.restore();
        painter.setPen(Qt::white);
        // The label turns bold once the fade is halfway done.
        painter.setFont(Fonts::text(12, p >= 0.5 ? 700 : 400));
        QRectF labelArea(
            area.left() + 8, preview.bottom() + 2, area.width() - 16, area.bottom() - preview.bottom() - 2);
        // While any part of the check mark shows, a 16 px mark sits on the trailing side (the left
        // side in right-to-left layouts), and the label area gives up 20 px on that side.
        if (p > 0) {
            const double g = 16;
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            const QRectF mark(rtl ? labelArea.left() : labelArea.right() - g, labelArea.center().y() - g / 2, g, g);
            painter.setOpacity(p);
            Icons::paint(painter, mark, Icons::checkCircle, m_accent);
            painter.setOpacity(1);
            labelArea.adjust(rtl ? g + 4 : 0, 0, rtl ? 0 : -g - 4, 0);
        }
        // Long labels are cut with an ellipsis to fit the remaining width.
        const QString label = painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(labelArea.width()));
        painter.drawText(labelArea, Qt::AlignVCenter | Qt::AlignLeading, label);
    }

private:
    // Draws a miniature of each background style; the caller has already clipped painting to r.
    void paintPreview(QPainter& painter, const QRectF& r)
    {
        const QColor base = QColor::fromRgba(ThemeController::baseColor);
        auto glyph = [&](const QString& icon) {
            const double g = 22;
            Icons::paint(painter, QRectF(r.center().x() - g / 2, r.center().y() - g / 2, g, g), icon,
                QColor(255, 255, 255, 200));
        };
        switch (m_style) {
        case BackgroundStyle::classic: painter.fillRect(r, base); break;
        case BackgroundStyle::amoled: painter.fillRect(r, Qt::black); break;
        // The top colour is the base blended 0.35 toward the accent, fading to the plain base at
        // the bottom.
        case BackgroundStyle::gradient: {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(
                0, QColor::fromRgba(ThemeController::blend(ThemeController::baseColor, m_accent.rgba(), 0.35)));
            g.setColorAt(1, base);
            painter.fillRect(r, g);
            break;
        }
        case BackgroundStyle::customGradient: {
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, m_gradientA);
            g.setColorAt(1, m_gradientB);
            painter.fillRect(r, g);
            break;
        }
        case BackgroundStyle::image:
            if (!m_image.isNull()) {
                // Scaled to cover r while keeping its aspect ratio, then centred, with the
                // overflow cut off by the clip. A 200×100 image in a 100×56 preview becomes
                // 112×56.
                const QSizeF size = QSizeF(m_image.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
                painter.drawPixmap(QRectF(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2,
                                       size.width(), size.height()),
                    m_image, QRectF(m_image.rect()));
            } else {
                // With no picture yet, the tile shows a dark placeholder with an add-photo glyph.
                painter.fillRect(r, QColor(0x1E, 0x1E, 0x1E));
                glyph(Icons::addPhotoAlternate);
            }
            break;
        case BackgroundStyle::cover: {
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, withAlpha(m_accent, 0.7));
            g.setColorAt(1, QColor(0x1A, 0x1A, 0x1A));
            // The opaque fill goes first to give the semi-transparent gradient a solid backdrop.
            painter.fillRect(r, QColor(0x1A, 0x1A, 0x1A));
            painter.fillRect(r, g);
            glyph(Icons::album);
            break;
        }
        case BackgroundStyle::atmosphere: {
            // The glow centre is a quarter of the way across and 30% down, and the radius is 0.6
            // of the longer side. A 100×56 preview centres at (25, 16.8) from its corner with a
            // radius of 60.
            const QPointF centre(r.left() + r.width() * (0.5 - 0.5 * 0.5), r.top() + r.height() * (0.5 - 0.4 * 0.5));
            QRadialGradient g(centre, 1.2 * std::max(r.width(), r.height()) / 2);
            g.setColorAt(0, withAlpha(m_accent, 0.8));
            g.setColorAt(1, QColor(0x14, 0x14, 0x14));
            painter.fillRect(r, QColor(0x14, 0x14, 0x14));
            painter.fillRect(r, g);
            glyph(Icons::blurOn);
            break;
        }
        }
    }

    BackgroundStyle m_style;
    bool m_chosen;
    QColor m_accent;
    QPixmap m_image;
    QColor m_gradientA;
    QColor m_gradientB;
    ChoiceFade* m_fade;
};

// Maps a value in 0..maximum onto 0..sliderSteps and clamps out-of-range values; 12.5 of 25 gives
// 500.
int sliderPosition(double value, double maximum)
{
    return int(std::lround(std::clamp(value, 0.0, maximum) / maximum * sliderSteps));
}

QString blurText(double blur)
{
    return QString::number(std::lround(blur));
}

// Shows a fraction as a whole percentage: 0.354 reads 35%.
QString dimText(double dim)
{
    return QString::number(std::lround(dim * 100)) + QStringLiteral("%");
}

QString scaleText(double scale)
{
    return QString::number(std::lround(scale * 100)) + QStringLiteral("%");
}

// Inverse of the position computed in showValues: position 7 is minScale plus 0.35.
double scaleAt(int position)
{
    return ThemeController::minScale + position * 0.05;
}

// The end of a drag: the interface rescales once, then the slider shows the owner's value.
void applyScale(QPointer<SettingsHost> page, QPointer<ThemeController> theme, double scale)
{
    // The scale is applied whenever the theme still exists, even if the page is gone. The pending
    // value is cleared and the page rebuilt only while both the page and the guard hold, so the
    // rebuilt slider takes the owner's value.
    PageGuard guard(page);
    if (!theme)
        return;
    theme->setScale(scale);
    if (!page || !guard)
        return;
    page->state().pendingScale.reset();
    page->rebuild();
}

} // namespace

// Asks for an image file, checks that it decodes, copies it into the app support folder under a
// new name and points the theme at the copy. A cancelled or empty pick returns quietly. A decode
// failure, a failed copy, a vanished theme or any exception ends in one failure snack, shown only
// while the guard holds.
QCoro::Task<> AppearancePane::pickBackgroundImage()
{
    SettingsHost* page = host();
    const PageGuard guard(page);
    QPointer<ThemeController> theme = deps().theme;
    bool failed = false;
    try {
        auto picking = FileDialogs::pickImage(page);
        const std::optional<QString> picked = co_await std::move(picking);
        if (!picked || picked->isEmpty())
            co_return;
        // Only a file that decodes as a picture is copied.
        QImageReader reader(*picked);
        // Decoding at 16×16 tests whether the file is a picture without decoding it at full size.
        reader.setScaledSize(QSize(16, 16));
        if (reader.read().isNull()) {
            failed = true;
        } else {
            const QString folder = AppPaths::appSupportDir();
            QDir().mkpath(folder);
            // The copy's name is built from the current time in milliseconds and the picked file's
            // extension.
            const QString target =
                QDir(folder).filePath(backgroundCopyName(*picked, QDateTime::currentMSecsSinceEpoch()));
            auto copying = PartFile::copyComplete(*picked, target);
            const bool copied = co_await std::move(copying);
            if (!copied || !theme) {
                failed = true;
            } else {
                // The theme is given the copy, not the picked path.
                theme->setImage(target);
            }
        }
    } catch (...) {
        IgnoredError::note(std::current_exception(), "any failure keeps the current background");
        failed = true;
    }
    if (failed && guard)
        page->snack(L::of(page, Texts::bg_pick_failed));
}

// Fixed palettes; the list order is the order of the swatches on screen.
const QList<QRgb>& AppearancePane::accentSwatches()
{
    static const QList<QRgb> swatches{0xFF1DB954, 0xFF00E676, 0xFF1DBBEA, 0xFF33B5FF, 0xFF7C4DFF, 0xFFB388FF,
        0xFFFF5252, 0xFFFF7043, 0xFFFF9D00, 0xFFFFE000, 0xFFE91E8C, 0xFFF50057, 0xFF00E5FF, 0xFF536DFE, 0xFFFFFFFF,
        0xFFCDDC39};
    return swatches;
}

const QList<QRgb>& AppearancePane::gradientSwatches()
{
    static const QList<QRgb> swatches{0xFF0F2027, 0xFF203A43, 0xFF2C5364, 0xFF1A2980, 0xFF4335AB, 0xFF6A3093,
        0xFF8E2DE2, 0xFFB91372, 0xFFC33764, 0xFFE65C00, 0xFF134E5E, 0xFF11998E, 0xFF0B486B, 0xFF232526, 0xFF000000,
        0xFF3A1C71};
    return swatches;
}

WrapGrid* AppearancePane::backgroundTiles() const
{
    // Null until backgroundPicker has stored a grid.
    return m_tiles.data();
}

int AppearancePane::tilesPerRow(int width)
{
    // Column count for the background grid: 3 at 520 px or wider and 2 below that, so 519 gives 2.
    return width >= 520 ? 3 : 2;
}

QString AppearancePane::backgroundCopyName(const QString& picked, qint64 epochMs)
{
    // An extension is kept only if it is a dot followed by one to five ASCII letters or digits;
    // anything else becomes .jpg.
    static const QRegularExpression allowed(QStringLiteral("^\\.[A-Za-z0-9]{1,5}$"));
    const QString name = QFileInfo(picked).fileName();
    // Only the last dot of the file name counts: a.tar.gz keeps .gz, while a name with no dot, or
    // an extension such as .jpeg2000x, gets .jpg.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    return ThemeController::backgroundCopyPrefix + QString::number(epochMs)
        + (allowed.match(extension).hasMatch() ? extension : QStringLiteral(".jpg"));
}

QString AppearancePane::structureKey() const
{
    const ThemeController* theme = deps().theme;
    if (!theme)
        return QString();
    const std::optional<QString> image = theme->imagePath();
    // Joins the values that decide the pane's layout: accent, style, both gradient colours, image
    // path, whether that file exists, and the artwork switch. Blur, dim and scale are left out, so
    // changing them never alters the key. The key is empty without a theme.
    return QStringList{QString::number(theme->accentColor().rgba()), QString::number(int(theme->backgroundStyle())),
        QString::number(theme->gradientA().rgba()), QString::number(theme->gradientB().rgba()),
        image.value_or(QString()), QString::number(image && QFileInfo::exists(*image)),
        QString::number(theme->showArtwork())}
        .join(QLatin1Char('|'));
}

// Only the values are refreshed when the key equals the one from the last build, the blur and dim
// sliders are both present or both absent, and the scale slider exists. Any other case rebuilds
// the pane.
void AppearancePane::refresh()
{
    // Slider moves change only values: the sliders stay, so a drag or the keyboard goes on.
    if (structureKey() == m_builtKey && m_blur.isNull() == m_dim.isNull() && m_scale) {
        showValues();
        return;
    }
    rebuild();
}

void AppearancePane::showValues()
{
    const ThemeController* theme = deps().theme;
    if (!theme)
        return;
    // A slider that is being dragged is left alone so its thumb is not pulled away from the
    // pointer. The blocker stops setValue from firing valueChanged and writing back to the theme.
    if (m_blur && !m_blur->isSliderDown()) {
        const QSignalBlocker block(m_blur);
        m_blur->setValue(sliderPosition(theme->blur(), ThemeController::maxBlur));
    }
    if (m_blurText)
        m_blurText->setText(blurText(std::clamp(theme->blur(), 0.0, ThemeController::maxBlur)));
    if (m_dim && !m_dim->isSliderDown()) {
        const QSignalBlocker block(m_dim);
        m_dim->setValue(sliderPosition(theme->dim(), ThemeController::maxDim));
    }
    if (m_dimText)
        m_dimText->setText(dimText(std::clamp(theme->dim(), 0.0, ThemeController::maxDim)));
    // A pending scale from an unfinished drag takes precedence over the theme's, so the label
    // follows the thumb. The position is (scale − minScale)/0.05 rounded, so minScale + 0.35 gives
    // 7.
    const double scale = host()->state().pendingScale.value_or(theme->uiScale());
    if (m_scale && !m_scale->isSliderDown()) {
        const QSignalBlocker block(m_scale);
        m_scale->setValue(int(std::lround((scale - ThemeController::minScale) / 0.05)));
    }
    if (m_scaleText)
        m_scaleText->setText(scaleText(scale));
}

void AppearancePane::build(QWidget* column, QVBoxLayout* layout)
{
    // The blur and dim pointers are cleared because backgroundPicker recreates only the sliders
    // its style needs; scaleSlider always sets the scale pointers again.
    m_builtKey = structureKey();
    m_blur = nullptr;
    m_dim = nullptr;
    m_blurText = nullptr;
    m_dimText = nullptr;
    layout->addWidget(previewCard(column));
    layout->addWidget(colorPicker(column));
    layout->addWidget(backgroundPicker(column));
    layout->addWidget(scaleSlider(column));
    const ThemeController* theme = deps().theme;
    // With no theme, the switch shows artwork as on.
    const bool artwork = theme ? theme->showArtwork() : true;
    const SettingsParts::Card card =
        SettingsParts::sectionCard(Icons::image, text(column, Texts::show_artwork), std::nullopt, column);
    ThemeController* owner = deps().theme;
    SettingsHost* page = host();
    const SettingsParts::SwitchRow row = SettingsParts::switchRow(
        text(column, artwork ? Texts::artwork_on : Texts::artwork_off), artwork,
        [page, owner](bool on) {
            if (owner)
                Guard::run([&] { owner->setShowArtwork(on); });
        },
        card.panel);
    row.toggle->setObjectName(QStringLiteral("artworkSwitch"));
    card.body->addWidget(row.row);
    layout->addWidget(card.panel);
    // Fills the value labels, which the builders create empty.
    showValues();
}

QWidget* AppearancePane::previewCard(QWidget* parent)
{
    const QColor accent = Kit::accent(parent);
    auto* card = new CardPanel(parent);
    card->setRadius(SettingsStyle::cardRadius);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto* square = new QLabel(card);
    square->setFixedSize(56, 56);
    QPixmap art(56, 56);
    art.fill(Qt::transparent);
    {
        QPainter painter(&art);
        painter.setRenderHint(QPainter::Antialiasing);
        // The art runs from the accent to the accent blended 0.4 toward opaque black, with a
        // headphones glyph in Kit::onAccent's colour for that accent.
        QLinearGradient g(0, 0, 56, 56);
        g.setColorAt(0, accent);
        g.setColorAt(1, QColor::fromRgba(ThemeController::blend(accent.rgba(), 0xFF000000, 0.4)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(g);
        painter.drawRoundedRect(QRectF(0, 0, 56, 56), 12, 12);
        Icons::paint(painter, QRectF(14, 14, 28, 28), Icons::headphones, Kit::onAccent(accent));
    }
    square->setPixmap(art);
    row->addWidget(square);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Kit::label(text(parent, Texts::preview_title), SettingsStyle::titlePx, accent, 700, card));
    QLabel* sub = Kit::label(text(parent, Texts::preview_sub), SettingsStyle::smallPx + 1,
        QColor::fromRgba(SettingsStyle::subtitleColor), 400, card);
    sub->setWordWrap(true);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    row->addWidget(SettingsParts::iconTile(Icons::playArrow, accent, 0.0, 32, 30, false, card));
    return card;
}

QWidget* AppearancePane::colorPicker(QWidget* parent)
{
    const SettingsParts::Card card =
        SettingsParts::sectionCard(Icons::palette, text(parent, Texts::accent_color), std::nullopt, parent);
    ThemeController* theme = deps().theme;
    // Without a theme, the default accent counts as the chosen one.
    const QRgb current = theme ? theme->accentColor().rgba() : ThemeController::defaultAccent;
    // Columns fit 36 px swatches with 10 px gaps, and there is never fewer than 1: a 300 px width
    // gives (300+10)/46 = 6.
    auto* grid = new WrapGrid(
        [](int width) { return std::max(1, (width + 10) / (swatchSide + 10)); }, swatchSide, 10, false, card.panel);
    grid->setObjectName(QStringLiteral("accentSwatches"));
    SettingsHost* page = host();
    const std::optional<QRgb> before = m_shownAccent;
    // There is no fade on the first build, when nothing was shown before. On later builds the
    // previously shown accent fades out and the current one fades in.
    const bool animate = before.has_value() && AnimationGate::allows(page);
    for (QRgb rgb : accentSwatches()) {
        auto* swatch = new Swatch(
            QColor::fromRgba(rgb), rgb == before.value_or(current), rgb == current, animate, 3, true, swatchSide, grid);
        swatch->setObjectName(QStringLiteral("accent_") + QString::number(rgb, 16));
        connect(swatch, &QAbstractButton::clicked, page, [page, theme, rgb] {
            if (theme)
                Guard::run([&] { theme->setAccentColor(QColor::fromRgba(rgb)); });
        });
        grid->addItem(swatch);
    }
    // Stored after the swatches are built so the next build can fade from it.
    m_shownAccent = current;
    card.body->addWidget(grid);
    return card.panel;
}

QWidget* AppearancePane::backgroundPicker(QWidget* parent)
{
    const SettingsParts::Card card =
        SettingsParts::sectionCard(Icons::wallpaper, text(parent, Texts::background_style), std::nullopt, parent);
    card.panel->setObjectName(QStringLiteral("backgroundCard"));
    auto* grid = new WrapGrid(&AppearancePane::tilesPerRow, tileHeight, tileGap, true, card.panel);
    grid->setObjectName(QStringLiteral("backgroundTiles"));
    // Adds one tile per background style index. m_shownStyle is updated only after the tiles
    // exist, so bgTile still sees the previously shown style.
    for (int i = 0; i < backgroundStyleCount; ++i)
        grid->addItem(bgTile(*backgroundStyleAt(i), grid));
    if (const ThemeController* owner = deps().theme)
        m_shownStyle = owner->backgroundStyle();
    m_tiles = grid;
    card.body->addWidget(grid);

    const ThemeController* theme = deps().theme;
    const BackgroundStyle style = theme ? theme->backgroundStyle() : BackgroundStyle::classic;
    // The extras depend on the current style: two gradient rows for a custom gradient, a pick
    // button for image, a blur slider for image and cover, and a dim slider for those two plus
    // custom gradient and atmosphere. Both sliders need a theme.
    if (style == BackgroundStyle::customGradient) {
        card.body->addWidget(Kit::label(text(parent, Texts::bg_color_1), SettingsStyle::smallPx + 1,
            QColor::fromRgba(SettingsStyle::subtitleColor), 600, card.panel));
        card.body->addWidget(gradientRow(true, card.panel));
        card.body->addWidget(Kit::label(text(parent, Texts::bg_color_2), SettingsStyle::smallPx + 1,
            QColor::fromRgba(SettingsStyle::subtitleColor), 600, card.panel));
        card.body->addWidget(gradientRow(false, card.panel));
    }
    if (style == BackgroundStyle::image) {
        QPushButton* pick = SettingsParts::outlinedButton(text(parent, Texts::bg_pick_image), card.panel);
        pick->setObjectName(QStringLiteral("pickBackgroundImage"));
        pick->setIcon(Icons::icon(Icons::addPhotoAlternate, Qt::white, 18));
        SettingsHost* page = host();
        connect(pick, &QPushButton::clicked, page, [this, page] { Guard::start(pickBackgroundImage()); });
        card.body->addWidget(pick, 0, Qt::AlignLeading);
    }
    if (theme && (style == BackgroundStyle::image || style == BackgroundStyle::cover))
        card.body->addWidget(labeledSlider(
            QStringLiteral("blur"), text(parent, Texts::bg_blur), ThemeController::maxBlur, theme->blur(), card.panel));
    if (theme
        && (style == BackgroundStyle::image || style == BackgroundStyle::cover
            || style == BackgroundStyle::customGradient || style == BackgroundStyle::atmosphere))
        card.body->addWidget(labeledSlider(
            QStringLiteral("dim"), text(parent, Texts::bg_dim), ThemeController::maxDim, theme->dim(), card.panel));
    return card.panel;
}

QPixmap AppearancePane::imagePreview(const QString& path)
{
    // A single-entry cache keyed by path; a failed decode is cached too, as a null pixmap.
    if (path == m_previewPath)
        return m_preview;
    m_previewPath = path;
    m_preview = QPixmap();
    QImageReader reader(path);
    const QSize size = reader.size();
    // Wide images decode at 300 px wide, keeping their aspect ratio with a height of at least 1,
    // so 1200×800 gives 300×200.
    if (size.isValid() && size.width() > previewDecodeWidth)
        reader.setScaledSize(QSize(previewDecodeWidth, std::max(1, size.height() * previewDecodeWidth / size.width())));
    const QImage image = reader.read();
    if (!image.isNull())
        m_preview = QPixmap::fromImage(image);
    return m_preview;
}

QWidget* AppearancePane::bgTile(BackgroundStyle style, QWidget* parent)
{
    ThemeController* theme = deps().theme;
    const BackgroundStyle current = theme ? theme->backgroundStyle() : BackgroundStyle::classic;
    const std::optional<QString> image = theme ? theme->imagePath() : std::nullopt;
    // An image counts only when its path is non-empty and names an existing file, and only the
    // image tile decodes a preview.
    const bool imageThere = image && !image->isEmpty() && QFileInfo(*image).isFile();
    QPixmap picture;
    if (style == BackgroundStyle::image && imageThere)
        picture = imagePreview(*image);
    // As with the swatches, there is no fade on the first build; after that, wasChosen compares
    // the tile with the previously shown style.
    const bool animate = m_shownStyle.has_value() && AnimationGate::allows(host());
    auto* tile =
        new StyleTile(style, style == m_shownStyle.value_or(current), style == current, animate, Kit::accent(parent),
            theme, picture, L::ofRuntimeKey(parent, QStringLiteral("bg_") + backgroundStyleKeyStem(style)), parent);
    tile->setObjectName(QStringLiteral("bgTile_") + backgroundStyleName(style));
    SettingsHost* page = host();
    connect(tile, &QAbstractButton::clicked, page, [this, page, theme, style, imageThere] {
        // Tapping the image tile when there is no usable file opens the picker instead of
        // switching the style.
        if (style == BackgroundStyle::image && !imageThere)
            Guard::start(pickBackgroundImage());
        else if (theme)
            Guard::run([&] { theme->setBackgroundStyle(style); });
    });
    return tile;
}

QWidget* AppearancePane::gradientRow(bool first, QWidget* parent)
{
    ThemeController* theme = deps().theme;
    // Without a theme, current is 0, which no swatch in the list equals.
    const QRgb current = theme ? (first ? theme->gradientA() : theme->gradientB()).rgba() : 0;
    // Columns fit 30 px swatches with 8 px gaps: a 300 px width gives 308/38 = 8.
    auto* grid = new WrapGrid([](int width) { return std::max(1, (width + 8) / (gradientSwatchSide + 8)); },
        gradientSwatchSide, 8, false, parent);
    grid->setObjectName(first ? QStringLiteral("gradientA") : QStringLiteral("gradientB"));
    SettingsHost* page = host();
    // This refers to the member for this end of the gradient. before keeps the old value, and then
    // the member is updated in place before the swatches are built.
    std::optional<QRgb>& shown = first ? m_shownGradientA : m_shownGradientB;
    const std::optional<QRgb> before = shown;
    const bool animate = before.has_value() && AnimationGate::allows(page);
    shown = current;
    for (QRgb rgb : gradientSwatches()) {
        auto* swatch = new Swatch(QColor::fromRgba(rgb), rgb == before.value_or(current), rgb == current, animate, 2.5,
            false, gradientSwatchSide, grid);
        swatch->setObjectName(
            (first ? QStringLiteral("gradientA_") : QStringLiteral("gradientB_")) + QString::number(rgb, 16));
        connect(swatch, &QAbstractButton::clicked, page, [page, theme, rgb, first] {
            if (!theme)
                return;
            const QColor color = QColor::fromRgba(rgb);
            Guard::run([&] {
                // Passes the colour for this end and nullopt for the other end.
                first ? theme->setGradientColors(color, std::nullopt) : theme->setGradientColors(std::nullopt, color);
            });
        });
        grid->addItem(swatch);
    }
    return grid;
}

QWidget* AppearancePane::labeledSlider(
    const QString& name, const QString& label, double maximum, double value, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->addWidget(Kit::label(label, SettingsStyle::textPx, Qt::white, 400, box), 1);
    QLabel* valueText =
        Kit::label(QString(), SettingsStyle::textPx, QColor::fromRgba(SettingsStyle::subtitleColor), 600, box);
    valueText->setObjectName(name + QStringLiteral("Value"));
    line->addWidget(valueText);
    layout->addLayout(line);
    auto* slider = new QSlider(Qt::Horizontal, box);
    SliderDirection::follow(slider);
    slider->setObjectName(name + QStringLiteral("Slider"));
    slider->setAccessibleName(label);
    slider->setRange(0, sliderSteps);
    slider->setValue(sliderPosition(value, maximum));
    layout->addWidget(slider);
    ThemeController* theme = deps().theme;
    SettingsHost* page = host();
    const bool blur = name == QLatin1String("blur");
    // Every change, drag steps included, goes to the theme at once: position 250 of 1000 sets a
    // quarter of maximum.
    connect(slider, &QSlider::valueChanged, page, [page, theme, maximum, blur](int position) {
        if (!theme)
            return;
        const double v = double(position) / sliderSteps * maximum;
        blur ? theme->setBlur(v) : theme->setDim(v);
    });
    // Any name other than blur is stored as the dim slider.
    if (blur) {
        m_blur = slider;
        m_blurText = valueText;
    } else {
        m_dim = slider;
        m_dimText = valueText;
    }
    return box;
}

QWidget* AppearancePane::scaleSlider(QWidget* parent)
{
    const SettingsParts::Card card =
        SettingsParts::sectionCard(Icons::tune, text(parent, Texts::ui_scale), std::nullopt, parent);
    auto* line = new QHBoxLayout;
    line->addWidget(Kit::label(text(parent, Texts::small_), SettingsStyle::smallPx + 1,
        QColor::fromRgba(SettingsStyle::greyColor), 400, card.panel));
    line->addStretch(1);
    QLabel* value = Kit::label(QString(), SettingsStyle::textPx + 1, Qt::white, 700, card.panel);
    value->setObjectName(QStringLiteral("scaleValue"));
    line->addWidget(value);
    line->addStretch(1);
    line->addWidget(Kit::label(text(parent, Texts::large), SettingsStyle::smallPx + 1,
        QColor::fromRgba(SettingsStyle::greyColor), 400, card.panel));
    card.body->addLayout(line);
    auto* slider = new QSlider(Qt::Horizontal, card.panel);
    SliderDirection::follow(slider);
    slider->setObjectName(QStringLiteral("scaleSlider"));
    slider->setAccessibleName(text(parent, Texts::ui_scale));
    // Fifteen positions, 0 to 14, each a 0.05 step; a page step of 1 keeps Page Up and Page Down
    // to single steps.
    slider->setRange(0, scaleSteps);
    slider->setPageStep(1);
    card.body->addWidget(slider);
    m_scale = slider;
    m_scaleText = value;
    SettingsHost* page = host();
    ThemeController* theme = deps().theme;
    QPointer<QSlider> guarded(slider);
    connect(slider, &QSlider::valueChanged, page, [this, page, theme, guarded](int position) {
        // During a drag only the pending value and the labels move, and the theme is not rescaled
        // at each step.
        if (guarded && guarded->isSliderDown()) {
            page->state().pendingScale = scaleAt(position);
            showValues();
            return;
        }
        // A step by keys or the wheel applies at once.
        if (theme)
            theme->setScale(scaleAt(position));
    });
    // On release, the pending value is set to the thumb's value and applied once through
    // applyScale, which clears it and rebuilds the page.
    connect(slider, &QSlider::sliderReleased, page, [this, page, theme, guarded] {
        if (!guarded || !theme)
            return;
        const double scale = scaleAt(guarded->value());
        page->state().pendingScale = scale;
        applyScale(page, theme, scale);
    });
    return card.panel;
}

// The backdrop's screens for scripts/screenshot: the window backdrop in each background style,
// with the current song, a frosted bar and a card over it. Each page carries its own theme,
// so the styles never leak into other screens.

#include <QBuffer>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "models/settings/BackgroundStyle.h"
#include "services/desktop/PerformanceService.h"
#include "services/locale/L.h"
#include "services/playback/PlayerService.h"
#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "widgets/backdrop/AppBackdrop.h"
#include "widgets/backdrop/AppBackground.h"
#include "widgets/backdrop/GlassPanel.h"
#include "widgets/common/PlainText.h"
#include "widgets/kit/controls/CardPanel.h"
#include "widgets/kit/style/Fonts.h"
#include "widgets/kit/controls/IconButton.h"
#include "widgets/kit/style/Icons.h"
#include "catalog/ScreenCatalog.h"

namespace {

// Blur strength and corner radius of the frosted player bar that demoContent builds.
constexpr double barBlur = 22;
constexpr double barRadius = 20;

// Each label paints its text through its palette's WindowText. The colour is white unless the
// caller passes another, such as the translucent white used for secondary lines.
QLabel* label(QWidget* parent, const QString& text, double px, int weight, QColor color = Qt::white)
{
    auto* l = new QLabel(parent);
    PlainText::set(l, text);
    l->setFont(Fonts::text(px, weight));
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

// A picture for the image style, written once into the temporary home.
QString backgroundPicture()
{
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                             .filePath(QStringLiteral("screenshot-background.png"));
    // The picture is only drawn when the file is missing, so later runs reuse the first copy.
    // mkpath runs first because saving into a folder that does not exist fails.
    if (!QFile::exists(path)) {
        QDir().mkpath(QFileInfo(path).path());
        // The 1200×800 picture has a vertical gradient sky, a disc of radius 120 centred at (850,
        // 260), and a dark band over the bottom 240 rows (y 560 to 800). painter.end() finishes
        // the painting before the image is saved.
        QImage image(1200, 800, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 0, 800);
        sky.setColorAt(0, QColor(0xFF2B5876));
        sky.setColorAt(1, QColor(0xFF4E4376));
        painter.fillRect(image.rect(), sky);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFFF8B500));
        painter.drawEllipse(QPointF(850, 260), 120, 120);
        painter.setBrush(QColor(0xFF16222A));
        painter.drawRect(0, 560, 1200, 240);
        painter.end();
        image.save(path, "PNG");
    }
    return path;
}

QWidget* demoContent(QWidget* parent, const std::optional<Song>& song, PerformanceService& performance)
{
    // body is created without a parent; it is handed to the AppBackground that this function
    // returns.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(label(body, L::of(parent, Texts::dl_steps_title), 28, 700));
    auto* card = new CardPanel(body);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 12, 16, 12);
    inside->addWidget(label(card, L::of(parent, Texts::dl_step1), 14, 400));
    inside->addWidget(label(card, L::of(parent, Texts::dl_step3), 14, 400, QColor(255, 255, 255, 178)));
    column->addWidget(card);
    column->addStretch();

    auto* bar = new GlassPanel(performance, body);
    bar->setRadius(barRadius);
    bar->setBlur(barBlur);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 10, 20, 10);
    auto* texts = new QVBoxLayout;
    // With no current song, the title and artist labels get empty strings and stay in the layout.
    texts->addWidget(label(bar, song ? song->title : QString(), 15, 600));
    texts->addWidget(label(bar, song ? song->artist : QString(), 13, 400, QColor(255, 255, 255, 178)));
    row->addLayout(texts, 1);
    // Only the pause button gets a white circle with a black icon, which sets it apart from the
    // two skip buttons.
    for (const QString& icon : {Icons::skipPrevious, Icons::pause, Icons::skipNext}) {
        auto* button = new IconButton(icon, bar);
        if (icon == Icons::pause) {
            button->setCircle(Qt::white);
            button->setIconColor(Qt::black);
        }
        row->addWidget(button);
    }
    row->addStretch(1);
    // The bar has a fixed height of 72 px; its 10 px top and bottom margins leave 52 px for the
    // text and the buttons.
    bar->setFixedHeight(72);
    column->addWidget(bar);
    return new AppBackground(body);
}

void registerStyle(BackgroundStyle style)
{
    // Each screen's name is "backdrop." followed by backgroundStyleName(style), so every style
    // gets its own catalog entry.
    const QString name = QStringLiteral("backdrop.") + backgroundStyleName(style);
    // Registrations live as long as the catalogue's static table they fill.
    static std::vector<std::unique_ptr<ScreenCatalog::Registration>> kept;
    // A local Registration would be destroyed when registerStyle returns. The unique_ptr keeps
    // each registration at one address while the vector grows.
    kept.push_back(std::make_unique<ScreenCatalog::Registration>(name, [style](ScreenContext& context) -> QWidget* {
        auto* page = new QWidget(context.window);
        // The controller and the scope are both children of page, so they are deleted along with
        // it.
        auto* theme = new ThemeController(context.store(), page);
        new AppThemeScope(theme, page);
        // The image style is selected by giving setImage the generated picture; every other style
        // goes straight to setBackgroundStyle.
        if (style == BackgroundStyle::image)
            theme->setImage(backgroundPicture());
        else
            theme->setBackgroundStyle(style);
        // PlayerService may be absent, in which case song is nullopt and the bar stays empty.
        // PerformanceService is dereferenced without a check, so the context has to provide it.
        auto* player = context.service<PlayerService>();
        const std::optional<Song> song = player ? player->currentSong() : std::nullopt;
        PerformanceService& performance = *context.service<PerformanceService>();
        auto* backdrop = new AppBackdrop(performance, page);
        backdrop->setSong(song);
        backdrop->setContent(demoContent(page, song, performance));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(backdrop);
        return page;
    }));
}

// Runs during static initialisation and registers one screen for each index below
// backgroundStyleCount. The bool exists only so the lambda runs. backgroundStyleAt(i) is
// dereferenced directly, so every such index must yield a style.
const bool registered = [] {
    for (int i = 0; i < backgroundStyleCount; ++i)
        registerStyle(*backgroundStyleAt(i));
    return true;
}();

} // namespace

// The backdrop's costs: one atmosphere frame of a 1280x800 window under a frosted glass bar
// (the moving blobs recomposed, the bar's backdrop re-blurred), reported as a share of the
// frame interval of the balanced (83 ms) and high (33 ms) tiers; and baking a 1920-pixel
// picture against making a plain scaled copy of it.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cmath>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include "services/common/AppPaths.h"
#include "services/desktop/PerformanceService.h"
#include "services/media/PictureCaches.h"
#include "services/media/PictureScope.h"
#include "services/desktop/WindowChannel.h"
#include "services/theme/AppThemeScope.h"
#include "services/theme/ThemeController.h"
#include "services/store/SettingsService.h"
#include "widgets/backdrop/AnimatedCoverGradient.h"
#include "widgets/backdrop/AppBackdrop.h"
#include "widgets/backdrop/BlurredImage.h"
#include "widgets/backdrop/GlassPanel.h"

namespace {

// Paints a diagonal gradient between two fixed colours with a white disc on it. The disc's radius
// is a tenth of the width and its centre sits at 60% across and 40% down, so 1920x1280 gives a
// radius of 192 at (1152, 512).
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, w, h);
    gradient.setColorAt(0, QColor(0xFF7B2FF7));
    gradient.setColorAt(1, QColor(0xFF1FA2FF));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(w * 0.6, h * 0.4), w * 0.1, w * 0.1);
    return image;
}

// Builds the services, a 1280x800 window with an atmosphere backdrop and a glass bar over its
// content, then times one animation tick per iteration.
void atmosphereFrame(benchmark::State& state)
{
    bench::Settings held;
    const SettingsService settings = held.service();
    WindowChannel channel;
    PictureCaches pictures;
    PictureScope pictureScope(pictures, nullptr);
    PerformanceService performance{channel, settings.store(), pictures.covers()};
    QWidget window;
    window.resize(1280, 800);
    ThemeController theme(settings.store());
    AppThemeScope scope(&theme, &window);
    theme.setBackgroundStyle(BackgroundStyle::atmosphere);
    auto* backdrop = new AppBackdrop(performance, &window);
    backdrop->resize(1280, 800);
    auto* content = new QWidget;
    backdrop->setContent(content);
    auto* bar = new GlassPanel(performance, content);
    // Leaves 16 px on each side and below the bar: 1280 - 1248 = 32 px is split over left and
    // right, and 704 + 80 = 784 leaves 16 px above the window's bottom edge.
    bar->setGeometry(16, 800 - 96, 1248, 80);
    bar->setRadius(20);
    bar->setBlur(22);
    window.show();
    // The target has the bar's size, 1248x80, so the bar's render fills it exactly and nothing
    // outside the bar is counted.
    QImage panelPixels(bar->size(), QImage::Format_ARGB32_Premultiplied);
    AnimatedCoverGradient* gradient = backdrop->gradientLayer();
    // Advancing by 1/288 per iteration and wrapping with fmod keeps the time in [0, 1). Every 288
    // iterations walk the gradient through one full cycle.
    double t = 0;
    // A separate wall clock over the whole loop gives the mean frame time for the counters, apart
    // from the library's own timing.
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        // What one tick costs: the new blob positions, the window picture and the bar's frost.
        t += 1.0 / 288;
        gradient->setTime(std::fmod(t, 1.0));
        backdrop->composed();
        bar->render(&panelPixels);
        benchmark::DoNotOptimize(panelPixels.constBits());
    }
    // The floor of one iteration avoids dividing by zero. For example, a 20 ms frame reports 0.24
    // of 83 ms and 0.61 of 33 ms.
    const double frameMs =
        double(clock.nsecsElapsed()) / 1e6 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["share_of_83ms"] = frameMs / 83;
    state.counters["share_of_33ms"] = frameMs / 33;
}
BENCHMARK(atmosphereFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void bake1920(benchmark::State& state)
{
    // The picture is made once outside the loop, so only the bake is timed.
    const QImage decoded = picture(1920, 1280);
    for (auto _ : state) {
        // The second argument, 24, is passed to bake as it stands.
        QImage baked = BlurredImage::bake(decoded, 24);
        benchmark::DoNotOptimize(baked.constBits());
    }
}
BENCHMARK(bake1920)->Unit(benchmark::kMillisecond)->UseRealTime();

void scaledCopy1920(benchmark::State& state)
{
    // The reference workload: a smooth rescale of the same decoded picture.
    const QImage decoded = picture(1920, 1280);
    for (auto _ : state) {
        // 1280x853 is the 1920x1280 picture at two thirds: 1280 * 2/3 = 853.33, cut to 853.
        QImage copy = decoded.scaled(1280, 853, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(copy.constBits());
    }
}
BENCHMARK(scaledCopy1920)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}

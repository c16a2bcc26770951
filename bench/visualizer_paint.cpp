// One paint of the visualizer's 32 bars into a 400 x 48 picture (the player page's wide layout),
// with levels that change every frame as music makes them: the cost of each of the view's ticks
// on the UI thread, before Qt flushes it (balanced tier: 30 a second). BM_Floor is one plain
// fill of the same picture beside it. Here: about 770 us a paint as one antialiased path with a
// gradient, 16 us from the cached bar pictures, the floor 5 us.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "widgets/player/visualizer/VisualizerPainter.h"

static void BM_VisualizerPaint(benchmark::State& state)
{
    QImage picture(400, 48, QImage::Format_ARGB32_Premultiplied);
    QList<double> levels(32);
    int frame = 0;
    for (auto _ : state) {
        for (qsizetype i = 0; i < levels.size(); ++i)
            levels[i] = 0.5 + 0.5 * std::sin(double(frame) * 0.3 + double(i) * 0.7);
        ++frame;
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        VisualizerPainter(levels, QColor(0x1d, 0xb9, 0x54)).paint(painter, QSizeF(400, 48));
        painter.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_VisualizerPaint);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
// The floor: the picture cleared and filled once.
static void BM_Floor(benchmark::State& state)
{
    QImage picture(400, 48, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.fillRect(QRect(0, 0, 400, 48), QColor(10, 200, 30, 128));
        painter.end();
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_Floor);

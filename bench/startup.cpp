// Start-up cost: from the entry's start-up body to the first painted frame of the navigation
// shell, against showing the empty root container alone in the same run. Offscreen, with a
// fresh home and the null audio output.

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/StartUp.h"
#include "services/store/LibraryChanges.h"
#include "services/store/PreferencesStore.h"
#include "services/common/AppPaths.h"
#include "services/desktop/WindowChannel.h"

namespace {

// Notes the first paint of a widget with the given object name.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QString name) : m_name(std::move(name)) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == m_name)
            painted = true;
        return false;
    }

private:
    QString m_name;
};

double waitForPaint(PaintWatch& watch, const QElapsedTimer& clock)
{
    while (!watch.painted && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return clock.nsecsElapsed() / 1e6;
}

QWidget* container()
{
    auto* root = new QWidget;
    root->setObjectName(QStringLiteral("tavixRootView"));
    new QVBoxLayout(root);
    root->resize(1280, 800);
    return root;
}

double emptyContainer()
{
    PaintWatch watch(QStringLiteral("tavixRootView"));
    QElapsedTimer clock;
    clock.start();
    QWidget* root = container();
    root->show();
    const double ms = waitForPaint(watch, clock);
    delete root;
    return ms;
}

double fullStart(WindowChannel& channel)
{
    PaintWatch watch(QStringLiteral("navigationShell"));
    QElapsedTimer clock;
    clock.start();
    QWidget* root = container();
    root->show();
    PreferencesStore store(PreferencesStore::defaultFilePath());
    LibraryChanges changes;
    StartUp startUp(channel, store, changes);
    auto body = startUp.run(QPointer<QWidget>(root));
    const double ms = waitForPaint(watch, clock);
    delete root;
    startUp.release();
    QApplication::processEvents();
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TAVIX_AUDIO_OUTPUT", "null");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    WindowChannel channel;

    constexpr int rounds = 7;
    std::vector<double> empty;
    std::vector<double> full;
    for (int i = 0; i < rounds; ++i) {
        empty.push_back(emptyContainer());
        full.push_back(fullStart(channel));
    }
    const double e = median(empty);
    const double f = median(full);
    std::printf("empty root container to first frame: %.1f ms (median of %d)\n", e, rounds);
    std::printf("start-up body to the shell's first frame: %.1f ms (median of %d)\n", f, rounds);
    std::printf("ratio: %.1fx\n", e > 0 ? f / e : 0.0);
    return 0;
}

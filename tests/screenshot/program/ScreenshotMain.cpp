// Renders registered screens offscreen to PNG files, in a fresh temporary home with a fixture.
//
//   tavix_screenshot NAME WxH OUT.png [--lang CODE] [--style STYLE] [--quality TIER] [--scale F]
//   tavix_screenshot --list
//   tavix_screenshot --all DIR WxH [same options] [--compare-alone NAME,NAME...]
//
// --compare-alone draws each named screen once more alone, in a fresh run of this program, and
// fails when it differs from the same screen drawn in the --all sequence beyond anti-aliasing
// noise: a screen must look the same whatever was shown before it.
//
// Exit status: 0 drawn, 2 unknown screen name, 1 any other failure (including a drawing of the
// wrong size or of one colour only).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>

#include "ScreenFixture.h"
#include "ScreenWindow.h"
#include "services/common/AppPaths.h"
#include "services/net/Endpoints.h"
#include "support/ImageDifference.h"
#include "support/TempHome.h"
#include "widgets/kit/style/Fonts.h"
#include "catalog/ScreenCatalog.h"

namespace {

struct Arguments {
    QStringList positional;
    QStringList passOn; // the drawing options, for a run of one screen alone
    QStringList compareAlone;
    ScreenFixture::Options fixture;
    double scale = 1;
    bool list = false;
    bool all = false;
};

void usage()
{
    std::fprintf(stderr,
        "usage: screenshot NAME WxH OUT.png [--lang CODE] [--style STYLE] [--quality TIER] [--scale F]\n"
        "       screenshot --list\n"
        "       screenshot --all DIR WxH [options] [--compare-alone NAME,NAME...]\n");
}

bool parse(int argc, char** argv, Arguments& args)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto value = [&](QString& out) {
            if (i + 1 >= argc)
                return false;
            out = QString::fromLocal8Bit(argv[++i]);
            return true;
        };
        QString scale;
        QString names;
        const int before = i;
        if (arg == QLatin1String("--list"))
            args.list = true;
        else if (arg == QLatin1String("--all"))
            args.all = true;
        else if (arg == QLatin1String("--lang")) {
            if (!value(args.fixture.language))
                return false;
        } else if (arg == QLatin1String("--style")) {
            if (!value(args.fixture.style))
                return false;
        } else if (arg == QLatin1String("--quality")) {
            if (!value(args.fixture.quality))
                return false;
        } else if (arg == QLatin1String("--scale")) {
            bool ok = false;
            if (!value(scale) || (args.scale = scale.toDouble(&ok), !ok) || args.scale < 0.5 || args.scale > 4)
                return false;
        } else if (arg == QLatin1String("--compare-alone")) {
            if (!value(names))
                return false;
            args.compareAlone = names.split(QLatin1Char(','), Qt::SkipEmptyParts);
            continue;
        } else if (arg.startsWith(QLatin1String("--")))
            return false;
        else {
            args.positional.append(arg);
            continue;
        }
        if (arg != QLatin1String("--list") && arg != QLatin1String("--all")) {
            for (int k = before; k <= i; ++k)
                args.passOn.append(QString::fromLocal8Bit(argv[k]));
        }
    }
    if (!args.compareAlone.isEmpty() && !args.all)
        return false;
    if (args.list)
        return args.positional.isEmpty();
    return args.positional.size() == (args.all ? 2 : 3);
}

bool parseSize(const QString& text, QSize& size)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$")).match(text);
    if (!m.hasMatch())
        return false;
    size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return true;
}

// Draws one screen into `out`; 0, or 1 on failure.
int render(const QString& name, const ScreenCatalog::Entry& entry, QSize size, ScreenFixture& fixture, double scale,
    const QString& out)
{
    QImage image;
    try {
        image = ScreenWindow::draw(entry, size, fixture.services());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshot: %s failed: %s\n", qPrintable(name), error.what());
        return 1;
    }
    const QSize expected(qRound(size.width() * scale), qRound(size.height() * scale));
    if (image.size() != expected) {
        std::fprintf(stderr, "screenshot: %s drew %dx%d, not %dx%d\n", qPrintable(name), image.width(), image.height(),
            expected.width(), expected.height());
        return 1;
    }
    if (ScreenWindow::isOneColour(image)) {
        std::fprintf(stderr, "screenshot: %s drew one colour only\n", qPrintable(name));
        return 1;
    }
    if (!image.save(out, "PNG")) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s -> %s\n", qPrintable(name), qPrintable(out));
    return 0;
}

// Draws each of `names` alone in a fresh run and compares it with DIR/NAME.png; the number of
// screens that differ (or could not be drawn).
int compareAlone(const QStringList& names, const Arguments& args, const QString& dir)
{
    // Beyond anti-aliasing, the fixture's folder and the fake peers' ports are new in each run
    // and show in a line of text or two.
    constexpr double allowedShare = 0.003;
    QTemporaryDir alone(QDir::tempPath() + QStringLiteral("/tavix-screenshot-alone-XXXXXX"));
    int failures = 0;
    for (const QString& name : names) {
        const QString out = alone.filePath(name + QStringLiteral(".png"));
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(), QStringList{name, args.positional[1], out} + args.passOn);
        if (!run.waitForFinished(ScreenWindow::settleMaxMs * 4) || run.exitStatus() != QProcess::NormalExit
            || run.exitCode() != 0) {
            std::fprintf(stderr, "screenshot: %s could not be drawn alone\n", qPrintable(name));
            ++failures;
            continue;
        }
        const QImage inSequence(QDir(dir).filePath(name + QStringLiteral(".png")));
        const QImage single(out);
        const auto d = tavix::test::ImageDifference::between(inSequence, single);
        if (d.share > allowedShare) {
            std::fprintf(stderr, "screenshot: %s drawn after the others differs from %s drawn alone: %s\n",
                qPrintable(name), qPrintable(name), qPrintable(d.describe()));
            ++failures;
        } else {
            std::printf("%s drawn alone matches (%s)\n", qPrintable(name), qPrintable(d.describe()));
        }
    }
    return failures;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (!parse(argc, argv, args)) {
        usage();
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (args.scale != 1)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(args.scale));

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavix-screenshot-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "screenshot: no temporary folder\n");
        return 1;
    }
    tavix::test::pointHomeAt(home.path());
    // Screens that ask a remote peer get a refusal from loopback: nothing leaves the machine.
    for (Endpoint endpoint : Endpoints::all()) {
        const QByteArray variable = Endpoints::variableName(endpoint).toLatin1();
        if (qEnvironmentVariableIsEmpty(variable.constData()))
            qputenv(variable.constData(), Endpoints::unreachableBase().toLatin1());
    }
    Endpoints::reloadForTesting();

    QApplication app(argc, argv);
    AppPaths::applyIdentity();
    Fonts::applyDefault();

    if (args.list) {
        for (const QString& name : ScreenCatalog::names())
            std::printf("%s\n", qPrintable(name));
        return 0;
    }

    QSize size;
    if (!parseSize(args.positional[1], size)) {
        usage();
        return 1;
    }
    QStringList names;
    if (args.all) {
        names = ScreenCatalog::names();
        if (!QDir().mkpath(args.positional[0])) {
            std::fprintf(stderr, "screenshot: cannot make %s\n", qPrintable(args.positional[0]));
            return 1;
        }
    } else {
        names = {args.positional[0]};
        if (!ScreenCatalog::find(names.first())) {
            std::fprintf(stderr, "screenshot: no screen named %s (see --list)\n", qPrintable(names.first()));
            return 2;
        }
    }

    ScreenFixture fixture(args.fixture);
    try {
        if (!fixture.build())
            return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshot: the fixture failed: %s\n", error.what());
        return 1;
    }

    int failures = 0;
    for (const QString& name : names) {
        const QString out =
            args.all ? QDir(args.positional[0]).filePath(name + QStringLiteral(".png")) : args.positional[2];
        failures += render(name, *ScreenCatalog::find(name), size, fixture, args.scale, out);
    }
    for (const QString& name : args.compareAlone) {
        if (!ScreenCatalog::find(name)) {
            std::fprintf(stderr, "screenshot: no screen named %s to compare (see --list)\n", qPrintable(name));
            ++failures;
        }
    }
    if (!args.compareAlone.isEmpty())
        failures += compareAlone(args.compareAlone, args, args.positional[0]);
    return failures ? 1 : 0;
}

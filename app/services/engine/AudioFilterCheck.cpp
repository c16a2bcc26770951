#include "services/engine/AudioFilterCheck.h"

#include <QLibrary>
#include <QRegularExpression>
#include <QStringList>

namespace {

// libavfilter's entry points this check uses, declared for it; the types stay opaque.
struct AVFilter;
struct AVFilterGraph;
struct AVFilterInOut;
using GetByName = const AVFilter* (*)(const char* name);
using GraphAlloc = AVFilterGraph* (*)();
using GraphParse2 = int (*)(AVFilterGraph* graph, const char* filters, AVFilterInOut** inputs, AVFilterInOut** outputs);
using InOutFree = void (*)(AVFilterInOut** inout);
using GraphFree = void (*)(AVFilterGraph** graph);

struct Avfilter {
    GetByName getByName = nullptr;
    GraphAlloc graphAlloc = nullptr;
    GraphParse2 graphParse2 = nullptr;
    InOutFree inOutFree = nullptr;
    GraphFree graphFree = nullptr;

    bool complete() const { return getByName && graphAlloc && graphParse2 && inOutFree && graphFree; }

    // Whether libavfilter builds the graph: every filter made and initialised with its options.
    bool builds(const QString& graph) const
    {
        AVFilterGraph* g = graphAlloc();
        if (!g)
            return true; // out of memory is not the chain's fault
        AVFilterInOut* inputs = nullptr;
        AVFilterInOut* outputs = nullptr;
        const int rc = graphParse2(g, graph.toUtf8().constData(), &inputs, &outputs);
        inOutFree(&inputs);
        inOutFree(&outputs);
        graphFree(&g);
        return rc >= 0;
    }
};

// mpv's own audio filters: not FFmpeg's, and built by mpv itself.
const QStringList& mpvFilters()
{
    static const QStringList names{QStringLiteral("format"), QStringLiteral("lavfi"), QStringLiteral("lavcac3enc"),
        QStringLiteral("lavrresample"), QStringLiteral("rubberband"), QStringLiteral("scaletempo"),
        QStringLiteral("scaletempo2"), QStringLiteral("drop"), QStringLiteral("speed")};
    return names;
}

// The chain's entries, split at the commas outside brackets.
QStringList entriesOf(const QString& chain)
{
    QStringList entries;
    int depth = 0;
    QString current;
    for (const QChar c : chain) {
        if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            entries.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    entries.append(current);
    return entries;
}

// The FFmpeg graph of a "lavfi" entry's options ("[graph]", "graph=[graph]" or the bare text).
QString graphOf(QString options)
{
    if (options.startsWith(QLatin1String("graph=")))
        options = options.mid(6);
    if (options.startsWith(QLatin1Char('[')) && options.endsWith(QLatin1Char(']')))
        options = options.mid(1, options.size() - 2);
    return options;
}

// The names of the filters in an FFmpeg graph ("[in]name=options,name;..."), labels left out.
QStringList filterNamesOf(const QString& graph)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    static const QRegularExpression labels(QStringLiteral("^\\s*(\\[[^\\]]*\\]\\s*)*"));
    QStringList names;
    for (QString filter : graph.split(separators, Qt::SkipEmptyParts)) {
        filter.remove(labels);
        const QString name = filter.section(QLatin1Char('='), 0, 0).section(QLatin1Char('['), 0, 0).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

} // namespace

std::optional<QString> AudioFilterCheck::refusal(const QString& chain)
{
    static const Avfilter avfilter = [] {
        Avfilter a;
        QLibrary library;
        if (!open(library))
            return a;
        a.getByName = reinterpret_cast<GetByName>(library.resolve("avfilter_get_by_name"));
        a.graphAlloc = reinterpret_cast<GraphAlloc>(library.resolve("avfilter_graph_alloc"));
        a.graphParse2 = reinterpret_cast<GraphParse2>(library.resolve("avfilter_graph_parse2"));
        a.inOutFree = reinterpret_cast<InOutFree>(library.resolve("avfilter_inout_free"));
        a.graphFree = reinterpret_cast<GraphFree>(library.resolve("avfilter_graph_free"));
        return a; // the library stays loaded, as libmpv keeps it loaded anyway
    }();
    if (!avfilter.complete())
        return std::nullopt;
    for (QString entry : entriesOf(chain)) {
        entry = entry.trimmed();
        // "@label:" names an entry for later commands.
        if (entry.startsWith(QLatin1Char('@')) && entry.contains(QLatin1Char(':')))
            entry = entry.mid(entry.indexOf(QLatin1Char(':')) + 1);
        if (entry.isEmpty())
            continue;
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? entry : entry.left(equals);
        const QString options = equals < 0 ? QString() : entry.mid(equals + 1);
        if (name == QLatin1String("lavfi")) {
            for (const QString& filter : filterNamesOf(graphOf(options))) {
                if (!avfilter.getByName(filter.toUtf8().constData()))
                    return QStringLiteral("the engine has no audio filter \"%1\"").arg(filter);
            }
            if (!avfilter.builds(graphOf(options)))
                return QStringLiteral("the engine cannot build the audio filter graph %1").arg(graphOf(options));
            continue;
        }
        if (mpvFilters().contains(name))
            continue;
        // Any other name is FFmpeg's, which mpv builds through its bridge.
        if (!avfilter.getByName(name.toUtf8().constData()))
            return QStringLiteral("the engine has no audio filter \"%1\"").arg(name);
        if (!avfilter.builds(entry))
            return QStringLiteral("the engine cannot build the audio filter %1").arg(entry);
    }
    return std::nullopt;
}

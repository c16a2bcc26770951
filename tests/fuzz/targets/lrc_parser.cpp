// The lyrics reader on arbitrary text: lines all timed and sorted, or all untimed; the line
// lookup stays inside the list.
#include <QString>
#include <chrono>
#include <limits>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "models/library/Lyrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<Lyrics> lyrics = Lyrics::parse(text);
    if (!lyrics)
        return 0;
    const QList<LyricLine>& lines = lyrics->lines();
    FUZZ_CHECK(!lines.isEmpty());
    for (const LyricLine& line : lines)
        FUZZ_CHECK(line.time.has_value() == lyrics->synced());
    for (qsizetype i = 1; lyrics->synced() && i < lines.size(); ++i)
        FUZZ_CHECK(*lines[i - 1].time <= *lines[i].time);
    for (const auto at : {std::chrono::milliseconds(0), std::chrono::milliseconds(61000),
             std::chrono::milliseconds(std::numeric_limits<qint64>::max())}) {
        const int index = lyrics->indexAt(at);
        FUZZ_CHECK(index >= -1 && index < lines.size());
    }
    return 0;
}

// The M3U import's reader on arbitrary file bytes: entries or an M3uError, nothing else.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "services/library/M3uParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        // A raw line never spans a line end (a decoded "%0A" in a file address may).
        for (const M3uEntry& entry : M3uParser::parse(bytes)) {
            FUZZ_CHECK(!entry.location.isEmpty());
            FUZZ_CHECK(!entry.title || !entry.title->contains(QLatin1Char('\n')));
        }
    } catch (const M3uError&) {}
    return 0;
}

// The music server's song list on arbitrary bytes: songs with addresses on the web only, or a
// format error.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "models/json/JsonRead.h"
#include "services/library/ServerApi.h"
#include "services/net/NetworkError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<Song> songs;
    // Rejection takes one of two forms: a NetworkError, which must be of the Format kind, or a
    // JsonFormatError. Any other exception escapes this function and ends the run, so libFuzzer
    // keeps the input.
    try {
        songs = ServerApi::readSongs(body, QStringLiteral("http://127.0.0.1:8080"));
    } catch (const NetworkError& e) {
        FUZZ_CHECK(e.kind() == NetworkError::Kind::Format);
        return 0;
    } catch (const JsonFormatError&) {
        return 0;
    }
    for (const Song& song : songs) {
        for (const QString& address : {song.streamUrl, song.downloadUrl, song.coverUrl.value_or(QString())})
            FUZZ_CHECK(address.isEmpty() || address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive));
    }
    return 0;
}

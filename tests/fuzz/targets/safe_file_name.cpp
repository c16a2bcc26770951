// Safe names from arbitrary outside text: a made name always lies directly in its folder,
// within the byte cap, with no leading dot; inFolder never lets a name leave the folder.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "FuzzCheck.h"
#include "services/common/SafeFileName.h"

namespace {

const QString kFolder = QStringLiteral("/tmp/tavix-fuzz/music");

void checkInFolder(const QString& name)
{
    QString path;
    try {
        path = SafeFileName::inFolder(kFolder, name);
    } catch (const std::runtime_error&) {
        return;
    }
    FUZZ_CHECK(QFileInfo(path).absolutePath() == kFolder);
    FUZZ_CHECK(QFileInfo(path).fileName() == name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const auto charset : {SafeFileName::Charset::Strict, SafeFileName::Charset::Windows}) {
        const QString name = SafeFileName::make(text, charset);
        if (name.isEmpty())
            continue;
        FUZZ_CHECK(name.toUtf8().size() <= SafeFileName::maxBytes);
        FUZZ_CHECK(!name.startsWith(QLatin1Char('.')) && !name.endsWith(QLatin1Char('.')));
        FUZZ_CHECK(!SafeFileName::isReservedDeviceName(name));
        // A made name must always be accepted: callers have no other fallback for it.
        const QString path = SafeFileName::inFolder(kFolder, name);
        FUZZ_CHECK(QFileInfo(path).absolutePath() == kFolder && QFileInfo(path).fileName() == name);
    }
    checkInFolder(text);
    return 0;
}

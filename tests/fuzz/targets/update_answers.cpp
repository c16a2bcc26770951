// The update check's readers on arbitrary bytes: the version answer and the release notes. The
// version answer gives an update only for a newer version with an address; the notes come back
// unchanged through their stored form, and merging keeps each version once, newest first.
#include <QJsonArray>
#include <QSet>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "services/updates/ReleaseNotes.h"
#include "services/updates/VersionCheck.h"

namespace {

const QString programVersion = QStringLiteral("2.4.0");

void checkVersionAnswer(const QByteArray& body)
{
    const std::optional<UpdateInfo> info = VersionCheck::read(body, programVersion);
    if (!info)
        return;
    FUZZ_CHECK(VersionCheck::compareVersions(info->latest, programVersion) > 0);
    FUZZ_CHECK(VersionCheck::compareVersions(programVersion, info->latest) < 0);
}

void checkNotes(const QString& text)
{
    QList<ReleaseNotes> notes;
    try {
        notes = ReleaseNotes::parse(text);
    } catch (const ReleaseNotesError&) {
        return;
    }
    QJsonArray stored;
    for (const ReleaseNotes& entry : notes)
        stored.append(entry.toJson());
    const QList<ReleaseNotes> again = ReleaseNotes::fromList(stored);
    FUZZ_CHECK(again.size() == notes.size());
    for (qsizetype i = 0; i < notes.size(); ++i) {
        FUZZ_CHECK(again[i].version == notes[i].version && again[i].date == notes[i].date);
        FUZZ_CHECK(again[i].notes == notes[i].notes);
    }
    const QList<ReleaseNotes> merged = ReleaseNotes::merge(notes, notes);
    QSet<QString> versions;
    for (qsizetype i = 0; i < merged.size(); ++i) {
        FUZZ_CHECK(!versions.contains(merged[i].version));
        versions.insert(merged[i].version);
        if (i > 0)
            FUZZ_CHECK(ReleaseNotes::compareVersions(merged[i - 1].version, merged[i].version) >= 0);
    }
    FUZZ_CHECK(merged.size() <= notes.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkVersionAnswer(bytes);
    checkNotes(QString::fromUtf8(bytes));
    return 0;
}

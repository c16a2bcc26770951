/*
 * Writes account-data exports. folder picks the target directory and fileName stamps the name with
 * a millisecond time. write serialises the value through indented and the recursive writeIndented
 * into a QSaveFile, committed with WholeFile::commit. Every failure throws std::runtime_error.
 */
#include "services/accounts/AccountExportFile.h"
#include "services/common/WholeFile.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

namespace {

void writeIndented(QByteArray& out, const nlohmann::ordered_json& value, int depth)
{
    // inner indents the members one level down and closing indents the bracket; at depth 1 they
    // are four and two spaces.
    const QByteArray inner((depth + 1) * 2, ' ');
    const QByteArray closing(depth * 2, ' ');
    if (value.is_object()) {
        // Empty containers print on one line as "{}" or "[]", with no newline inside.
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        size_t left = value.size();
        for (const auto& [key, member] : value.items()) {
            out += inner;
            JsonText::appendString(out, key);
            out += ": ";
            writeIndented(out, member, depth + 1);
            // left counts the members still to write, so a comma follows all but the last; three
            // members end in ",", "," and then a bare newline.
            out += --left > 0 ? ",\n" : "\n";
        }
        out += closing + '}';
        return;
    }
    if (value.is_array()) {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        size_t left = value.size();
        for (const nlohmann::ordered_json& item : value) {
            out += inner;
            writeIndented(out, item, depth + 1);
            out += --left > 0 ? ",\n" : "\n";
        }
        out += closing + ']';
        return;
    }
    // Scalars get no indent of their own, because the caller has already written it.
    out += JsonText::toJson(value);
}

} // namespace

QString AccountExportFile::folder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Downloads is used only when it already exists. An empty documents path is returned as it is,
    // and write then rejects it.
    if (!downloads.isEmpty() && QDir(downloads).exists())
        return downloads;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        QDir().mkpath(documents);
    return documents;
}

QString AccountExportFile::fileName(qint64 epochMs)
{
    return QStringLiteral("tavix-music-data-") + QString::number(epochMs) + QStringLiteral(".json");
}

QByteArray AccountExportFile::indented(const nlohmann::ordered_json& value)
{
    QByteArray out;
    writeIndented(out, value, 0);
    return out;
}

QString AccountExportFile::write(const nlohmann::ordered_json& value, const QString& folder, qint64 epochMs)
{
    // mkpath also succeeds when the folder already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw std::runtime_error("the export folder cannot be made");
    const QString path = QDir(folder).filePath(fileName(epochMs));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("the export file cannot be opened");
    const QByteArray bytes = indented(value);
    if (file.write(bytes) != bytes.size() || !WholeFile::commit(file))
        throw std::runtime_error("the export file cannot be written");
    // The path is returned with native separators, so on Windows it uses backslashes.
    return QDir::toNativeSeparators(path);
}

#include "services/accounts/AccountExportFile.h"
#include "services/common/WholeFile.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

namespace {

void writeIndented(QByteArray& out, const OrderedJson& value, int depth)
{
    const QByteArray inner((depth + 1) * 2, ' ');
    const QByteArray closing(depth * 2, ' ');
    if (value.isObject()) {
        if (value.size() == 0) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (qsizetype i = 0; i < value.size(); ++i) {
            out += inner;
            OrderedJson::writeText(out, value.keyAt(i));
            out += ": ";
            writeIndented(out, value.at(i), depth + 1);
            out += i + 1 < value.size() ? ",\n" : "\n";
        }
        out += closing + '}';
        return;
    }
    if (value.isArray()) {
        if (value.size() == 0) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (qsizetype i = 0; i < value.size(); ++i) {
            out += inner;
            writeIndented(out, value.at(i), depth + 1);
            out += i + 1 < value.size() ? ",\n" : "\n";
        }
        out += closing + ']';
        return;
    }
    out += value.toJson();
}

} // namespace

QString AccountExportFile::folder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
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

QByteArray AccountExportFile::indented(const OrderedJson& value)
{
    QByteArray out;
    writeIndented(out, value, 0);
    return out;
}

QString AccountExportFile::write(const OrderedJson& value, const QString& folder, qint64 epochMs)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw std::runtime_error("the export folder cannot be made");
    const QString path = QDir(folder).filePath(fileName(epochMs));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("the export file cannot be opened");
    const QByteArray bytes = indented(value);
    if (file.write(bytes) != bytes.size() || !WholeFile::commit(file))
        throw std::runtime_error("the export file cannot be written");
    return QDir::toNativeSeparators(path);
}

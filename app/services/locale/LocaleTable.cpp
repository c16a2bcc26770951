/*
 * Maps language codes to key-to-text tables. A folder table is either parsed all at once, or, for
 * the built-in ":/i18n" resources, parsed one file at a time on first request. builtIn lists the
 * JSON files once and keeps an OnDemand holder, whose mutex guards the read flags and parsed
 * texts. loadFolder parses everything at once and keeps only the files that parse. Both paths go
 * through parse, and codes, texts and text each branch on whether the on-demand holder is set.
 */
#include "services/locale/LocaleTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QtDebug>
#include <algorithm>

const LocaleTable& LocaleTable::builtIn()
{
    // A function-local static is built on the first call, and the language makes its
    // initialisation thread-safe.
    static const LocaleTable table = [] {
        LocaleTable onDemand;
        onDemand.m_onDemand = std::make_shared<OnDemand>();
        onDemand.m_onDemand->folder = QStringLiteral(":/i18n");
        const QFileInfoList files =
            QDir(onDemand.m_onDemand->folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
        for (const QFileInfo& info : files)
            onDemand.m_onDemand->codes.append(info.completeBaseName());
        // read and texts are indexed in step with codes, so all three have the same length; the
        // files are sorted by name, so codes come out sorted.
        onDemand.m_onDemand->read.assign(size_t(files.size()), false);
        onDemand.m_onDemand->texts.resize(size_t(files.size()));
        return onDemand;
    }();
    return table;
}

const LocaleTable::Texts* LocaleTable::OnDemand::textsOf(const QString& code)
{
    // The lookup runs before the lock because codes is not changed after builtIn builds it.
    const qsizetype index = codes.indexOf(code);
    if (index < 0)
        return nullptr;
    const QMutexLocker lock(&mutex);
    const auto i = size_t(index);
    // read is set even when the file fails, so a broken file is tried and warned about once and
    // then stays absent.
    if (!read[i]) {
        read[i] = true;
        QFile file(folder + QLatin1Char('/') + code + QStringLiteral(".json"));
        QString error;
        if (!file.open(QIODevice::ReadOnly))
            error = file.errorString();
        else
            texts[i] = parse(file.readAll(), &error);
        if (!texts[i])
            qWarning().noquote() << "text table:" << code + QStringLiteral(".json: ") + error;
    }
    // The vector is sized once and each slot is written only on its first read, so the returned
    // pointer stays valid.
    return texts[i] ? &*texts[i] : nullptr;
}

LocaleTable LocaleTable::loadFolder(const QString& folder, QStringList* problems)
{
    QHash<QString, Texts> languages;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        QString error;
        std::optional<Texts> texts;
        if (!file.open(QIODevice::ReadOnly))
            error = file.errorString();
        else
            texts = parse(file.readAll(), &error);
        // A failed file is skipped, and its name and reason go into problems when that is given;
        // the other files still load.
        if (!texts) {
            if (problems)
                problems->append(info.fileName() + QStringLiteral(": ") + error);
            continue;
        }
        // completeBaseName drops only the last suffix, so "pt.BR.json" gives the code "pt.BR".
        languages.insert(info.completeBaseName(), std::move(*texts));
    }
    return LocaleTable(std::move(languages));
}

std::optional<LocaleTable::Texts> LocaleTable::parse(const QByteArray& json, QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // For a syntax error the message holds Qt's description and the byte offset, for example "...
    // at offset 17".
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString() + QStringLiteral(" at offset ") + QString::number(parseError.offset);
        return std::nullopt;
    }
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = doc.object();
    Texts texts;
    texts.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One member that is not a string, such as a number or a nested object, rejects the whole
        // file, not just that key.
        if (!it.value().isString()) {
            if (error)
                *error = QStringLiteral("the value of \"%1\" is not a text").arg(it.key());
            return std::nullopt;
        }
        texts.insert(it.key(), it.value().toString());
    }
    return texts;
}

QSet<QString> LocaleTable::placeholders(const QString& text)
{
    // For "Play {title} by {artist}" this gives {"title", "artist"}. "{a b}" and "{}" match
    // nothing, because the name must be one or more ASCII letters or digits; repeated names
    // collapse in the set.
    static const QRegularExpression pattern(QStringLiteral("\\{([A-Za-z0-9]+)\\}"));
    QSet<QString> names;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

QStringList LocaleTable::codes() const
{
    // In on-demand mode, listing the codes parses every language file, and a file that fails to
    // parse is not listed.
    if (m_onDemand) {
        QStringList present;
        for (const QString& code : m_onDemand->codes) {
            if (m_onDemand->textsOf(code))
                present.append(code);
        }
        return present;
    }
    // QHash keys come in no fixed order, so they are sorted.
    QStringList codes = m_languages.keys();
    std::sort(codes.begin(), codes.end());
    return codes;
}

const LocaleTable::Texts* LocaleTable::texts(const QString& code) const
{
    if (m_onDemand)
        return m_onDemand->textsOf(code);
    auto it = m_languages.constFind(code);
    return it == m_languages.constEnd() ? nullptr : &it.value();
}

std::optional<QString> LocaleTable::text(const QString& code, const QString& key) const
{
    // The result is none both when the language is missing and when it lacks the key; the caller
    // cannot tell these apart.
    const Texts* language = texts(code);
    if (!language)
        return std::nullopt;
    auto it = language->constFind(key);
    if (it == language->constEnd())
        return std::nullopt;
    return it.value();
}

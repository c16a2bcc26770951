#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The text table: language code → key → text. The built-in table is read from the resource
// files ":/i18n/<code>.json" (one flat JSON object per language); it is data, not code.
class LocaleTable {
public:
    using Texts = QHash<QString, QString>;

    LocaleTable() = default;
    explicit LocaleTable(QHash<QString, Texts> languages) : m_languages(std::move(languages)) {}

    // The table compiled into the program, read once on first use. A language file that does
    // not parse is left out with a warning, so its texts fall back to English.
    static const LocaleTable& builtIn();
    // Reads every "<code>.json" of a folder (a resource folder or a real one).
    static LocaleTable loadFolder(const QString& folder, QStringList* problems = nullptr);
    // One language file: a JSON object whose members are all texts. Gives none and an
    // explanation for anything else.
    static std::optional<Texts> parse(const QByteArray& json, QString* error = nullptr);
    // The "{name}" placeholders of a text: a name of letters and digits between braces.
    static QSet<QString> placeholders(const QString& text);

    QStringList codes() const;
    bool hasLanguage(const QString& code) const { return m_languages.contains(code); }
    const Texts* texts(const QString& code) const;
    std::optional<QString> text(const QString& code, const QString& key) const;

private:
    QHash<QString, Texts> m_languages;
};

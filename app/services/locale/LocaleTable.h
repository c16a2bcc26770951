#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// The text table: language code → key → text. The built-in table is read from the resource
// files ":/i18n/<code>.json" (one flat JSON object per language); it is data, not code.
class LocaleTable {
public:
    using Texts = QHash<QString, QString>;

    LocaleTable() = default;
    explicit LocaleTable(QHash<QString, Texts> languages) : m_languages(std::move(languages)) {}

    // The table compiled into the program. Each language is read when it is first asked for (a
    // start shows one or two of the eleven). A language file that does not parse is left out
    // with a warning, so its texts fall back to English.
    static const LocaleTable& builtIn();
    // Reads every "<code>.json" of a folder (a resource folder or a real one).
    static LocaleTable loadFolder(const QString& folder, QStringList* problems = nullptr);
    // One language file: a JSON object whose members are all texts. Gives none and an
    // explanation for anything else.
    static std::optional<Texts> parse(const QByteArray& json, QString* error = nullptr);
    // The "{name}" placeholders of a text: a name of letters and digits between braces.
    static QSet<QString> placeholders(const QString& text);

    QStringList codes() const;
    bool hasLanguage(const QString& code) const { return texts(code) != nullptr; }
    const Texts* texts(const QString& code) const;
    std::optional<QString> text(const QString& code, const QString& key) const;

private:
    // The files of a folder, each parsed on first use; the texts never move once read.
    struct OnDemand {
        QString folder;
        QStringList codes;
        QMutex mutex;
        std::vector<bool> read;
        std::vector<std::optional<Texts>> texts;
        const Texts* textsOf(const QString& code);
    };

    QHash<QString, Texts> m_languages;
    std::shared_ptr<OnDemand> m_onDemand;
};

#pragma once

#include <QString>
#include <string_view>

// A key of the text table. Only the constants of Texts (generated from the English table at build
// time) make one, so a key the table lacks does not compile.
class TextKey {
public:
    constexpr std::u16string_view name() const { return m_name; }
    // Shares the constant's characters: no copy.
    QString toString() const
    {
        return QString::fromRawData(reinterpret_cast<const QChar*>(m_name.data()), qsizetype(m_name.size()));
    }

    friend constexpr bool operator==(TextKey, TextKey) = default;

private:
    friend struct Texts;
    constexpr explicit TextKey(std::u16string_view name) : m_name(name) {}

    std::u16string_view m_name;
};

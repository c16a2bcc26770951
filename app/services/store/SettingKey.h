#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

// A preference: the name it is stored under, the kind it is stored as (the type) and the value
// it reads as while unset or stored as another kind. Numbers are kept as 64-bit integers or
// doubles, never converted into each other. A number may carry the range it lives in: a value
// outside is read and written as the nearer end, and a double that is not a number as the
// default.
template <typename T>
struct SettingKey {
    static_assert(
        std::is_same_v<T,
            bool> || std::is_same_v<T, qint64> || std::is_same_v<T, double> || std::is_same_v<T, QString> || std::is_same_v<T, QStringList>,
        "a setting is one of the store's five kinds");
    using Value = T;
    struct Range {
        T low;
        T high;
    };

    QString name;
    T defaultValue{};
    std::optional<Range> range{};

    // The same setting kept for one profile: its name + "_" + the profile id.
    SettingKey scoped(const QString& profileId) const
    {
        SettingKey key = *this;
        key.name += QLatin1Char('_') + profileId;
        return key;
    }

    // The value as this setting keeps it.
    T constrain(const T& value) const
    {
        if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, double>) {
            if (!range)
                return value;
            if constexpr (std::is_same_v<T, double>) {
                if (std::isnan(value))
                    return defaultValue;
            }
            return std::clamp(value, range->low, range->high);
        } else {
            return value;
        }
    }
};

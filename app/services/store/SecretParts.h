#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A secret too long for one entry of the protected store (Windows' credential store takes at
// most 2,560 bytes a blob) is kept in parts: the entry under its own name holds an index (a
// generation, the number of parts and the whole value's digest) and the parts stand under
// names derived from it. A value that fits and does not look like an index is kept whole,
// as it always was, so an entry stored before reads unchanged.
namespace SecretParts {

// The most UTF-8 bytes one entry holds.
inline constexpr int maxEntryBytes = 2560;

struct Index {
    int generation = 0; // 0 or 1: a new value goes to the generation the stored index does not use
    int count = 0;
    QString digest; // SHA-256 of the whole value's UTF-8, in hex
};

// Whether the value must go in parts: too long for one entry, or starting as an index does.
bool needsParts(const QString& value);
// The value cut into pieces of at most maxEntryBytes UTF-8 bytes each, never inside a character.
QStringList split(const QString& value);
QString digestOf(const QString& value);
QString indexText(const Index& index);
// The index an entry holds, or none when it holds a value of its own.
std::optional<Index> parseIndex(const QString& entry);
// The name of part `i` (from 0) of generation `generation` of the secret `name`.
QString partName(const QString& name, int generation, int i);

} // namespace SecretParts

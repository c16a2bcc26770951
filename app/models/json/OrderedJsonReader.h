#pragma once

#include <QByteArray>
#include <optional>

#include "models/json/OrderedJson.h"

// Reads JSON text into an OrderedJson, keeping the members of every object in the order in which
// they stand (QJsonDocument sorts them). A repeated member keeps its first place and takes the
// last value.
class OrderedJsonReader {
public:
    // Deeper nesting than this is refused rather than risking the stack on hostile input.
    static constexpr int maxDepth = 256;

    // The value, or none when the text is not well-formed UTF-8 JSON (a leading byte-order mark
    // is allowed).
    static std::optional<OrderedJson> parse(const QByteArray& text);
    // As parse, but only a JSON object counts.
    static std::optional<OrderedJson> parseObject(const QByteArray& text);
};

/*
 * Parses JSON text through nlohmann's SAX interface into OrderedJson values, so member order comes
 * from the text and not from a sorted map. The parser calls Builder once per token; Builder keeps
 * a stack of open containers and a stack of pending keys, and the finished outermost value lands
 * in root. parse wraps one run and turns a failure or an exception into none, and parseObject adds
 * the object check.
 */
#include "models/json/OrderedJsonReader.h"

#include <QString>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

// Builds the value straight from the parser's events, so no second tree is made on the way.
class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    std::optional<OrderedJson> root;

    bool null() override { return put(OrderedJson()); }
    bool boolean(bool value) override { return put(OrderedJson(value)); }
    bool number_integer(number_integer_t value) override { return put(OrderedJson(qint64(value))); }
    bool number_unsigned(number_unsigned_t value) override
    {
        // Values above qint64's largest fall back to double, so 18446744073709551615 becomes about
        // 1.8446744073709552e19 and loses its low digits.
        if (value <= number_unsigned_t(std::numeric_limits<qint64>::max()))
            return put(OrderedJson(qint64(value)));
        return put(OrderedJson(double(value)));
    }
    bool number_float(number_float_t value, const string_t&) override { return put(OrderedJson(double(value))); }
    bool string(string_t& value) override { return put(OrderedJson(QString::fromStdString(value))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(OrderedJson::object()); }
    bool key(string_t& value) override
    {
        // Keys form a stack: a nested container's keys are pushed and popped before its own key is
        // used in put, so the back is always the key of the member being completed.
        m_keys.push_back(QString::fromStdString(value));
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(OrderedJson::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool open(OrderedJson container)
    {
        // With 256 containers open, the 257th is refused and the whole parse fails.
        if (m_stack.size() >= size_t(OrderedJsonReader::maxDepth))
            return false;
        m_stack.push_back(std::move(container));
        return true;
    }

    bool close()
    {
        // The finished container is then placed into its parent exactly like a scalar value.
        OrderedJson done = std::move(m_stack.back());
        m_stack.pop_back();
        return put(std::move(done));
    }

    bool put(OrderedJson value)
    {
        // An empty stack means the value is the outermost one.
        if (m_stack.empty()) {
            root = std::move(value);
            return true;
        }
        OrderedJson& parent = m_stack.back();
        if (parent.isObject()) {
            parent.insert(m_keys.back(), std::move(value));
            m_keys.pop_back();
        } else {
            parent.append(std::move(value));
        }
        return true;
    }

    std::vector<OrderedJson> m_stack;
    std::vector<QString> m_keys;
};

} // namespace

std::optional<OrderedJson> OrderedJsonReader::parse(const QByteArray& text)
{
    Builder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.constData(), text.constData() + text.size(), &builder);
    } catch (const std::exception&) {
        ok = false;
    }
    // A successful run that produced no value still counts as no result.
    if (!ok || !builder.root)
        return std::nullopt;
    return std::move(builder.root);
}

std::optional<OrderedJson> OrderedJsonReader::parseObject(const QByteArray& text)
{
    std::optional<OrderedJson> value = parse(text);
    if (!value || !value->isObject())
        return std::nullopt;
    return value;
}

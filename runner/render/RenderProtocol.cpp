/*
 * Carries a render request and a render result across the process boundary as text, and reads both
 * back. Encoding and decoding walk the same Visit of the struct, so names and fields cannot drift
 * apart, and the overloads of Text and Parse are picked by each field's type. Decoding first
 * splits the input into name and value pairs, then Fill matches them to the fields. It takes all
 * or nothing: one bad pair refuses the whole input, while a field that is not named keeps its
 * default.
 */
#include "runner/render/RenderProtocol.h"

#include <charconv>
#include <map>
#include <set>
#include <type_traits>

namespace {

// Parse looks a kind up here, so a new kind must be added to this list as well as to
// RenderKindName; otherwise it could be sent but its result would be refused on arrival.
constexpr RenderKind Kinds[] = {RenderKind::Rendered, RenderKind::Document, RenderKind::Room,
                                RenderKind::Stopped, RenderKind::Other};

std::string Text(const std::string& value) {
    return value;
}
std::string Text(bool value) {
    return value ? "1" : "0";
}
std::string Text(RenderKind value) {
    return RenderKindName(value);
}
// bool is integral too, but the plain overload above wins for it.
template <class Number>
requires std::is_integral_v<Number> std::string Text(Number value) {
    return std::to_string(value);
}

bool Parse(const std::string& text, std::string& value) {
    value = text;
    return true;
}
bool Parse(const std::string& text, bool& value) {
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}
bool Parse(const std::string& text, RenderKind& value) {
    for (const RenderKind kind : Kinds)
        if (text == RenderKindName(kind)) {
            value = kind;
            return true;
        }
    return false;
}
template <class Number>
requires std::is_integral_v<Number>
bool Parse(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // The whole text must be the number: "12x" stops before the end, and a value out of the type's
    // range sets an error. "-1" is fine for an int but fails for an unsigned field.
    return error == std::errc() && at == end && !text.empty();
}

// name -> value, or nothing when a name comes twice or a pair lacks its '='.
template <class Fields>
bool Fill(Fields& fields, const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::map<std::string, std::string> values;
    for (const auto& [name, value] : pairs)
        if (!values.emplace(name, value).second)
            return false;
    bool ok = true;
    std::size_t known = 0;
    Fields::Visit(fields, [&](const char* name, auto& field) {
        const auto found = values.find(name);
        if (found == values.end())
            return;
        ++known;
        ok = ok && Parse(found->second, field);
    });
    // Every pair must have met a field: with three pairs and two known names, 2 is not 3 and the
    // input is refused. On failure some fields may already be set, so callers drop the struct.
    return ok && known == values.size();
}

std::optional<std::pair<std::string, std::string>> Split(const std::string& text) {
    // Only the first '=' separates, so a value may hold more: "tiff=/a=b.tif" gives "tiff" and
    // "/a=b.tif".
    const auto equals = text.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    return std::pair{text.substr(0, equals), text.substr(equals + 1)};
}

} // namespace

const char* RenderKindName(RenderKind kind) {
    switch (kind) {
    case RenderKind::Rendered:
        return "rendered";
    case RenderKind::Document:
        return "document";
    case RenderKind::Room:
        return "room";
    case RenderKind::Stopped:
        return "stopped";
    case RenderKind::Other:
        return "other";
    }
    return "other";
}

std::vector<std::string> EncodeRequest(const TRenderRequest& request) {
    std::vector<std::string> arguments;
    TRenderRequest::Visit(request, [&](const char* name, const auto& field) {
        arguments.push_back(std::string("--") + name + "=" + Text(field));
    });
    return arguments;
}

std::optional<TRenderRequest> DecodeRequest(const std::vector<std::string>& arguments) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& argument : arguments) {
        auto pair = argument.starts_with("--") ? Split(argument.substr(2)) : std::nullopt;
        if (!pair)
            return std::nullopt;
        pairs.push_back(*pair);
    }
    TRenderRequest request;
    if (!Fill(request, pairs))
        return std::nullopt;
    return request;
}

std::string EncodeResult(const TRenderResult& result) {
    std::string bytes;
    TRenderResult::Visit(result, [&](const char* name, const auto& field) {
        std::string value = Text(field);
        // A NUL would end the record early; a message has no use for one.
        std::erase(value, '\0');
        bytes += std::string(name) + "=" + value + '\0';
    });
    // No field may be named "end", since DecodeResult stops reading there.
    return bytes + "end=1" + '\0';
}

std::optional<TRenderResult> DecodeResult(const std::string& bytes) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t at = 0;
    bool ended = false;
    while (at < bytes.size() && !ended) {
        const auto nul = bytes.find('\0', at);
        // A record without its NUL was cut off in transit.
        if (nul == std::string::npos)
            return std::nullopt;
        auto pair = Split(bytes.substr(at, nul - at));
        if (!pair)
            return std::nullopt;
        at = nul + 1;
        if (pair->first == "end")
            ended = true;
        else
            pairs.push_back(*pair);
    }
    TRenderResult result;
    // Empty input never reaches the end record, and bytes after it are refused too.
    if (!ended || at != bytes.size() || !Fill(result, pairs))
        return std::nullopt;
    return result;
}

// A JSON object built up field by field, for the benchmark reports: numbers,
// integers, flags, strings, nested objects and arrays of objects, in the
// order added.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::bench {

class JsonObject {
public:
    // A value that is not finite (a figure that could not be measured) is null.
    JsonObject& number(std::string_view key, double value) {
        if (!std::isfinite(value)) return field(key, "null");
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", value);
        return field(key, text);
    }
    JsonObject& integer(std::string_view key, long long value) { return field(key, std::to_string(value)); }
    JsonObject& flag(std::string_view key, bool value) { return field(key, value ? "true" : "false"); }
    JsonObject& string(std::string_view key, std::string_view value) { return field(key, quoted(value)); }
    JsonObject& object(std::string_view key, const JsonObject& value) { return field(key, value.text()); }
    JsonObject& array(std::string_view key, const std::vector<JsonObject>& values) {
        std::string text = "[";
        for (std::size_t i = 0; i < values.size(); ++i) text += (i == 0 ? "" : ", ") + values[i].text();
        return field(key, text + "]");
    }

    [[nodiscard]] std::string text() const { return "{" + body_ + "}"; }

private:
    JsonObject& field(std::string_view key, std::string_view value) {
        if (!body_.empty()) body_ += ", ";
        body_ += quoted(key);
        body_ += ": ";
        body_ += value;
        return *this;
    }

    static std::string quoted(std::string_view text) {
        std::string out = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escape;
            } else {
                out += c;
            }
        }
        return out + "\"";
    }

    std::string body_;
};

}  // namespace quorl::bench

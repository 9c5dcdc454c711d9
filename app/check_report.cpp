/*
 * Puts the gathered facts and the judged results together as the report's plain text, and makes
 * raw bytes printable for it.
 */
#include "check_report.h"

#include <algorithm>

#include "byte_escape.h"

namespace quorl {

// True for an empty list of results, as std::all_of is.
bool CheckReport::allAsExpected() const {
    return std::all_of(results.begin(), results.end(), [](const CheckResult& r) { return r.asExpected; });
}

std::string CheckReport::text() const {
    std::string out;
    for (const CheckFact& fact : facts) out += fact.name + ": " + fact.value + "\n";
    out += "\n";
    std::size_t expected = 0;
    for (const CheckResult& result : results) {
        out += result.label + ": " + result.detail + "\n";
        if (result.asExpected) ++expected;
    }
    out += std::to_string(expected) + " of " + std::to_string(results.size()) + " as expected\n";
    return out;
}

std::string escapedBytes(std::string_view bytes) {
    std::string out(1, '"');
    for (const char c : bytes) {
        // char may be signed, which would make 0x9B negative; as unsigned it is 155, meets the
        // 0x7F test and comes out as \x9b.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            appendHexEscape(out, byte);
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

}  // namespace quorl

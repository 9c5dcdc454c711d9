/*
 * Turns the words of the command line into one CommandLine: what to do and for which addresses, or
 * an error line. parseCommandLine goes over the words several times: for --help, for --version,
 * for the other options, and last for the addresses, once the options have settled how many are
 * allowed. Each address word goes through readAddressWord, which splits a range and has readNumber
 * read each number. The first problem found ends the parse through failure.
 */
#include "command_line.h"

#include <algorithm>
#include <utility>

#include "byte_escape.h"

namespace quorl {
namespace {

constexpr std::string_view kAddressForms = "an address is 0 to 255, in decimal (200) or hexadecimal (0xC8, C8h)";
constexpr std::string_view kRangeForm = "a range is FIRST-LAST, as 1-16";

// The most of a word an error line shows.
constexpr std::size_t kShownWordBytes = 40;

// A word as an error line shows it, in quotes: a control character, any
// byte outside ASCII and the backslash written as escapes, and a long word
// cut short, so that the line stays one line and no word reaches the
// terminal as a command.
std::string quoted(std::string_view word) {
    std::string out(1, '"');
    // The limit counts bytes of the word, not of the output: 40 control characters come out as up
    // to 160 characters of escapes.
    for (const char c : word.substr(0, kShownWordBytes)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte >= 0x7F) {
            appendHexEscape(out, byte);
        } else {
            out += c;
        }
    }
    if (word.size() > kShownWordBytes) out += "...";
    out += '"';
    return out;
}

// Starts from a fresh CommandLine, so addresses gathered before the problem are not passed on.
CommandLine failure(const std::string& problem, std::string_view accepted) {
    CommandLine command;
    command.action = CommandLine::Action::Error;
    command.error = "quorl-switches: " + problem + "; " + std::string(accepted);
    return command;
}

// Gives 0 to 15 whatever the base, or -1; the caller must refuse a digit too large for its base.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A number in one of the three forms, or why not. Values far above 255 are
// held at a bound, so that no word overflows.
struct NumberWord {
    // TooLarge is kept apart from NotANumber because isNegativeNumber counts a too large number as
    // a number: "-999" is reported as negative, not as an unknown option.
    enum class Problem { None, NotANumber, TooLarge };
    Problem problem = Problem::None;
    AddressArgument address;

    [[nodiscard]] std::string_view why() const {
        return problem == Problem::TooLarge ? "is too large" : "is not a number";
    }
};

// "0xC8" and "C8h" both give 200, marked hexadecimal. A bare "C8" is read as decimal and fails at
// C, and "0xC8h" fails at the h, since only one of the two marks is taken off. The size tests
// leave "0x" and "h" whole, and they fail as decimal.
NumberWord readNumber(std::string_view text) {
    bool hexadecimal = false;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hexadecimal = true;
        text.remove_prefix(2);
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        hexadecimal = true;
        text.remove_suffix(1);
    }
    if (text.empty()) return {NumberWord::Problem::NotANumber, {}};
    const int base = hexadecimal ? 16 : 10;
    int value = 0;
    for (const char c : text) {
        const int digit = digitValue(c);
        if (digit < 0 || digit >= base) return {NumberWord::Problem::NotANumber, {}};
        // The bound keeps the product small, at most 1000 * 16 + 15, and a value held at 1000
        // stays there, so a word of any length still ends above 255.
        value = std::min(value * base + digit, 1000);
    }
    if (value > 255) return {NumberWord::Problem::TooLarge, {}};
    return {NumberWord::Problem::None, {value, hexadecimal}};
}

// "-1", "-0x10": a number, below 0. Any other word after a dash is an option.
bool isNegativeNumber(std::string_view word) {
    return word.size() > 1 && word[0] == '-' && readNumber(word.substr(1)).problem != NumberWord::Problem::NotANumber;
}

// A lone "-" is no option; it goes on to readAddressWord, which calls it an empty range.
bool isOption(std::string_view word) { return word.size() > 1 && word[0] == '-' && !isNegativeNumber(word); }

// An address word: one address, or a range FIRST-LAST written out.
struct AddressWord {
    std::vector<AddressArgument> addresses;
    bool range = false;
    std::string problem;  // empty when the word is good
    std::string_view accepted;
};

AddressWord readAddressWord(std::string_view word) {
    AddressWord result;
    // Splits at the first dash, so "1-2-3" becomes "1" and "2-3", and the second part is refused
    // as not a number.
    const std::size_t dash = word.find('-');
    if (dash == std::string_view::npos) {
        const NumberWord number = readNumber(word);
        if (number.problem != NumberWord::Problem::None) {
            return {{}, false, quoted(word) + " " + std::string(number.why()), kAddressForms};
        }
        result.addresses.push_back(number.address);
        return result;
    }

    result.range = true;
    const std::string_view firstText = word.substr(0, dash);
    const std::string_view lastText = word.substr(dash + 1);
    if (firstText.empty() || lastText.empty()) return {{}, true, quoted(word) + " is an empty range", kRangeForm};
    const NumberWord first = readNumber(firstText);
    const NumberWord last = readNumber(lastText);
    for (const auto& [text, number] : {std::pair{firstText, first}, std::pair{lastText, last}}) {
        if (number.problem != NumberWord::Problem::None) {
            return {{}, true, quoted(text) + " in " + quoted(word) + " " + std::string(number.why()), kAddressForms};
        }
    }
    if (first.address.value > last.address.value) {
        return {{}, true, quoted(word) + " is a reversed range", "a range is FIRST-LAST, FIRST not above LAST, as 1-16"};
    }
    // Both ends are included: 1-16 gives 16 addresses and 5-5 gives one. The first number's form
    // holds for the whole range, so 0x10-18 gives 16, 17 and 18, all marked hexadecimal.
    for (int value = first.address.value; value <= last.address.value; ++value) {
        result.addresses.push_back({value, first.address.hexadecimal});
    }
    return result;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string_view>& arguments) {
    CommandLine command;
    // A pass of its own, so that --help wins over --version and over a wrong word, wherever it
    // stands.
    for (const std::string_view word : arguments) {
        if (word == "--help") {
            command.action = CommandLine::Action::Help;
            return command;
        }
    }
    for (const std::string_view word : arguments) {
        if (word == "--version") {
            command.action = CommandLine::Action::Version;
            return command;
        }
    }

    // Options may stand anywhere among the addresses.
    bool print = false;
    bool svg = false;
    bool check = false;
    for (const std::string_view word : arguments) {
        if (word == "--print") {
            print = true;
        } else if (word == "--svg") {
            svg = true;
        } else if (word == "--check") {
            check = true;
        } else if (isOption(word)) {
            return failure(quoted(word) + " is not an option",
                           "the options are --print, --svg, --check, --help and --version");
        }
    }
    if (check) {
        // Counts words, so a repeated --check is refused as well.
        if (arguments.size() != 1) return failure("\"--check\" goes alone", "write quorl-switches --check");
        command.action = CommandLine::Action::Check;
        return command;
    }
    if (svg && !print) return failure("\"--svg\" goes with --print", "write --print --svg ADDRESS, as --print --svg 200");

    const std::string_view oneAddress = !print ? "the program starts at one address (--print takes many)"
                                               : "--print --svg draws the screen for one address";
    for (const std::string_view word : arguments) {
        if (word == "--print" || word == "--svg") continue;
        // Must come before readAddressWord, which would take the dash of "-1" for a range with no
        // first number.
        if (isNegativeNumber(word)) return failure(quoted(word) + " is negative", kAddressForms);
        const AddressWord address = readAddressWord(word);
        if (!address.problem.empty()) return failure(address.problem, address.accepted);
        // Starting the program and drawing an SVG take a single address; a range is refused here
        // even when it holds only one, as 5-5.
        if (!print || svg) {
            if (address.range) return failure(quoted(word) + " is a range", oneAddress);
            if (!command.addresses.empty()) return failure(quoted(word) + " is a second address", oneAddress);
        }
        // Checked before the insert, so the list never grows past the limit. Repeated addresses
        // are kept and each one counts.
        const std::size_t total = command.addresses.size() + address.addresses.size();
        if (total > kMaxPrintedAddresses) {
            return failure(quoted(word) + " makes " + std::to_string(total) + " addresses",
                           "--print takes at most " + std::to_string(kMaxPrintedAddresses));
        }
        command.addresses.insert(command.addresses.end(), address.addresses.begin(), address.addresses.end());
    }

    // Only printing needs an address; without --print the list may be empty, and the action is
    // still Run.
    if (print && command.addresses.empty()) {
        return svg ? failure("\"--svg\" has no address", "give one, as --print --svg 200")
                   : failure("\"--print\" has no address", "give one or more, as --print 200 or --print 1-16");
    }
    command.action = !print ? CommandLine::Action::Run : svg ? CommandLine::Action::PrintSvg : CommandLine::Action::Print;
    return command;
}

}  // namespace quorl

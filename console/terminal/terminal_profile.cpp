#include "terminal_profile.h"

#include <cstdlib>
#include <string_view>

namespace quorl {
namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isSet(const std::optional<std::string>& value) { return value && !value->empty(); }

// DEC's VT terminals and the "-mono" / "-m" terminfo variants show no colour.
bool namesTerminalWithoutColour(std::string_view term) {
    const bool decTerminal = term.size() > 2 && term.starts_with("vt") && term[2] >= '0' && term[2] <= '9';
    return decTerminal || endsWith(term, "-mono") || endsWith(term, "-m");
}

}  // namespace

Environment Environment::current() {
    Environment environment;
    environment.term = variable("TERM");
    environment.noColor = variable("NO_COLOR");
    environment.colorTerm = variable("COLORTERM");
    environment.escDelay = variable("ESCDELAY");
    environment.tmux = variable("TMUX");
    environment.sty = variable("STY");
    // The first of LC_ALL, LC_CTYPE and LANG that is set names the locale;
    // its codeset says UTF-8 or not, without loading any locale data.
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    for (char& c : locale) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    environment.utf8Locale = locale.find(".utf-8") != std::string::npos || locale.find(".utf8") != std::string::npos;
    return environment;
}

bool isUnusableTerminal(const Environment& environment) {
    return !isSet(environment.term) || *environment.term == "dumb";
}

TerminalProfile profileFor(const Environment& environment) {
    TerminalProfile profile;
    const std::string term = environment.term.value_or("");

    profile.monochromeAdapter = isSet(environment.noColor) || namesTerminalWithoutColour(term);
    const std::string colorTerm = environment.colorTerm.value_or("");
    if (profile.monochromeAdapter) {
        profile.colorMode = ColorMode::Monochrome;
    } else if (term == "linux") {
        profile.colorMode = ColorMode::Ansi16;
    } else if (colorTerm == "truecolor" || colorTerm == "24bit") {
        profile.colorMode = ColorMode::TrueColor;
    } else if (term.find("256color") != std::string::npos) {
        profile.colorMode = ColorMode::Indexed256;
    } else {
        profile.colorMode = ColorMode::Ansi16;
    }

    profile.unicode = environment.utf8Locale;
    profile.brightBackgrounds = term != "linux";
    profile.linuxConsole = term == "linux" && !isSet(environment.tmux) && !isSet(environment.sty);

    if (isSet(environment.escDelay)) {
        char* end = nullptr;
        const long milliseconds = std::strtol(environment.escDelay->c_str(), &end, 10);
        if (end != nullptr && *end == '\0' && milliseconds >= 0 && milliseconds <= 10000) {
            profile.keys.escWait = std::chrono::milliseconds(milliseconds);
        }
    }
    if (endsWith(term, "-sco") || term == "cons25") {
        profile.keys.flavour = KeyFlavour::Sco;
    } else if (term == "putty-vt100") {
        profile.keys.flavour = KeyFlavour::PuttyVt100;
    }
    return profile;
}

}  // namespace quorl

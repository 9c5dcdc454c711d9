// quorl-switches as a web page: the command line is the page address's
// fragment (#200, #0xC8, #C8h, #print=1-16), read by the same parser; the
// viewer runs on the page's device. The page is also told, after every
// frame, what the screen means (for a screen reader) and what its Print
// gives (the sheet of --print).
#include <emscripten.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "switch_bits.h"
#include "switch_flip.h"
#include "switch_sheet.h"
#include "text_console.h"
#include "viewer.h"
#include "web_check.h"
#include "web_device.h"

// NOLINTBEGIN: the bodies are JavaScript.
EM_JS(int, quorl_fragment, (char* text, int size), {
    let fragment = location.hash.replace(/^#/, "");
    try {
        fragment = decodeURIComponent(fragment);
    } catch (e) {
    }
    stringToUTF8(fragment, text, size);
    return lengthBytesUTF8(fragment);
});
EM_JS(void, quorl_describe, (const char* words), { quorlPage.describe(UTF8ToString(words)); });
EM_JS(void, quorl_sheet, (const char* sheet), { quorlPage.sheet(UTF8ToString(sheet)); });
EM_JS(void, quorl_fragment_error, (const char* message), { quorlPage.fragmentError(UTF8ToString(message)); });
// NOLINTEND

namespace {

using quorl::AddressArgument;
using quorl::CommandLine;

// Far more than any address list takes (256 addresses of four characters
// and their commas are 1,286 bytes); a longer fragment is refused before it
// is read, so that it cannot exhaust the program's memory.
constexpr int kLongestFragment = 4096;

constexpr std::string_view kPageForms =
    "the page takes an address (#200, #0xC8, #C8h) or #print= and addresses (#print=1-16)";

// The fragment as command-line words: "print=1-16,40" is --print with
// each of its comma-separated words; anything else is one address.
std::vector<std::string> fragmentWords(std::string_view fragment) {
    std::vector<std::string> words;
    constexpr std::string_view kPrint = "print=";
    if (fragment.substr(0, kPrint.size()) == kPrint) {
        words.emplace_back("--print");
        fragment.remove_prefix(kPrint.size());
        while (!fragment.empty()) {
            const std::size_t comma = fragment.find(',');
            words.emplace_back(fragment.substr(0, comma));
            fragment.remove_prefix(comma == std::string_view::npos ? fragment.size() : comma + 1);
        }
    } else if (fragment == "check") {
        words.emplace_back("--check");
    } else if (!fragment.empty()) {
        words.emplace_back(fragment);
    }
    return words;
}

// A message of the command line's parser, in the page's own words: the
// page's form of --print is #print=, and it has no options.
std::string inPageForm(std::string message) {
    if (message.find(" option") != std::string::npos) return std::string(kPageForms);
    for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{"\"--print\"", "#print="},
                                   {"--print ", "#print="}}) {
        for (std::size_t at = message.find(from); at != std::string::npos; at = message.find(from, at + to.size())) {
            message.replace(at, from.size(), to);
        }
    }
    return message;
}

CommandLine pageError(std::string message) {
    CommandLine command;
    command.action = CommandLine::Action::Error;
    command.error = std::move(message);
    return command;
}

CommandLine readFragment() {
    std::string text(64, '\0');
    int length = quorl_fragment(text.data(), static_cast<int>(text.size()));
    if (length > kLongestFragment) {
        return pageError("quorl-switches: the page address is too long; " + std::string(kPageForms));
    }
    if (length >= static_cast<int>(text.size())) {
        text.assign(static_cast<std::size_t>(length) + 1, '\0');
        length = quorl_fragment(text.data(), static_cast<int>(text.size()));
    }
    text.resize(static_cast<std::size_t>(length));
    // A control character (%00, %0A) would cut the fragment short or hide
    // in it: no address holds one.
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return pageError("quorl-switches: the page address holds a control character; " + std::string(kPageForms));
        }
    }
    const std::vector<std::string> words = fragmentWords(text);
    CommandLine command = quorl::parseCommandLine(std::vector<std::string_view>(words.begin(), words.end()));
    if (command.action == CommandLine::Action::Help || command.action == CommandLine::Action::Version ||
        command.action == CommandLine::Action::PrintSvg) {
        return pageError(std::string(kPageForms));
    }
    if (command.action == CommandLine::Action::Error) command.error = inPageForm(command.error);
    return command;
}

// As the sheet says it: the address in both forms, then each switch ON or OFF.
std::string describe(int address) {
    std::string words = "Node address " + std::to_string(address) + ", hexadecimal " +
                        quorl::TextConsole::hexText(address) + ".";
    std::string on, off;
    for (int number = 1; number <= 8; ++number) {
        std::string& list = quorl::switchIsOn(address, number) ? on : off;
        list += (list.empty() ? " " : ", ") + std::to_string(number);
    }
    words += " Switches ON:" + (on.empty() ? std::string(" none") : on) + ".";
    words += " OFF:" + (off.empty() ? std::string(" none") : off) + ".";
    return words;
}

// Each switch's cells, numbered as the switches, for the page's presses.
quorl::WebDevice::Areas switchAreas() {
    quorl::WebDevice::Areas areas{};
    for (int row = 1; row <= quorl::kScreenRows; ++row) {
        for (int column = 1; column <= quorl::kScreenColumns; ++column) {
            areas[static_cast<std::size_t>((row - 1) * quorl::kScreenColumns + column - 1)] =
                static_cast<std::uint8_t>(quorl::switchAtCell(row, column));
        }
    }
    return areas;
}

}  // namespace

int main() {
    CommandLine command = readFragment();
    if (command.action == CommandLine::Action::Check) return quorl::runWebCheck(switchAreas());
    if (command.action == CommandLine::Action::Error) {
        quorl_fragment_error(command.error.c_str());
        command.addresses.clear();
    }
    // The fragment's list is what Print gives throughout; otherwise the
    // sheet follows the address shown.
    const bool fixedSheet = command.action == CommandLine::Action::Print;
    if (fixedSheet) quorl_sheet(quorl::switchSheet(command.addresses, quorl::SheetGlyphs::Unicode).c_str());

    quorl::WebDevice device;
    quorl::TextConsole console(device);
    quorl::Viewer viewer(console);
    device.pressAreas(switchAreas());
    // Words for what the last keys changed: the address, else the jump
    // size or the readout's form (both also show on the screen).
    int described = -1;
    int jumpSaid = viewer.jumpSize;
    std::string modeSaid = "Decimal";
    device.afterShow([&] {
        if (viewer.nodeAddress != described) {
            described = viewer.nodeAddress;
            quorl_describe(describe(described).c_str());
            if (!fixedSheet) {
                quorl_sheet(
                    quorl::switchSheet({AddressArgument{described, false}}, quorl::SheetGlyphs::Unicode).c_str());
            }
        } else if (viewer.jumpSize != jumpSaid) {
            quorl_describe(("PgUp and PgDn jump by " + std::to_string(viewer.jumpSize) + ".").c_str());
        } else if (!viewer.readoutMode.empty() && viewer.readoutMode != modeSaid) {
            quorl_describe(viewer.readoutMode == "Decimal" ? "The address shows in decimal."
                                                           : "The address shows in hexadecimal.");
        }
        jumpSaid = viewer.jumpSize;
        if (!viewer.readoutMode.empty()) modeSaid = viewer.readoutMode;
    });

    std::optional<quorl::Viewer::StartAt> start;
    if (!command.addresses.empty()) {
        const AddressArgument& first = command.addresses.front();
        start = quorl::Viewer::StartAt{first.value, first.hexadecimal};
    }
    viewer.run(start);
    return 0;
}

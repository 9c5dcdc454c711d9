// The command line, one labelled row per form: what the words mean, and
// for every bad word its one line and status 2. Every row but the
// interactive ones is also run through the built program on a terminal of
// its own, which must see not a byte.
#include <gtest/gtest.h>

#include "app/program_run.h"
#include "pty/terminal_checks.h"
#include "address_screen.h"
#include "command_line.h"
#include "screen_svg.h"
#include "switch_sheet.h"
#include "usage.h"

namespace quorl::test {
namespace {

using Action = CommandLine::Action;

// Both ends are included, so range(1, 16) gives sixteen entries, as the parser must for "1-16". A
// first above last gives an empty list. The flag is put on every entry, since a range counts as
// wholly decimal or wholly hexadecimal in the rows below.
std::vector<AddressArgument> range(int first, int last, bool hexadecimal = false) {
    std::vector<AddressArgument> out;
    for (int value = first; value <= last; ++value) out.push_back({value, hexadecimal});
    return out;
}

// Takes a by value and appends to that copy, so the order is all of a, then all of b. The row "256
// in two words" needs this: 0 to 127 marked decimal, then 128 to 255 marked hexadecimal, which no
// single range() call can give.
std::vector<AddressArgument> joined(std::vector<AddressArgument> a, const std::vector<AddressArgument>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row, read by both tests: the first compares action, addresses and error with what the parser
// returns, the second compares a run of the program with expectedOutput() or with the error text.
// An error row leaves addresses empty, and that is checked too, so the parser must not hand back
// the addresses it read before the bad word.
struct ArgumentCase {
    const char* label;
    std::vector<std::string> arguments;
    Action action;
    std::vector<AddressArgument> addresses;
    std::string error;  // for Action::Error, without "quorl-switches: "
};

// These strings are the shared tails of the messages. They must stay above kCases, which joins
// them into its rows while it is being initialised: objects in one source file are initialised in
// the order they are defined, so a tail moved below the table would be read before it exists.
const std::string kAddressForms = "an address is 0 to 255, in decimal (200) or hexadecimal (0xC8, C8h)";
const std::string kOneAddress = "the program starts at one address (--print takes many)";
const std::string kOneScreen = "--print --svg draws the screen for one address";
const std::string kOptions = "the options are --print, --svg, --check, --help and --version";
// A whole message rather than a tail, because the wording is the same whatever else was on the
// line.
const std::string kCheckAlone = "\"--check\" goes alone; write quorl-switches --check";

// The flag beside each number records how it was written: "10h" is {16, true}, "007" is {7,
// false}. A range splits at its first dash, so "1-2-3" has the ends "1" and "2-3", and the message
// blames the second. A quoted word is cut after 40 bytes: "--" and 38 of the x's make 40, then
// "..." follows, while a word of exactly 40 stays whole. An escaped byte is expected as visible
// text, so the doubled backslashes in the error strings are deliberate.
const std::vector<ArgumentCase> kCases = {
    {"no arguments: the program at 0", {}, Action::Run, {}, ""},
    {"decimal", {"200"}, Action::Run, {{200, false}}, ""},
    {"decimal with leading zeros", {"007"}, Action::Run, {{7, false}}, ""},
    {"0x form", {"0xC8"}, Action::Run, {{200, true}}, ""},
    {"0X form, lower-case digits", {"0Xc8"}, Action::Run, {{200, true}}, ""},
    {"h form", {"C8h"}, Action::Run, {{200, true}}, ""},
    {"H form, one digit", {"aH"}, Action::Run, {{10, true}}, ""},
    {"h form of a decimal-looking number", {"10h"}, Action::Run, {{16, true}}, ""},
    {"the edges", {"--print", "0", "255"}, Action::Print, {{0, false}, {255, false}}, ""},
    {"a range", {"--print", "1-16"}, Action::Print, range(1, 16), ""},
    {"a range of one", {"--print", "5-5"}, Action::Print, {{5, false}}, ""},
    {"a hexadecimal range, forms mixed", {"--print", "0x10-1Fh"}, Action::Print, range(16, 31, true), ""},
    {"options after addresses, in the order given", {"3", "--print", "1-2"}, Action::Print,
     {{3, false}, {1, false}, {2, false}}, ""},
    {"every address: 256 is the most", {"--print", "0-255"}, Action::Print, range(0, 255), ""},
    {"256 in two words", {"--print", "0-127", "0x80-0xFF"}, Action::Print, joined(range(0, 127), range(128, 255, true)),
     ""},
    {"a picture", {"--print", "--svg", "0xC8"}, Action::PrintSvg, {{200, true}}, ""},
    {"a picture, options turned round", {"--svg", "7", "--print"}, Action::PrintSvg, {{7, false}}, ""},
    {"help", {"--help"}, Action::Help, {}, ""},
    {"help wins over a bad word", {"300", "--help"}, Action::Help, {}, ""},
    {"version", {"--version"}, Action::Version, {}, ""},
    {"check", {"--check"}, Action::Check, {}, ""},

    {"above 255", {"256"}, Action::Error, {}, "\"256\" is too large; " + kAddressForms},
    {"far above 255", {"99999999999999999999"}, Action::Error, {}, "\"99999999999999999999\" is too large; " + kAddressForms},
    {"hexadecimal above FF", {"0x100"}, Action::Error, {}, "\"0x100\" is too large; " + kAddressForms},
    {"negative", {"-1"}, Action::Error, {}, "\"-1\" is negative; " + kAddressForms},
    {"a word", {"abc"}, Action::Error, {}, "\"abc\" is not a number; " + kAddressForms},
    {"hexadecimal digits without a mark", {"C8"}, Action::Error, {}, "\"C8\" is not a number; " + kAddressForms},
    {"0x without digits", {"0x"}, Action::Error, {}, "\"0x\" is not a number; " + kAddressForms},
    {"h alone", {"h"}, Action::Error, {}, "\"h\" is not a number; " + kAddressForms},
    {"both marks", {"0xC8h"}, Action::Error, {}, "\"0xC8h\" is not a number; " + kAddressForms},
    {"a decimal point", {"2.5"}, Action::Error, {}, "\"2.5\" is not a number; " + kAddressForms},
    {"an empty word", {""}, Action::Error, {}, "\"\" is not a number; " + kAddressForms},
    {"a range without its last", {"--print", "16-"}, Action::Error, {}, "\"16-\" is an empty range; a range is FIRST-LAST, as 1-16"},
    {"a dash alone", {"--print", "-"}, Action::Error, {}, "\"-\" is an empty range; a range is FIRST-LAST, as 1-16"},
    {"a reversed range", {"--print", "16-1"}, Action::Error, {},
     "\"16-1\" is a reversed range; a range is FIRST-LAST, FIRST not above LAST, as 1-16"},
    {"a range past 255", {"--print", "1-300"}, Action::Error, {}, "\"300\" in \"1-300\" is too large; " + kAddressForms},
    {"a range of words", {"--print", "a-b"}, Action::Error, {}, "\"a\" in \"a-b\" is not a number; " + kAddressForms},
    {"three ends", {"--print", "1-2-3"}, Action::Error, {}, "\"2-3\" in \"1-2-3\" is not a number; " + kAddressForms},
    {"257 addresses", {"--print", "0-255", "7"}, Action::Error, {}, "\"7\" makes 257 addresses; --print takes at most 256"},
    {"--print without an address", {"--print"}, Action::Error, {},
     "\"--print\" has no address; give one or more, as --print 200 or --print 1-16"},
    {"--svg without --print", {"--svg", "200"}, Action::Error, {},
     "\"--svg\" goes with --print; write --print --svg ADDRESS, as --print --svg 200"},
    {"--svg without an address", {"--print", "--svg"}, Action::Error, {},
     "\"--svg\" has no address; give one, as --print --svg 200"},
    {"two pictures", {"--print", "--svg", "1", "2"}, Action::Error, {}, "\"2\" is a second address; " + kOneScreen},
    {"a picture of a range", {"--print", "--svg", "1-2"}, Action::Error, {}, "\"1-2\" is a range; " + kOneScreen},
    {"two start addresses", {"1", "2"}, Action::Error, {}, "\"2\" is a second address; " + kOneAddress},
    {"a range to start at", {"1-16"}, Action::Error, {}, "\"1-16\" is a range; " + kOneAddress},
    {"--check with an address", {"--check", "200"}, Action::Error, {}, kCheckAlone},
    {"--check with --print", {"--print", "1", "--check"}, Action::Error, {}, kCheckAlone},
    {"an unknown option", {"--print", "--colour", "1"}, Action::Error, {}, "\"--colour\" is not an option; " + kOptions},
    {"a short option", {"-h"}, Action::Error, {}, "\"-h\" is not an option; " + kOptions},
    {"a double dash", {"--", "1"}, Action::Error, {}, "\"--\" is not an option; " + kOptions},
    // A word is shown so that the error stays one line and sends the
    // terminal nothing but text.
    {"a line feed, escaped", {"--print", "5\n"}, Action::Error, {}, "\"5\\n\" is not a number; " + kAddressForms},
    {"a title-setting sequence, escaped", {"\x1b]0;PWNED\a"}, Action::Error, {},
     "\"\\x1b]0;PWNED\\x07\" is not a number; " + kAddressForms},
    {"tab, CR, DEL and a backslash, escaped", {"--print", "1\t2\r3\x7f\\"}, Action::Error, {},
     "\"1\\t2\\r3\\x7f\\\\\" is not a number; " + kAddressForms},
    {"bytes outside ASCII, escaped", {"\xc3\xa9\xc2\x9b"}, Action::Error, {},
     "\"\\xc3\\xa9\\xc2\\x9b\" is not a number; " + kAddressForms},
    {"a long word, cut short", {std::string(100000, '9')}, Action::Error, {},
     "\"" + std::string(40, '9') + "...\" is too large; " + kAddressForms},
    {"a long option, cut short", {"--" + std::string(100000, 'x')}, Action::Error, {},
     "\"--" + std::string(38, 'x') + "...\" is not an option; " + kOptions},
    {"a word of 40 bytes, whole", {std::string(40, 'x')}, Action::Error, {},
     "\"" + std::string(40, 'x') + "\" is not a number; " + kAddressForms},
};

// The result points into the strings of words and owns nothing. That holds here because the words
// passed in belong to kCases, which outlives each call; views of a temporary list would dangle
// once the statement ended.
std::vector<std::string_view> views(const std::vector<std::string>& words) {
    return {words.begin(), words.end()};
}

// Calls the parser directly, with no process or terminal. The checks do not stop at a failure, so
// one run reports every row that is wrong.
TEST(CommandLine, EachFormMeansWhatItSays) {
    for (const ArgumentCase& c : kCases) {
        SCOPED_TRACE(c.label);
        const CommandLine command = parseCommandLine(views(c.arguments));
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.addresses, c.addresses);
        // A row without an error must give a completely empty string, not the bare program name,
        // so the prefix is added only when there is a message.
        EXPECT_EQ(command.error, c.error.empty() ? "" : "quorl-switches: " + c.error);
    }
}

// What the program must write to standard output for a row.
std::string expectedOutput(const ArgumentCase& c) {
    // The expected text comes from the functions themselves, so this shows that the program prints
    // exactly what they return, not that the sheet or picture is right.
    switch (c.action) {
        case Action::Print: return switchSheet(c.addresses, SheetGlyphs::Unicode);
        // front() needs at least one address, so every PrintSvg row must list one.
        case Action::PrintSvg: return screenToSvg(screenForAddress(c.addresses.front()));
        case Action::Help: return usageText(SheetGlyphs::Unicode);
        case Action::Version:
            return "quorl-switches " + std::string(QUORL_VERSION) + "\nbuilt for " + QUORL_TARGET +
                   ", waiting on the terminal with " + QUORL_EXPECTED_WAIT + "()\n";
        // Error rows end here: their message belongs on standard error, and standard output must
        // stay empty.
        default: return "";
    }
}

TEST(CommandLine, TheProgramAnswersEachFormWithoutTouchingTheTerminal) {
    for (const ArgumentCase& c : kCases) {
        // These rows have no fixed output to compare, and expectedOutput() would answer them with
        // an empty string.
        if (c.action == Action::Run || c.action == Action::Check) continue;
        SCOPED_TRACE(c.label);
        // The list is the program's whole environment, so the tester's own locale cannot leak in.
        // The UTF-8 locale is needed because expectedOutput() asks for the Unicode glyphs.
        const ProgramRun run = runProgram(c.arguments, {"TERM=xterm-256color", "LC_ALL=C.UTF-8"});
        // Stops the whole test rather than the row, since a killed run has no exit status or
        // complete output to judge.
        ASSERT_TRUE(run.ended) << "still running at the deadline";
        if (c.action == Action::Error) {
            EXPECT_EQ(run.exitStatus, 2);
            // Compares all of standard error, so a second line or a missing line feed fails as
            // well as a wrong word.
            EXPECT_EQ(run.standardError, "quorl-switches: " + c.error + "\n");
        } else {
            EXPECT_EQ(run.exitStatus, 0);
            EXPECT_EQ(run.standardError, "");
        }
        // Compared inside EXPECT_TRUE so that a failure shows at most 2000 bytes; EXPECT_EQ would
        // print both texts in full, and the sheet for 0-255 is long.
        EXPECT_TRUE(run.standardOutput == expectedOutput(c)) << run.standardOutput.substr(0, 2000);
        // Standard output and error go into pipes, so anything found here was written to the
        // terminal itself.
        EXPECT_EQ(run.terminalOutput, "") << "bytes reached the terminal";
        // Compares the modes before and after the run, so it catches a change left behind, not one
        // undone before the program ended.
        EXPECT_TRUE(sameModes(run.modesBefore, run.modesAfter)) << "the terminal's modes changed";
    }
}

}  // namespace
}  // namespace quorl::test

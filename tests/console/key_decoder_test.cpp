/*
 * Feeds a KeyDecoder the byte sequences terminals send and compares the keys, mouse reports and
 * cursor reports it gives back with tables of expected results. The table from cases() is walked
 * by three tests: each row alone in every split, all rows of a flavour in one stream, and each
 * prefix of a row. decode() and decodeEvents() drain the decoder after every feed() and once more
 * after expire(), which stands for the wait running out, while typeAtTimes() works out from
 * simulated times when to call it. Later tests cover the buffer bound and the answers a program is
 * owed, which must be announced before their bytes are fed.
 */
#include "key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

// Static: found by gtest through the argument's namespace, and private to
// this file should another test print keys too.
static void PrintTo(const Key& key, std::ostream* out) {
    // Compared as a whole key before its kind or code is looked at, so an unknown key is printed
    // as a word in a failure message and not as a scan code or a character that a reader would
    // take for a real key.
    if (key == Key::unknown()) {
        *out << "unknown";
    } else if (key.isExtended()) {
        *out << "scan " << int{key.code};
    } else if (key.code >= 0x20 && key.code < 0x7F) {
        *out << '\'' << static_cast<char>(key.code) << '\'';
    } else {
        *out << "char " << int{key.code};
    }
}

// Used when a comparison of events fails: sgrRelease(0, 10, 5) prints as "SGR button 0 at column
// 10, row 5, released". A legacy release shows as button 3 without the suffix, because the tables
// expect its release flag to be false.
static void PrintTo(const MouseReport& report, std::ostream* out) {
    *out << (report.form == MouseReport::Form::Sgr ? "SGR" : "legacy") << " button " << report.button << " at column "
         << report.column << ", row " << report.row << (report.release ? ", released" : "");
}

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Keys = std::vector<Key>;

// A few bytes held in place, so that the table of rows below is a constant
// and not code: built of strings and vectors, it took seconds to compile.
class Bytes {
public:
    // Implicit, so a row can give a plain literal for its bytes. The length ends at the first NUL,
    // so a row that holds a NUL byte must use the constructor with a size, as Bytes("\0", 1) does.
    constexpr Bytes(const char* text) : Bytes(text, std::char_traits<char>::length(text)) {}
    // Writes go through at(), which throws past 32 bytes. In the constant table a throw cannot be
    // evaluated, so a row that is too long stops the build instead of being cut short.
    constexpr Bytes(const char* text, std::size_t size) : size_(size) {
        for (std::size_t i = 0; i < size; ++i) bytes_.at(i) = text[i];
    }
    // The view points into this object and copies nothing, so it must not outlive it. Views of
    // table rows last because the table is static; a view kept of a temporary sum such as csi("A")
    // + "x" would dangle.
    constexpr operator std::string_view() const { return {bytes_.data(), size_}; }
    operator std::string() const { return {bytes_.data(), size_}; }
    [[nodiscard]] constexpr std::size_t size() const { return size_; }
    [[nodiscard]] constexpr bool empty() const { return size_ == 0; }
    constexpr char operator[](std::size_t i) const { return bytes_[i]; }

    // The left operand is taken by value and becomes the result. Its size is raised only after the
    // loop, since the loop uses the old size as the offset: for csi("1;5A") the two bytes ESC [
    // stay at 0 and 1 and the four others land at 2 to 5, giving size 6.
    friend constexpr Bytes operator+(Bytes a, const Bytes& b) {
        for (std::size_t i = 0; i < b.size_; ++i) a.bytes_.at(a.size_ + i) = b.bytes_[i];
        a.size_ += b.size_;
        return a;
    }
    // Bytes and a std::string (one with a NUL in it, say) make a std::string.
    template <typename Text>
        requires std::same_as<Text, std::string>
    friend std::string operator+(const Bytes& a, const Text& b) {
        // Text must be exactly std::string, with no conversion tried. A literal next to Bytes
        // therefore still takes the constexpr operator above and stays usable in the constant
        // table, and only a real std::string moves the sum to the heap.
        return std::string(a) + b;
    }
    template <typename Text>
        requires std::same_as<Text, std::string>
    friend std::string operator+(const Text& a, const Bytes& b) {
        return a + std::string(b);
    }

private:
    // Zeroed so that every element has a value in a constant expression. The slots past size_ stay
    // zero and are left out of the views and strings made from the object. Raising the 32 makes
    // every row of the table larger.
    std::array<char, 32> bytes_{};
    std::size_t size_ = 0;
};

// Joined at run of the operator, not by writing "\x1ba": a hexadecimal escape takes in every hex
// digit that follows, so that literal would be one escape and not ESC followed by a. Nested calls
// put further ESC bytes in front: esc(csi("A")) is ESC ESC [ A.
constexpr Bytes esc(const Bytes& rest) { return Bytes("\x1b") + rest; }
constexpr Bytes csi(const Bytes& rest) { return Bytes("\x1b[") + rest; }
constexpr Bytes ss3(const Bytes& rest) { return Bytes("\x1bO") + rest; }
// Sequences too long to hold in place.
template <typename Text>
    requires std::same_as<Text, std::string>
std::string csi(const Text& rest) {
    // Constrained to std::string because a plain overload taking const std::string& would make
    // csi("A") ambiguous: the literal converts equally well to Bytes and to std::string. With the
    // constraint literals go to the Bytes form, and only strings such as a run of 10,000 digits
    // come here.
    return "\x1b[" + rest;
}
template <typename Text>
    requires std::same_as<Text, std::string>
std::string ss3(const Text& rest) {
    return "\x1bO" + rest;
}

// Takes an int so that rows can give bare scan codes. The cast keeps only the low eight bits, so a
// code must lie between 0 and 255; a larger one would silently become another key.
constexpr Key ext(int scanCode) { return Key::extended(static_cast<std::uint8_t>(scanCode)); }
// Codes up to 0x7F are ASCII; the rows from 0x80 to 0xFF name characters by their place in code
// page 437, so the UTF-8 bytes for e-acute are expected as chr(0x82). As with ext(), only the low
// eight bits count.
constexpr Key chr(int character) { return Key::ordinary(static_cast<std::uint8_t>(character)); }
constexpr Key kUnknown = Key::unknown();
constexpr Key kEscKey = Key::ordinary(27);

// A row's keys, held in place as its bytes are.
class RowKeys {
public:
    // The index is checked by at(), so a sixth key in a row of the constant table is a build
    // error. The size is kept apart from the array, because rows that expect no key at all, such
    // as the focus reports, are just as valid as full ones.
    constexpr RowKeys(std::initializer_list<Key> keys) : size_(keys.size()) {
        std::size_t i = 0;
        for (const Key& key : keys) keys_.at(i++) = key;
    }
    // Makes the vector that decode() results are compared with, so that gtest compares and prints
    // two values of the same type.
    operator Keys() const { return Keys(begin(), end()); }
    [[nodiscard]] constexpr std::size_t size() const { return size_; }
    [[nodiscard]] constexpr const Key* begin() const { return keys_.data(); }
    // Ends after the keys given, not after the array: the remaining slots hold default keys that
    // no row asked for.
    [[nodiscard]] constexpr const Key* end() const { return keys_.data() + size_; }

private:
    // Five is the length of the longest rows, such as the one for printable ASCII. A longer row
    // needs this raised.
    std::array<Key, 5> keys_{};
    std::size_t size_;
};

// Complete: every key is out as soon as the bytes are in. Silence: the
// last key is decided only when the wait runs out.
enum class Ending { Complete, Silence };

// The last two members have defaults, so a row for the common flavour whose keys need no silence
// gives three values; the wrappers below change the others. For a row that ends in silence, keys
// still lists everything, including the key that only comes out once the wait is over.
struct Case {
    const char* label;
    Bytes bytes;
    RowKeys keys;
    KeyFlavour flavour = KeyFlavour::Common;
    Ending ending = Ending::Complete;
};

// Works on a copy and returns it, and is constexpr, so a wrapped row remains a constant. The
// flavour is a template argument so that each instance has the plain form Case to Case and can be
// given a short name.
template <KeyFlavour flavour>
constexpr Case decodedAs(Case c) {
    c.flavour = flavour;
    return c;
}
// This and the two names after it are constant pointers to instances of decodedAs. Because the
// parameter type is Case, a row can be passed as a braced list, sco({...}), with no type written
// out.
constexpr auto sco = decodedAs<KeyFlavour::Sco>;
constexpr auto putty = decodedAs<KeyFlavour::PuttyVt100>;
constexpr auto st = decodedAs<KeyFlavour::St>;
// Marks rows whose bytes could still go on: the last key listed must be missing until expire() is
// called. Exactly one key may be held back, which expectDecodes() checks by counting.
constexpr Case thenSilence(Case c) {
    c.ending = Ending::Silence;
    return c;
}

// The table lives in static storage, so the span and the views that the tests cut from its rows
// stay valid for the whole run. Rows of all flavours stand together, and the same bytes may appear
// under several: CSI M is a mouse report for xterm, F1 for SCO and Ctrl+Del for st. Each test must
// therefore decode a row with the row's own flavour.
std::span<const Case> cases() {
    // In the xterm rows the modifier parameter is one more than a sum of bits: 1 Shift, 2 Alt, 4
    // Ctrl. So 5 is Ctrl, and 7 is 6, Ctrl and Alt, where Alt wins and Up becomes ext(152). With
    // 69 the sum is 68, that is 64 and 4, and only Ctrl is kept; with 9 only bit 8 is set, so the
    // key is plain Up. A parameter of 0 has no such sum and gives the unknown key.
    static constexpr Case table[] = {
        // xterm, normal and application cursor keys.
        {"CSI A Up", csi("A"), {ext(72)}},
        {"CSI B Down", csi("B"), {ext(80)}},
        {"CSI C Right", csi("C"), {ext(77)}},
        {"CSI D Left", csi("D"), {ext(75)}},
        {"CSI H Home", csi("H"), {ext(71)}},
        {"CSI F End", csi("F"), {ext(79)}},
        {"SS3 A Up", ss3("A"), {ext(72)}},
        {"SS3 B Down", ss3("B"), {ext(80)}},
        {"SS3 C Right", ss3("C"), {ext(77)}},
        {"SS3 D Left", ss3("D"), {ext(75)}},
        {"SS3 H Home", ss3("H"), {ext(71)}},
        {"SS3 F End", ss3("F"), {ext(79)}},
        {"CSI E keypad centre", csi("E"), {ext(76)}},
        {"SS3 E keypad centre", ss3("E"), {ext(76)}},
        {"CSI G keypad centre", csi("G"), {ext(76)}},
        {"CSI Z Shift+Tab", csi("Z"), {ext(15)}},
        // VT220, Linux console, tmux, screen, PuTTY: tilde keys.
        {"CSI 1~ Home", csi("1~"), {ext(71)}},
        {"CSI 2~ Ins", csi("2~"), {ext(82)}},
        {"CSI 3~ Del", csi("3~"), {ext(83)}},
        {"CSI 4~ End", csi("4~"), {ext(79)}},
        {"CSI 5~ PgUp", csi("5~"), {ext(73)}},
        {"CSI 6~ PgDn", csi("6~"), {ext(81)}},
        {"CSI 11~ F1", csi("11~"), {ext(59)}},
        {"CSI 12~ F2", csi("12~"), {ext(60)}},
        {"CSI 13~ F3", csi("13~"), {ext(61)}},
        {"CSI 14~ F4", csi("14~"), {ext(62)}},
        {"CSI 15~ F5", csi("15~"), {ext(63)}},
        {"CSI 17~ F6", csi("17~"), {ext(64)}},
        {"CSI 18~ F7", csi("18~"), {ext(65)}},
        {"CSI 19~ F8", csi("19~"), {ext(66)}},
        {"CSI 20~ F9", csi("20~"), {ext(67)}},
        {"CSI 21~ F10", csi("21~"), {ext(68)}},
        {"CSI 23~ F11 (also rxvt Shift+F1)", csi("23~"), {ext(133)}},
        {"CSI 24~ F12 (also rxvt Shift+F2)", csi("24~"), {ext(134)}},
        {"SS3 P F1", ss3("P"), {ext(59)}},
        {"SS3 Q F2", ss3("Q"), {ext(60)}},
        {"SS3 R F3", ss3("R"), {ext(61)}},
        {"SS3 S F4", ss3("S"), {ext(62)}},
        {"kitty CSI P F1", csi("P"), {ext(59)}},
        {"kitty CSI Q F2", csi("Q"), {ext(60)}},
        {"CSI R is F3, never a cursor report", csi("R"), {ext(61)}},
        {"kitty CSI S F4", csi("S"), {ext(62)}},
        // Linux console: a second '[' and exactly one more byte.
        {"Linux CSI [A F1", csi("[A"), {ext(59)}},
        {"Linux CSI [B F2", csi("[B"), {ext(60)}},
        {"Linux CSI [C F3", csi("[C"), {ext(61)}},
        {"Linux CSI [D F4", csi("[D"), {ext(62)}},
        {"Linux CSI [E F5", csi("[E"), {ext(63)}},
        {"Linux CSI [ with another byte", csi("[F"), {kUnknown}},
        {"Linux CSI [ then digits are keys of their own", csi("[A") + "12", {ext(59), chr('1'), chr('2')}},
        // rxvt.
        {"rxvt CSI 7~ Home", csi("7~"), {ext(71)}},
        {"rxvt CSI 8~ End", csi("8~"), {ext(79)}},
        {"rxvt CSI 7$ Shift+Home", csi("7$"), {ext(71)}},
        {"rxvt CSI 7^ Ctrl+Home", csi("7^"), {ext(119)}},
        {"rxvt CSI 6^ Ctrl+PgDn", csi("6^"), {ext(118)}},
        {"rxvt CSI 3@ Ctrl+Shift+Del", csi("3@"), {ext(147)}},
        {"rxvt CSI 11^ Ctrl+F1", csi("11^"), {ext(94)}},
        {"rxvt CSI 23$ Shift+F11", csi("23$"), {ext(135)}},
        {"rxvt CSI 24^ Ctrl+F12", csi("24^"), {ext(138)}},
        {"rxvt CSI a Shift+Up", csi("a"), {ext(72)}},
        {"rxvt CSI d Shift+Left", csi("d"), {ext(75)}},
        {"rxvt SS3 a Ctrl+Up", ss3("a"), {ext(141)}},
        {"rxvt SS3 b Ctrl+Down", ss3("b"), {ext(145)}},
        {"rxvt SS3 c Ctrl+Right", ss3("c"), {ext(116)}},
        {"rxvt SS3 d Ctrl+Left", ss3("d"), {ext(115)}},
        {"rxvt final with a modifier parameter", csi("5;5^"), {kUnknown}},
        // xterm modifiers.
        {"CSI 1;2A Shift+Up is Up", csi("1;2A"), {ext(72)}},
        {"CSI 1;5A Ctrl+Up", csi("1;5A"), {ext(141)}},
        {"CSI 1;3A Alt+Up", csi("1;3A"), {ext(152)}},
        {"CSI 1;7A Ctrl+Alt+Up gives Alt+Up", csi("1;7A"), {ext(152)}},
        {"CSI 1;6D Ctrl+Shift+Left gives Ctrl+Left", csi("1;6D"), {ext(115)}},
        {"CSI 1;5C Ctrl+Right", csi("1;5C"), {ext(116)}},
        {"CSI 1;5B Ctrl+Down", csi("1;5B"), {ext(145)}},
        {"CSI 1;5H Ctrl+Home", csi("1;5H"), {ext(119)}},
        {"CSI 1;3F Alt+End", csi("1;3F"), {ext(159)}},
        {"CSI 5;5~ Ctrl+PgUp", csi("5;5~"), {ext(132)}},
        {"CSI 6;3~ Alt+PgDn", csi("6;3~"), {ext(161)}},
        {"CSI 2;5~ Ctrl+Ins", csi("2;5~"), {ext(146)}},
        {"CSI 3;3~ Alt+Del", csi("3;3~"), {ext(163)}},
        {"CSI 3;2~ Shift+Del is Del", csi("3;2~"), {ext(83)}},
        {"CSI 1;2P Shift+F1", csi("1;2P"), {ext(84)}},
        {"CSI 1;2R Shift+F3, never a cursor report", csi("1;2R"), {ext(86)}},
        {"CSI 1;5S Ctrl+F4", csi("1;5S"), {ext(97)}},
        {"CSI 15;2~ Shift+F5", csi("15;2~"), {ext(88)}},
        {"CSI 15;5~ Ctrl+F5", csi("15;5~"), {ext(98)}},
        {"CSI 21;2~ Shift+F10", csi("21;2~"), {ext(93)}},
        {"CSI 21;3~ Alt+F10", csi("21;3~"), {ext(113)}},
        {"CSI 23;2~ Shift+F11", csi("23;2~"), {ext(135)}},
        {"CSI 24;2~ Shift+F12", csi("24;2~"), {ext(136)}},
        {"CSI 23;5~ Ctrl+F11", csi("23;5~"), {ext(137)}},
        {"CSI 24;3~ Alt+F12", csi("24;3~"), {ext(140)}},
        {"SS3 5P Ctrl+F1", ss3("5P"), {ext(94)}},
        {"SS3 1;3Q Alt+F2", ss3("1;3Q"), {ext(105)}},
        {"CSI 5A Ctrl+Up without the 1", csi("5A"), {ext(141)}},
        {"kitty bits from 8 up ignored (caps lock, Ctrl)", csi("1;69A"), {ext(141)}},
        {"kitty super alone is no modifier", csi("1;9A"), {ext(72)}},
        {"Ctrl with the keypad centre has no code", csi("1;5E"), {kUnknown}},
        {"modifier parameter 0", csi("1;0A"), {kUnknown}},
        {"first parameter other than 1", csi("2;5A"), {kUnknown}},
        {"three parameters", csi("1;5;1A"), {kUnknown}},
        // Alt as an ESC prefix.
        {"ESC a Alt+A", esc("a"), {ext(30)}},
        {"ESC A Alt+Shift+A is Alt+A", esc("A"), {ext(30)}},
        {"ESC q Alt+Q", esc("q"), {ext(16)}},
        {"ESC p Alt+P", esc("p"), {ext(25)}},
        {"ESC l Alt+L", esc("l"), {ext(38)}},
        {"ESC z Alt+Z", esc("z"), {ext(44)}},
        {"ESC m Alt+M", esc("m"), {ext(50)}},
        {"ESC 1 Alt+1", esc("1"), {ext(120)}},
        {"ESC 0 Alt+0", esc("0"), {ext(129)}},
        {"ESC - Alt+- has no code", esc("-"), {kUnknown}},
        {"ESC CR Alt+Enter has no code", esc("\r"), {kUnknown}},
        {"ESC with a UTF-8 character is one key", esc("\xc3\xa9") + "x", {kUnknown, chr('x')}},
        {"ESC with an invalid byte is one key", esc("\xff"), {kUnknown}},
        {"ESC ESC [A Alt+Up", esc(csi("A")), {ext(152)}},
        {"ESC ESC [5~ Alt+PgUp", esc(csi("5~")), {ext(153)}},
        {"ESC ESC OP Alt+F1", esc(ss3("P")), {ext(104)}},
        {"ESC ESC [1;5A Ctrl+Alt+Up gives Alt+Up", esc(csi("1;5A")), {ext(152)}},
        // Esc pressed twice, delivered together: the first press is Esc.
        {"ESC ESC x: Esc, then x", esc(esc("x")), {kEscKey, chr('x')}},
        {"ESC ESC ESC [A: Esc, then Up", esc(esc(csi("A"))), {kEscKey, ext(72)}},
        {"ESC ESC ESC ESC a: Esc twice, then a", esc(esc(esc(esc("")))) + "a", {kEscKey, kEscKey, chr('a')}},
        {"ESC ESC OM Alt with keypad Enter", esc(ss3("M")), {kUnknown}},
        // Ordinary keys.
        {"printable ASCII", "aZ~ 5", {chr('a'), chr('Z'), chr('~'), chr(' '), chr('5')}},
        {"CR is Enter", "\r", {chr(13)}},
        {"TAB is Tab", "\t", {chr(9)}},
        {"DEL is Backspace", "\x7f", {chr(8)}},
        {"BS is Backspace", "\b", {chr(8)}},
        {"Ctrl+C", "\x03", {chr(3)}},
        {"Ctrl+Z", "\x1a", {chr(26)}},
        {"LF as itself", "\n", {chr(10)}},
        {"NUL as itself", Bytes("\0", 1), {chr(0)}},
        {"Ctrl+backslash as itself", "\x1c", {chr(28)}},
        {"keypad SS3 p..y digits", ss3("p") + ss3("u") + ss3("y"), {chr('0'), chr('5'), chr('9')}},
        {"keypad SS3 k m j o n", ss3("k") + ss3("m") + ss3("j") + ss3("o") + ss3("n"),
         {chr('+'), chr('-'), chr('*'), chr('/'), chr('.')}},
        {"keypad SS3 M Enter", ss3("M"), {chr(13)}},
        {"keypad with Shift is the character", ss3("2k"), {chr('+')}},
        {"keypad with Ctrl has no code", ss3("5k"), {kUnknown}},
        {"kitty CSI 27u Esc", csi("27u"), {kEscKey}},
        {"kitty CSI 27;5u Esc", csi("27;5u"), {kEscKey}},
        {"kitty CSI 13u", csi("13u"), {kUnknown}},
        {"ESC then kitty Esc is Alt+Esc", esc(csi("27u")), {kUnknown}},
        // UTF-8 back to code page 437.
        {"UTF-8 C-cedilla 0x80", "\xc3\x87", {chr(0x80)}},
        {"UTF-8 e-acute 0x82", "\xc3\xa9", {chr(0x82)}},
        {"UTF-8 n-tilde 0xA4", "\xc3\xb1", {chr(0xA4)}},
        {"UTF-8 peseta 0x9E", "\xe2\x82\xa7", {chr(0x9E)}},
        {"UTF-8 light shade 0xB0", "\xe2\x96\x91", {chr(0xB0)}},
        {"UTF-8 double horizontal 0xCD", "\xe2\x95\x90", {chr(0xCD)}},
        {"UTF-8 alpha 0xE0", "\xce\xb1", {chr(0xE0)}},
        {"UTF-8 no-break space 0xFF", "\xc2\xa0", {chr(0xFF)}},
        {"UTF-8 euro is not in code page 437", "\xe2\x82\xac", {kUnknown}},
        {"UTF-8 emoji is one key", "\xf0\x9f\x98\x80", {kUnknown}},
        {"UTF-8 left arrow is never Esc", "\xe2\x86\x90", {kUnknown}},
        {"UTF-8 smiley is never Ctrl+A", "\xe2\x98\xba", {kUnknown}},
        {"UTF-8 cut short by ASCII", "\xc3" "a", {kUnknown, chr('a')}},
        {"UTF-8 cut short by ESC", "\xe2\x82" + csi("A"), {kUnknown, ext(72)}},
        {"stray continuation byte", "\x80", {kUnknown}},
        {"byte that cannot begin a character", "\xff", {kUnknown}},
        {"overlong e-acute is one unknown key", "\xe0\x83\xa9", {kUnknown}},
        {"overlong slash is one key", "\xc0\xaf", {kUnknown}},
        {"surrogate is one key", "\xed\xa0\x80", {kUnknown}},
        {"past U+10FFFF is one key", "\xf4\x90\x80\x80", {kUnknown}},
        // Swallowed reports.
        {"paste start", csi("200~"), {}},
        {"paste end", csi("201~"), {}},
        {"pasted text is typed keys", csi("200~") + "hi\r" + csi("201~"), {chr('h'), chr('i'), chr(13)}},
        {"focus in", csi("I"), {}},
        {"focus out", csi("O"), {}},
        {"X10 mouse", csi("M") + " !!", {}},
        {"X10 mouse bytes are raw even when they look like a key", csi("M") + csi("A"), {}},
        {"SGR mouse press", csi("<0;10;5M"), {}},
        {"SGR mouse release", csi("<0;10;5m"), {}},
        // Anything else complete is one unknown key.
        {"CSI 99~", csi("99~"), {kUnknown}},
        {"CSI ~ without a number", csi("~"), {kUnknown}},
        {"device attributes answer", csi("?1;2c"), {kUnknown}},
        {"intermediate byte", csi(">1;2$y"), {kUnknown}},
        {"CSI L without SCO", csi("L"), {kUnknown}},
        {"SS3 z", ss3("z"), {kUnknown}},
        {"SS3 T without PuTTY VT100+", ss3("T"), {kUnknown}},
        {"SS3 [ without PuTTY VT100+", ss3("["), {kUnknown}},
        // ESC P and ESC ] start no string: the program asks the terminal
        // nothing, so they are Alt+Shift+P and Alt+], one key each.
        {"Alt+Shift+P, then a key", esc("P") + "1$r", {ext(25), chr('1'), chr('$'), chr('r')}},
        {"Alt+], then a key", esc("]") + "1;x", {kUnknown, chr('1'), chr(';'), chr('x')}},
        {"Alt+], then Down", esc("]") + csi("B"), {kUnknown, ext(80)}},
        {"CSI cut short by ESC", csi("1;") + csi("A"), {kUnknown, ext(72)}},
        {"CSI cut short by Ctrl+C", csi("1") + "\x03", {kUnknown, chr(3)}},
        {"SS3 cut short by Enter", ss3("\r"), {kUnknown, chr(13)}},
        {"Linux CSI [ cut short by ESC", csi("[") + esc("a"), {kUnknown, ext(30)}},
        // Decided by the wait running out.
        thenSilence({"lone ESC is Esc", esc(""), {kEscKey}}),
        thenSilence({"keys, then a lone ESC", "ab\x1b", {chr('a'), chr('b'), kEscKey}}),
        thenSilence({"ESC ESC alone is Esc", esc(esc("")), {kEscKey}}),
        thenSilence({"keys, then ESC ESC", "ab" + esc(esc("")), {chr('a'), chr('b'), kEscKey}}),
        thenSilence({"CSI alone", csi(""), {kUnknown}}),
        thenSilence({"CSI with parameters", csi("1;5"), {kUnknown}}),
        thenSilence({"SS3 alone", ss3(""), {kUnknown}}),
        thenSilence({"Linux CSI [ alone", csi("["), {kUnknown}}),
        thenSilence({"X10 mouse cut short", csi("M!"), {kUnknown}}),
        thenSilence({"Alt+], then a lone ESC", esc("]") + esc(""), {kUnknown, kEscKey}}),
        thenSilence({"part of a UTF-8 character", "\xe2\x82", {kUnknown}}),
        thenSilence({"ESC with part of a UTF-8 character", esc("\xc3"), {kUnknown}}),
        // SCO console.
        sco({"SCO CSI M F1", csi("M"), {ext(59)}}),
        sco({"SCO CSI N F2", csi("N"), {ext(60)}}),
        sco({"SCO CSI O F3", csi("O"), {ext(61)}}),
        sco({"SCO CSI R F6", csi("R"), {ext(64)}}),
        sco({"SCO CSI V F10", csi("V"), {ext(68)}}),
        sco({"SCO CSI W F11", csi("W"), {ext(133)}}),
        sco({"SCO CSI X F12", csi("X"), {ext(134)}}),
        sco({"SCO CSI I PgUp", csi("I"), {ext(73)}}),
        sco({"SCO CSI G PgDn", csi("G"), {ext(81)}}),
        sco({"SCO CSI L Ins", csi("L"), {ext(82)}}),
        sco({"SCO keeps the common arrows", csi("A") + csi("H"), {ext(72), ext(71)}}),
        sco({"SCO keeps the tilde keys", csi("3~"), {ext(83)}}),
        // PuTTY VT100+.
        putty({"PuTTY SS3 T F5", ss3("T"), {ext(63)}}),
        putty({"PuTTY SS3 U F6", ss3("U"), {ext(64)}}),
        putty({"PuTTY SS3 Y F10", ss3("Y"), {ext(68)}}),
        putty({"PuTTY SS3 Z F11", ss3("Z"), {ext(133)}}),
        putty({"PuTTY SS3 [ F12", ss3("["), {ext(134)}}),
        putty({"PuTTY keeps SS3 P F1", ss3("P"), {ext(59)}}),
        putty({"PuTTY keeps the mouse report", csi("M") + "  !", {}}),
        // st, its keypad in normal mode: the editing keys as editing functions.
        st({"st Ins", csi("4h"), {ext(82)}}),
        st({"st Del", csi("P"), {ext(83)}}),
        st({"st Home", csi("H"), {ext(71)}}),
        st({"st Shift+Ins", csi("4l"), {ext(82)}}),
        st({"st Ctrl+Ins", csi("L"), {ext(146)}}),
        st({"st Shift+Del", csi("2K"), {ext(83)}}),
        st({"st Ctrl+Del", csi("M") + "x", {ext(147), chr('x')}}),
        st({"st Shift+Home", csi("2J"), {ext(71)}}),
        st({"st Ctrl+End", csi("J"), {ext(117)}}),
        st({"st Shift+End", csi("K"), {ext(79)}}),
        // st, its keypad in application mode (and Home with the cursor keys in theirs).
        st({"st Ins, keypad in application mode", csi("2~"), {ext(82)}}),
        st({"st Del, keypad in application mode", csi("3~"), {ext(83)}}),
        st({"st Home, cursor keys in application mode", csi("1~"), {ext(71)}}),
        st({"st keeps F1 with modifiers", csi("1;5P") + csi("1;2P"), {ext(94), ext(84)}}),
        st({"st keeps the SGR mouse report", csi("<0;1;2M"), {}}),
        {"CSI 4h without st", csi("4h"), {kUnknown}},
        {"CSI 2K without st", csi("2K"), {kUnknown}},
    };
    return table;
}

// The first list is always the beginning of the second, so whatever the second has beyond it was
// released by the silence alone. Keeping both lets a test tell a key that is right but late from
// one that is right and on time.
struct Outcome {
    Keys beforeSilence;  // keys out before expire()
    Keys all;
};

// Feeds the pieces in turn, taking keys after each, then lets the wait run out.
Outcome decode(const std::vector<std::string_view>& pieces, KeyFlavour flavour) {
    // A new decoder for every call, so no half sequence or queued key from an earlier split can
    // reach the next one.
    KeyDecoder decoder({.flavour = flavour});
    Outcome outcome;
    for (const auto piece : pieces) {
        // The keys are drained after each piece and not only at the end, so take() is also called
        // while a sequence is half received. It must then give nothing and leave the bytes in
        // place for the next piece.
        decoder.feed(piece);
        while (auto key = decoder.take()) outcome.beforeSilence.push_back(*key);
    }
    // Copied before expire(), which is what separates the two lists. No time passes here: the call
    // itself is the silence, so the waits in the decoder's options play no part in these tests.
    outcome.all = outcome.beforeSilence;
    decoder.expire();
    while (auto key = decoder.take()) outcome.all.push_back(*key);
    return outcome;
}

// Checks the keys and also their timing. For a complete row the two lists must be equal, so
// expire() may add nothing. For a row ended by silence, "ab" and a lone ESC gives two keys before
// the silence and three in all.
void expectDecodes(const Case& c, const std::vector<std::string_view>& pieces) {
    const Outcome outcome = decode(pieces, c.flavour);
    const Keys keys = c.keys;
    EXPECT_EQ(outcome.all, keys);
    if (c.ending == Ending::Complete) {
        EXPECT_EQ(outcome.beforeSilence, keys) << "a complete key waited for the silence";
    } else {
        // Comparing the sizes is enough: the contents were checked above through the full list,
        // and the early keys are its beginning.
        EXPECT_EQ(outcome.beforeSilence.size() + 1, c.keys.size()) << "the last key came before the silence";
    }
}

// A read may end anywhere inside a sequence, so the result must not depend on where the bytes are
// divided. CSI 5~ has four bytes and is decoded five times: whole, as four single bytes, and split
// after the first, second and third. Rows that expect no keys check that a report is swallowed in
// every one of these divisions.
TEST(KeyDecoder, DecodesEveryRowHoweverItsBytesAreSplit) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.label);
        const std::string_view bytes = c.bytes;
        {
            SCOPED_TRACE("whole");
            expectDecodes(c, {bytes});
        }
        {
            SCOPED_TRACE("one byte at a time");
            std::vector<std::string_view> single;
            // Views into the row, not copies; the row is static, so they are still valid when
            // expectDecodes() feeds them.
            for (std::size_t i = 0; i < bytes.size(); ++i) single.push_back(bytes.substr(i, 1));
            expectDecodes(c, single);
        }
        // Starts at 1 and stops short of the size, so neither piece is empty. A row of one byte
        // has no such split and skips the loop.
        for (std::size_t at = 1; at < bytes.size(); ++at) {
            SCOPED_TRACE("split at " + std::to_string(at));
            expectDecodes(c, {bytes.substr(0, at), bytes.substr(at)});
        }
    }
}

// One decoder takes all the rows of a flavour in turn, so anything a row leaves behind, a byte too
// many or too few, spoils the keys of the next. Nothing is taken until the end, which also shows
// that decoded keys queue up in order across many calls of feed().
TEST(KeyDecoder, RowsTypedOneAfterAnotherGiveAllTheirKeysInOrder) {
    for (const auto flavour : {KeyFlavour::Common, KeyFlavour::Sco, KeyFlavour::PuttyVt100, KeyFlavour::St}) {
        KeyDecoder decoder({.flavour = flavour});
        Keys expected;
        Keys keys;
        for (const Case& c : cases()) {
            // A row for another flavour would be decoded by the wrong rules: CSI N is F2 for SCO
            // only.
            if (c.flavour != flavour) continue;
            decoder.feed(c.bytes);
            // A row decided by silence must get its silence before the next row.
            if (c.ending == Ending::Silence) decoder.expire();
            // Reads the row's own keys in place, including the key that expire() has just
            // released, so the order of the expected list is the order of the table.
            expected.insert(expected.end(), c.keys.begin(), c.keys.end());
        }
        while (auto key = decoder.take()) keys.push_back(*key);
        EXPECT_EQ(keys, expected) << "flavour " << static_cast<int>(flavour);
    }
}

// Cuts each suitable row short at every length and lets the silence fall there. CSI 5~ gives the
// prefixes ESC, ESC [ and ESC [ 5: the first is skipped, and the other two must each be one
// unknown key. Were ESC [ taken for Esc, a slow link would make an arrow key end the program; were
// its bytes handed on, they would be typed characters.
TEST(KeyDecoder, EveryUnfinishedSequenceIsOneUnknownKeyAndNeverEsc) {
    for (const Case& c : cases()) {
        // A row with several keys is left out, since a prefix of it may already hold a finished
        // key. Rows with no key are let in: a report that would be swallowed when complete is
        // still an unknown key when cut short. Rows that end in silence are unfinished as they
        // stand.
        const bool oneKey = c.keys.size() <= 1 && c.ending == Ending::Complete;
        // The cast matters where char is signed: a byte from 0x80 up would be negative and fail
        // the comparison on the next line, and the rows that begin with UTF-8 would be skipped
        // unnoticed.
        const auto first = static_cast<unsigned char>(c.bytes.empty() ? 0 : c.bytes[0]);
        const bool sequence = c.bytes.size() > 1 && (first == 0x1B || first >= 0x80);
        if (!oneKey || !sequence) continue;
        for (std::size_t length = 1; length < c.bytes.size(); ++length) {
            const std::string_view prefix = std::string_view(c.bytes).substr(0, length);
            // A lone ESC, and ESC ESC, are the Esc key.
            if (prefix == "\x1b" || prefix == "\x1b\x1b") continue;
            SCOPED_TRACE(std::string(c.label) + ", first " + std::to_string(length) + " bytes");
            EXPECT_EQ(decode({prefix}, c.flavour).all, Keys{kUnknown});
        }
    }
}

// Mouse reports beside keys: what each form decodes to, in order with the
// keys around it, however the bytes are split across reads.
using Events = std::vector<KeyDecoder::Event>;

// Column and row are the numbers as the report writes them, counted from 1, so CSI <0;10;5M is
// sgr(0, 10, 5) with nothing subtracted.
MouseReport sgr(int button, int column, int row) { return {MouseReport::Form::Sgr, button, column, row, false}; }
// The SGR form tells a release by its final letter, m in place of M, and keeps the number of the
// button that was let go.
MouseReport sgrRelease(int button, int column, int row) {
    return {MouseReport::Form::Sgr, button, column, row, true};
}
// The values are those after 32 has been taken from each byte: a space and two exclamation marks
// are 32, 33 and 33, hence legacy(0, 1, 1). This form does not say which button was released; it
// reports button 3, and the release flag is expected to stay false.
MouseReport legacy(int button, int column, int row) {
    return {MouseReport::Form::Legacy, button, column, row, false};
}

// Held in strings and vectors, unlike Case, because the events vary in number and kind. The bytes
// are a std::string with its own length, so a NUL among the coordinates is kept.
struct MouseCase {
    std::string label;
    std::string bytes;
    // In the order in which they must come out, keys and reports together. An empty list means
    // that the bytes are swallowed: no report and no key either.
    Events events;
};

const std::vector<MouseCase>& mouseCases() {
    // Static, because the test takes views into the strings of the rows. In the last row the bytes
    // 0x22, 0x30 and 0x28 are 34, 48 and 40, so less 32 they give button 2, column 16, row 8. A
    // NUL coordinate gives -32, which is kept as it is and not clamped.
    static const std::vector<MouseCase> table = {
        {"SGR left press", csi("<0;10;5M"), {sgr(0, 10, 5)}},
        {"SGR left release", csi("<0;10;5m"), {sgrRelease(0, 10, 5)}},
        {"SGR middle and right press", csi("<1;2;3M") + csi("<2;4;5M"), {sgr(1, 2, 3), sgr(2, 4, 5)}},
        {"SGR wheel up and down", csi("<64;40;12M") + csi("<65;40;12M"), {sgr(64, 40, 12), sgr(65, 40, 12)}},
        {"SGR Ctrl+left press", csi("<16;1;1M"), {sgr(16, 1, 1)}},
        {"SGR drag with the left button", csi("<32;7;8M"), {sgr(32, 7, 8)}},
        {"SGR past column 223 and row 223", csi("<0;300;240M"), {sgr(0, 300, 240)}},
        {"SGR on a very large terminal", csi("<0;100000;999999M"), {sgr(0, 100000, 999999)}},
        {"SGR between keys", "a" + csi("<0;1;2M") + csi("B") + "b", {chr('a'), sgr(0, 1, 2), ext(80), chr('b')}},
        {"SGR press then release", csi("<0;50;11M") + csi("<0;50;11m"), {sgr(0, 50, 11), sgrRelease(0, 50, 11)}},
        {"SGR with too few numbers is nothing", csi("<0;10M"), {}},
        {"SGR with too many numbers is nothing", csi("<0;1;2;3M"), {}},
        {"SGR with an empty number is nothing", csi("<0;;5M"), {}},
        {"SGR with a seven-digit number is nothing", csi("<0;1234567;5M"), {}},
        {"SGR with an intermediate byte is nothing", csi("<0;1;2 M"), {}},
        {"CSI < with another final is one unknown key", csi("<1u"), {kUnknown}},
        {"SGR cut short by a key", csi("<0;1") + csi("A"), {kUnknown, ext(72)}},
        {"legacy left press", csi("M") + " !!", {legacy(0, 1, 1)}},
        {"legacy release", csi("M") + "#!!", {legacy(3, 1, 1)}},
        {"legacy past column 95: bytes past 0x7F", csi("M") + " \xff\xa0", {legacy(0, 223, 128)}},
        {"legacy bytes that look like a key stay coordinates", csi("M") + csi("A"),
         {legacy(0x1b - 32, '[' - 32, 'A' - 32)}},
        {"legacy coordinate byte 0 past column 223", csi("M") + " "s + '\0' + "!", {legacy(0, -32, 1)}},
        {"legacy between keys", "x" + csi("M") + "\x22\x30\x28" + "y", {chr('x'), legacy(2, 16, 8), chr('y')}},
    };
    return table;
}

// The counterpart of decode() for reports: takeEvent() hands out keys and reports in one sequence,
// so their order relative to each other is checked too, which take() could not show.
Events decodeEvents(const std::vector<std::string_view>& pieces) {
    KeyDecoder decoder;
    Events events;
    for (const auto piece : pieces) {
        decoder.feed(piece);
        while (auto event = decoder.takeEvent()) events.push_back(*event);
    }
    // Flushes a report that never got its end. Without this the row cut short by silence would
    // yield no event at all, and bytes left pending by a row that should be complete would go
    // unseen.
    decoder.expire();
    while (auto event = decoder.takeEvent()) events.push_back(*event);
    return events;
}

// Splitting matters most for the legacy form, whose three bytes after CSI M are raw. When they are
// ESC [ A and the reads divide them, the decoder must remember that it is inside a report, or it
// would take them for Up.
TEST(KeyDecoder, DecodesMouseReportsHoweverTheirBytesAreSplit) {
    for (const MouseCase& c : mouseCases()) {
        SCOPED_TRACE(c.label);
        const std::string_view bytes = c.bytes;
        EXPECT_EQ(decodeEvents({bytes}), c.events) << "whole";
        std::vector<std::string_view> single;
        for (std::size_t i = 0; i < bytes.size(); ++i) single.push_back(bytes.substr(i, 1));
        EXPECT_EQ(decodeEvents(single), c.events) << "one byte at a time";
        for (std::size_t at = 1; at < bytes.size(); ++at) {
            EXPECT_EQ(decodeEvents({bytes.substr(0, at), bytes.substr(at)}), c.events) << "split at " << at;
        }
    }
}

// A report in the queue must be passed over and must not look like the end of the queue: the
// second take() has to reach b behind two reports. The three 0xFF bytes belong to the legacy
// report and may not surface as unknown keys.
TEST(KeyDecoder, TakeGivesOnlyTheKeysAroundMouseReports) {
    KeyDecoder decoder;
    decoder.feed("a" + csi("<0;1;2M") + csi("M") + "\xff\xff\xff" + "b");
    EXPECT_EQ(decoder.take(), chr('a'));
    EXPECT_EQ(decoder.take(), chr('b'));
    EXPECT_EQ(decoder.take(), std::nullopt);
}

// Bits 4, 8 and 16 of the button number are Shift, Alt and Ctrl, so 28 is still the left button.
// Bits 32, 64 and 128 mean a drag, the wheel and further buttons. All of these numbers have 0 in
// their lowest two bits, as the left button does, so looking at those two bits alone would accept
// them.
TEST(MouseReport, OnlyTheLeftButtonGoingDownIsALeftPress) {
    const struct {
        const char* label;
        MouseReport report;
        bool leftPress;
    } rows[] = {
        {"left press", sgr(0, 1, 1), true},
        {"Shift, Alt and Ctrl with it", sgr(4 | 8 | 16, 1, 1), true},
        {"left release", sgrRelease(0, 1, 1), false},
        {"middle press", sgr(1, 1, 1), false},
        {"right press", sgr(2, 1, 1), false},
        {"drag", sgr(32, 1, 1), false},
        {"wheel up", sgr(64, 1, 1), false},
        {"button 8", sgr(128, 1, 1), false},
        {"legacy left press", legacy(0, 1, 1), true},
        {"legacy release", legacy(3, 1, 1), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(row.report.leftPress(), row.leftPress);
    }
}

TEST(KeyDecoder, PendingWaitSaysHowLongThePrefixMayWait) {
    // The two waits are set here and differ, so each row shows which of them applies. ESC and ESC
    // ESC may be the Esc key as they stand and get the short one; anything that has gone further
    // can only be a cut sequence and gets the long one.
    const KeyDecoder::Options options{.escWait = 40ms, .sequenceWait = 300ms};
    const struct {
        const char* label;
        std::string bytes;
        // Empty when no prefix is pending and the caller need not wake up for the decoder.
        // Finished keys that have not been taken yet do not count, as the row with complete keys
        // shows.
        std::optional<std::chrono::milliseconds> wait;
    } rows[] = {
        {"nothing", "", std::nullopt},
        {"complete keys", "a" + csi("A"), std::nullopt},
        {"lone ESC", esc(""), 40ms},
        {"lone ESC after keys", "ab\x1b", 40ms},
        {"ESC ESC", esc(esc("")), 40ms},
        {"CSI", csi(""), 300ms},
        {"SS3", ss3(""), 300ms},
        {"parameters", csi("1;5"), 300ms},
        {"Linux CSI [", csi("["), 300ms},
        {"mouse report", csi("M "), 300ms},
        {"SGR mouse report", csi("<0;12"), 300ms},
        {"part of a UTF-8 character", "\xe2\x82", 300ms},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        KeyDecoder decoder(options);
        decoder.feed(row.bytes);
        EXPECT_EQ(decoder.pendingWait(), row.wait);
        // One call must settle any prefix, whatever key comes of it, and leave no byte behind;
        // otherwise a caller that loops until nothing is pending would not come to an end.
        decoder.expire();
        EXPECT_EQ(decoder.pendingWait(), std::nullopt);
        EXPECT_EQ(decoder.buffered(), 0U);
    }
}

// As the terminal backend drives the decoder: bytes arrive in bursts at given
// times, and a pending prefix is expired once the terminal has been silent
// for the whole of its wait.
struct Burst {
    // Counted from the start of the run, not from the burst before. The bursts must be listed in
    // rising order, since each time also serves as the time of the last input.
    std::chrono::milliseconds at;
    std::string bytes;
};

// A simulated clock, so the timing tests neither sleep nor depend on the machine's load. The last
// argument puts the decoder in the state of a program that has just asked both start-up questions,
// the cursor report being expected on row 2.
Keys typeAtTimes(const std::vector<Burst>& bursts, std::chrono::milliseconds end, bool answerOwed = false) {
    KeyDecoder decoder;
    if (answerOwed) {
        decoder.awaitCursorReport(2);
        decoder.awaitDeviceAttributes();
    }
    Keys keys;
    std::chrono::milliseconds lastInput{0};
    // Loops because one expire() may only lead to a longer wait: while an answer is owed, a lone
    // ESC goes from the Esc wait to that of a started sequence. Both are measured from the last
    // input, not from the previous expiry, so a long enough silence runs through both in one call.
    const auto waitUntil = [&](std::chrono::milliseconds now) {
        while (const auto wait = decoder.pendingWait()) {
            // A silence of exactly the length of the wait is enough to expire the prefix; only a
            // shorter one leaves it pending.
            if (now - lastInput < *wait) break;
            decoder.expire();
        }
        while (auto key = decoder.take()) keys.push_back(*key);
    };
    for (const auto& burst : bursts) {
        // The silence before a burst has to be settled before its bytes are fed. With ESC at 0 ms
        // and x at 60 ms the Esc key is out before x arrives; the other way round the two would
        // join as Alt+X.
        waitUntil(burst.at);
        decoder.feed(burst.bytes);
        lastInput = burst.at;
        while (auto key = decoder.take()) keys.push_back(*key);
    }
    waitUntil(end);
    return keys;
}

// The same bytes give different keys by their timing alone: ESC and x 20 ms apart are Alt+X, 60 ms
// apart Esc and x. The rows use the default waits and so bound them: the Esc wait must be over 20
// and at most 60 ms, the sequence wait over 100 and at most 500 ms. Changing a default beyond that
// fails here.
TEST(KeyDecoder, DecidesAPrefixByTheSilenceAfterIt) {
    const struct {
        const char* label;
        std::vector<Burst> bursts;
        std::chrono::milliseconds end;
        Keys keys;
    } rows[] = {
        {"ESC then 60 ms of silence is Esc", {{0ms, esc("")}}, 60ms, {kEscKey}},
        {"ESC still waiting after 20 ms", {{0ms, esc("")}}, 20ms, {}},
        {"ESC, 20 ms, [A is Up", {{0ms, esc("")}, {20ms, "[A"}}, 500ms, {ext(72)}},
        {"ESC, 20 ms, x is Alt+X", {{0ms, esc("")}, {20ms, "x"}}, 500ms, {ext(45)}},
        {"ESC, 60 ms, x is Esc then x", {{0ms, esc("")}, {60ms, "x"}}, 500ms, {kEscKey, chr('x')}},
        {"ESC [, 60 ms, A is Up", {{0ms, csi("")}, {60ms, "A"}}, 500ms, {ext(72)}},
        {"ESC [ 1, then 500 ms of silence, is one unknown key", {{0ms, csi("1")}}, 500ms, {kUnknown}},
        {"two lone ESCs 100 ms apart are two Esc keys", {{0ms, esc("")}, {100ms, esc("")}}, 200ms,
         {kEscKey, kEscKey}},
        {"ESC ESC, 20 ms, [A is Alt+Up", {{0ms, esc(esc(""))}, {20ms, "[A"}}, 500ms, {ext(152)}},
        {"ESC ESC, 60 ms, [A is Esc, then [ and A", {{0ms, esc(esc(""))}, {60ms, "[A"}}, 500ms,
         {kEscKey, chr('['), chr('A')}},
        {"ESC, 10 ms, ESC, then silence is Esc", {{0ms, esc("")}, {10ms, esc("")}}, 100ms, {kEscKey}},
        {"UTF-8 split over 100 ms", {{0ms, "\xc3"}, {100ms, "\xa9"}}, 500ms, {chr(0x82)}},
        {"a held-down unknown key arriving slowly stays unknown keys",
         {{0ms, csi("9")}, {30ms, "9~" + csi("9")}, {60ms, "9~"}}, 500ms, {kUnknown, kUnknown}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(typeAtTimes(row.bursts, row.end), row.keys);
    }
}

TEST(KeyDecoder, KeepsTheBufferBoundedWhateverArrives) {
    // 15,003 bytes with CSI and the semicolon, far more than a real key sends. The decoder may
    // drop what it cannot keep but must still follow the sequence to its final byte: the x behind
    // it has to be a key of its own, and no digit may come out as one.
    const std::string longParameters = csi(std::string(10'000, '1') + ";" + std::string(5'000, '2'));
    const struct {
        const char* label;
        std::string bytes;
        Keys keys;
    } rows[] = {
        {"10,000-byte parameter list", longParameters + "A" + "x", {kUnknown, chr('x')}},
        {"10,000-digit rxvt key", csi(std::string(10'000, '5')) + "$x", {kUnknown, chr('x')}},
        {"long parameters, then intermediates", longParameters + "  q" + "x", {kUnknown, chr('x')}},
        {"long SS3 parameters", ss3(std::string(10'000, '5')) + "P" + "x", {kUnknown, chr('x')}},
        {"long parameters cut short by a key", longParameters + csi("B"), {kUnknown, ext(80)}},
        {"long SGR mouse report is no report but one key", csi("<" + std::string(10'000, '1') + "M"), {kUnknown}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        KeyDecoder whole;
        whole.feed(row.bytes);
        EXPECT_LE(whole.buffered(), KeyDecoder::kMaxSequence);
        Keys keys;
        while (auto key = whole.take()) keys.push_back(*key);
        EXPECT_EQ(keys, row.keys);

        KeyDecoder single;
        std::size_t mostBuffered = 0;
        // Feeding the whole string shows only what is left at the end. Byte by byte, the largest
        // value seen in between is caught as well, so a buffer that grows first and is cleared
        // afterwards fails.
        for (const char byte : row.bytes) {
            single.feed(std::string_view(&byte, 1));
            mostBuffered = std::max(mostBuffered, single.buffered());
        }
        EXPECT_LE(mostBuffered, KeyDecoder::kMaxSequence);
    }
}

// The sequence has no final byte, so the decoder has to remember that it is still inside one
// although its bytes went past the bound. It still asks for the sequence wait, and the silence
// then makes a single unknown key of all 10,000 digits.
TEST(KeyDecoder, LongSequenceCutOffByTheLinkIsOneUnknownKey) {
    KeyDecoder decoder;
    decoder.feed(csi(std::string(10'000, '7')));
    EXPECT_LE(decoder.buffered(), KeyDecoder::kMaxSequence);
    EXPECT_EQ(decoder.pendingWait(), KeyDecoder::Options{}.sequenceWait);
    decoder.expire();
    EXPECT_EQ(decoder.take(), kUnknown);
    EXPECT_EQ(decoder.take(), std::nullopt);
}

// The answer to a cursor position report, CSI row ; column R, is read only
// while the question is out, and once: before it is asked and after it has
// come the same bytes are keys (F3 with modifiers, or unknown). Each row is
// fed whole and byte by byte.
TEST(KeyDecoder, ACursorReportIsAnAnswerOnlyWhileOneIsOwed) {
    const struct {
        const char* label;
        bool asked;
        std::string bytes;
        Keys keys;
        // Empty where the bytes must not count as the answer; the keys they stand for are then in
        // the list before it.
        std::optional<CursorReport> report;
    } rows[] = {
        {"the answer", true, csi("2;3R"), {}, CursorReport{2, 3}},
        {"a one-row terminal's answer, F3 with Shift when not asked", true, csi("1;2R"), {}, CursorReport{1, 2}},
        {"keys on either side", true, "a" + csi("2;2R") + csi("A"), {chr('a'), ext(72)}, CursorReport{2, 2}},
        {"Esc typed just before the answer", true, esc("") + csi("2;2R"), {kEscKey}, CursorReport{2, 2}},
        {"only the first answer counts", true, csi("2;2R") + csi("2;3R"), {kUnknown}, CursorReport{2, 2}},
        {"F3 while asked", true, csi("R") + csi("2;2R"), {ext(61)}, CursorReport{2, 2}},
        {"a row of 0 is no answer", true, csi("0;3R"), {kUnknown}, std::nullopt},
        {"not asked: a paste that looks like it", false, csi("2;3R"), {kUnknown}, std::nullopt},
        {"not asked: Shift+F3", false, csi("1;2R"), {ext(86)}, std::nullopt},
        {"an answer far too long is one key", true, csi("2;" + std::string(10'000, '3') + "R"), {kUnknown},
         std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(byteByByte ? "byte by byte" : "whole");
            KeyDecoder decoder;
            // Called without a row, so reports for row 1 and row 2 are both accepted here. That is
            // why CSI 1;2R is an answer in this table but remains Shift+F3 in the later tests,
            // which announce row 2. The call has to come before the bytes.
            if (row.asked) decoder.awaitCursorReport();
            Keys keys;
            std::optional<CursorReport> report;
            // Keeps the latest report it is given, so a second one wrongly accepted would
            // overwrite the first: after CSI 2;2R and CSI 2;3R the column would be 3, where the
            // row expects 2.
            const auto collect = [&] {
                while (auto key = decoder.take()) keys.push_back(*key);
                if (auto taken = decoder.takeCursorReport()) report = taken;
            };
            if (byteByByte) {
                for (const char byte : row.bytes) {
                    decoder.feed(std::string_view(&byte, 1));
                    collect();
                    EXPECT_LE(decoder.buffered(), KeyDecoder::kMaxSequence);
                }
            } else {
                decoder.feed(row.bytes);
                collect();
            }
            EXPECT_EQ(keys, row.keys);
            // Must stop the test on a mismatch, because the block below reads the expected report
            // whenever one was received.
            ASSERT_EQ(report.has_value(), row.report.has_value());
            if (report) {
                EXPECT_EQ(report->row, row.report->row);
                EXPECT_EQ(report->column, row.report->column);
            }
            // A refused answer does not use up the question: after a row of 0 or an overlong
            // answer the report is still owed, and only an accepted one ends the wait.
            EXPECT_EQ(decoder.awaitingReport(), row.asked && !row.report);
        }
    }
}

// While an answer is owed a lone ESC may be its first byte, cut off by a
// slow link: past the Esc wait it is held as long as a started sequence
// waits, and only '[' goes on with it; once the question is given up, it
// is the Esc key after the Esc wait.
TEST(KeyDecoder, ALoneEscWaitsLongerWhileAnAnswerIsOwed) {
    // Two silences are needed before a lone ESC is given out as the key. The first expire() yields
    // nothing and changes the pending wait to that of a sequence; the second yields Esc. A caller
    // must therefore ask for pendingWait() again after each expire().
    KeyDecoder decoder;
    decoder.awaitCursorReport();
    decoder.feed(esc(""));
    EXPECT_EQ(decoder.pendingWait(), KeyDecoder::Options{}.escWait);
    decoder.expire();
    EXPECT_EQ(decoder.take(), std::nullopt);
    EXPECT_EQ(decoder.pendingWait(), KeyDecoder::Options{}.sequenceWait) << "held for the answer";
    decoder.expire();
    EXPECT_EQ(decoder.take(), kEscKey);

    // The question from the start is still open here. It is given up after the bytes were fed, so
    // the change must also reach a prefix already in the buffer: the short wait applies at once,
    // and ESC ESC is one Esc key as usual.
    decoder.feed(esc(esc("")));
    decoder.stopAwaitingReport();
    EXPECT_EQ(decoder.pendingWait(), KeyDecoder::Options{}.escWait);
    decoder.expire();
    EXPECT_EQ(decoder.take(), kEscKey);
    EXPECT_EQ(decoder.take(), std::nullopt) << "ESC ESC";

    // The rest of the answer, after the wait an ESC alone would get.
    decoder.awaitCursorReport();
    decoder.feed(esc(""));
    decoder.expire();
    EXPECT_EQ(decoder.take(), std::nullopt);
    // Joins the ESC that outlived its first wait, so the six bytes together are the report for row
    // 2, column 3. Had that ESC been given out as a key, the rest would have been typed
    // characters.
    decoder.feed("[2;3R");
    EXPECT_EQ(decoder.take(), std::nullopt) << "no key: the program would have ended";
    const auto report = decoder.takeCursorReport();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->column, 3);
}

// The start-up answers owed (the cursor report on row 2, the device
// attributes after it): keys typed meanwhile are the keys typed.
TEST(KeyDecoder, KeysTypedWhileTheAnswersAreOwedAreThoseTyped) {
    // What is owed here is a report for row 2, so CSI 1;5R names the wrong row and stays Ctrl+F3.
    // A held ESC goes on only with the bracket: when x, Enter or O arrives 100 ms or more later,
    // Esc comes out first and the new byte is a key of its own, not an Alt combination.
    const struct {
        const char* label;
        std::vector<Burst> bursts;
        Keys keys;
    } rows[] = {
        {"Esc, then x past the Esc wait", {{0ms, esc("")}, {100ms, "x"}}, {kEscKey, chr('x')}},
        {"Esc, then Enter", {{0ms, esc("")}, {300ms, "\r"}}, {kEscKey, chr(13)}},
        {"Esc, then O and P", {{0ms, esc("")}, {100ms, "OP"}}, {kEscKey, chr('O'), chr('P')}},
        {"Esc twice past the Esc wait", {{0ms, esc("")}, {100ms, esc("")}}, {kEscKey, kEscKey}},
        {"Esc pressed twice in one read, then x", {{0ms, esc(esc(""))}, {100ms, "x"}}, {kEscKey, kEscKey, chr('x')}},
        {"Esc alone", {{0ms, esc("")}}, {kEscKey}},
        {"Alt+X in one read", {{0ms, esc("x")}}, {ext(45)}},
        {"F1 in one read", {{0ms, ss3("P")}}, {ext(59)}},
        {"Up cut by the link after its ESC", {{0ms, esc("")}, {100ms, "[A"}}, {ext(72)}},
        {"the answer cut after its ESC, then x", {{0ms, esc("")}, {100ms, "[2;3R"}, {150ms, "x"}}, {chr('x')}},
        {"Ctrl+F3 is a key, not the answer", {{0ms, csi("1;5R")}}, {ext(96)}},
        {"Alt+F3 is a key, not the answer", {{0ms, csi("1;3R")}}, {ext(106)}},
        {"Shift+F3 is a key, not the answer", {{0ms, csi("1;2R")}}, {ext(86)}},
        {"the device attributes, then x", {{0ms, csi("?62;22c")}, {150ms, "x"}}, {chr('x')}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // The end at 1000 ms leaves room for both waits, so a lone ESC is out by then. Only keys
        // are compared: for the rows with an answer the point is that its bytes add none.
        EXPECT_EQ(typeAtTimes(row.bursts, 1000ms, true), row.keys);
    }
}

// The answer to the device attributes comes after every answer asked
// before it: with it the cursor report is no longer owed. An answer still
// owed once its time is over is read as an answer, never as a key; given
// up, the same bytes are keys again.
TEST(KeyDecoder, TheDeviceAttributesEndTheAnswersOwed) {
    const struct {
        const char* label;
        bool overdue;
        std::string bytes;
        Keys keys;
        // The column alone is compared; it is empty where no report was accepted, even if the
        // question has been closed by the device attributes.
        std::optional<int> column;
        // Whether anything is still awaited at the end. The device attributes act as a fence: once
        // they arrive nothing more can be owed, with or without a cursor report before them, while
        // the cursor report alone leaves the fence itself outstanding.
        bool owed;
    } rows[] = {
        {"both answers", false, csi("2;3R") + csi("?62;22c"), {}, 3, false},
        {"only the device attributes", false, csi("?1;2c"), {}, std::nullopt, false},
        {"keys around them", false, "a" + csi("2;2R") + "b" + csi("?6c") + "c", {chr('a'), chr('b'), chr('c')}, 2,
         false},
        {"a second device attributes answer is a key", false, csi("?6c") + csi("?6c"), {kUnknown}, std::nullopt,
         false},
        {"the cursor report alone leaves the fence owed", false, csi("2;2R"), {}, 2, true},
        {"late answers", true, csi("2;3R") + csi("?62c"), {}, 3, false},
        {"late: Ctrl+F3 still a key", true, csi("1;5R"), {ext(96)}, std::nullopt, true},
        {"late: Esc then the answer", true, esc(csi("2;2R")), {kEscKey}, 2, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        KeyDecoder decoder;
        // Announced in the order in which the questions are asked, the device attributes last,
        // since their arrival is read as proof that the cursor report will not come any more.
        decoder.awaitCursorReport(2);
        decoder.awaitDeviceAttributes();
        // Time running out does not close the questions: in the overdue rows the report is still
        // accepted and the fence still ends the wait. Only stopAwaitingReport(), tried at the end
        // of this test, turns the same bytes back into keys.
        if (row.overdue) decoder.answersOverdue();
        decoder.feed(row.bytes);
        Keys keys;
        while (auto key = decoder.take()) keys.push_back(*key);
        EXPECT_EQ(keys, row.keys);
        const auto report = decoder.takeCursorReport();
        EXPECT_EQ(report ? std::optional<int>(report->column) : std::nullopt, row.column);
        EXPECT_EQ(decoder.awaitingAnswer(), row.owed);
    }
    // Giving up covers both questions, not just the cursor report, so each of the two sequences
    // comes out as one unknown key.
    KeyDecoder givenUp;
    givenUp.awaitCursorReport(2);
    givenUp.awaitDeviceAttributes();
    givenUp.stopAwaitingReport();
    givenUp.feed(csi("2;3R") + csi("?6c"));
    EXPECT_EQ(givenUp.take(), kUnknown);
    EXPECT_EQ(givenUp.take(), kUnknown);
}

// A report has no Alt form: an ESC just before one (Esc typed within the
// Esc wait, or delivered in the same read) is the Esc key, then the report.
TEST(KeyDecoder, AnEscBeforeAReportIsTheEscKey) {
    // Compare ESC in front of CSI A, which is Alt+Up: there the ESC is a modifier, here it is a
    // key of its own. It must come out even when the report itself is dropped, as the garbled,
    // focus and paste rows show, or the user's Esc would be lost with it.
    const struct {
        const char* label;
        std::string bytes;
        Events events;
    } rows[] = {
        {"SGR press", esc(csi("<0;10;5M")), {kEscKey, sgr(0, 10, 5)}},
        {"SGR release", esc(csi("<0;10;5m")), {kEscKey, sgrRelease(0, 10, 5)}},
        {"legacy press", esc(csi("M")) + " !!", {kEscKey, legacy(0, 1, 1)}},
        {"garbled SGR report", esc(csi("<0;10M")), {kEscKey}},
        {"focus report", esc(csi("I")), {kEscKey}},
        {"paste start", esc(csi("200~")) + "a", {kEscKey, chr('a')}},
        {"Esc, Esc, then a click", esc(esc(esc(csi("<0;1;2M")))), {kEscKey, kEscKey, sgr(0, 1, 2)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string_view bytes = row.bytes;
        EXPECT_EQ(decodeEvents({bytes}), row.events) << "whole";
        // Nothing expires between the two pieces, so after a split behind the first ESC that byte
        // is still pending when the rest comes. It has to be told from an Alt prefix by what
        // follows, not by time.
        for (std::size_t at = 1; at < bytes.size(); ++at) {
            EXPECT_EQ(decodeEvents({bytes.substr(0, at), bytes.substr(at)}), row.events) << "split at " << at;
        }
    }
}

// Mouse reports in the forms the program never asks for, left on by
// another program: each is one report, nothing, or one unknown key, and no
// byte of one is ever a key of its own.
TEST(KeyDecoder, AReportNotAskedForIsNeverAKeyOfItsOwn) {
    // In the first row C2 80 is the one character 128, so the column is 128 less 32, or 96, and
    // the plus sign, 43, gives row 11. In the third row C2 is followed by an exclamation mark,
    // which cannot continue a character, so it counts as the raw byte 194 and gives column 162.
    const struct {
        const char* label;
        std::string bytes;
        // Most rows end in an extra x or plus sign, expected as the last event. It shows that the
        // report took exactly its own bytes: one too many would swallow that key, one too few
        // would add another before it.
        Events events;
    } rows[] = {
        {"UTF-8 coordinates past column 95", csi("M") + " \xc2\x80+" + "x", {legacy(0, 96, 11), chr('x')}},
        {"UTF-8 coordinates, both large", csi("M") + "#\xc3\xbf\xc2\xa0" + "x", {legacy(3, 223, 128), chr('x')}},
        {"a raw byte that leads no second one", csi("M") + " \xc2" "!" + "x", {legacy(0, 162, 1), chr('x')}},
        {"urxvt's decimal form", csi("32;10;5M") + "+", {chr('+')}},
        {"urxvt's form, garbled", csi("32;;5M") + "+", {chr('+')}},
        {"SGR with too many digits", csi("<0;1;12345678M") + "+", {chr('+')}},
        {"SGR cut short by silence", csi("<0;10"), {kUnknown}},
        {"SGR longer than any sequence kept", csi("<0;1;" + std::string(100, '1') + "M") + "+", {kUnknown, chr('+')}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string_view bytes = row.bytes;
        EXPECT_EQ(decodeEvents({bytes}), row.events) << "whole";
        // Some splits fall between the two bytes of a UTF-8 coordinate. The first byte alone could
        // also be a raw coordinate, so the decoder has to hold the report open until the next byte
        // decides.
        for (std::size_t at = 1; at < bytes.size(); ++at) {
            EXPECT_EQ(decodeEvents({bytes.substr(0, at), bytes.substr(at)}), row.events) << "split at " << at;
        }
    }
}

}  // namespace
}  // namespace quorl

#include "check_run.h"

#include <algorithm>

#include "check_report.h"
#include "screen_layout.h"
#include "switch_flip.h"
#include "text_console.h"
#include "viewer.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;
using Clock = ConsoleDevice::Clock;

constexpr std::uint8_t kEsc = 27;
// Ends the check at any prompt; in the program it is a key that beeps.
constexpr std::uint8_t kCtrlC = 3;
// What follows the first key of an answer and still belongs to it: the
// rest of a paste or a key's sequence at once, a click's release once the
// finger lifts.
constexpr milliseconds kKeySettle{50};
constexpr milliseconds kClickSettle{300};

std::string keyText(const Key& key) {
    const auto code = static_cast<char>(key.code);
    return key.isExtended() ? std::string{'\0', code} : std::string(1, code);
}

milliseconds until(const ConsoleDevice& device, Clock::time_point when) {
    return std::max(milliseconds(0), std::chrono::ceil<milliseconds>(when - device.now()));
}

class CheckSession {
public:
    CheckSession(ConsoleDevice& device, const CheckFrontEnd& frontEnd)
        : device_(device), frontEnd_(frontEnd), console_(device), viewer_(console_) {}

    std::vector<CheckResult> run(milliseconds bound);

private:
    void startUp();
    void writeCentred(int row, const std::string& text, int foreground);
    void show(const std::string& text);
    CheckAnswer collect(milliseconds bound, milliseconds settle);
    void act(const CheckPrompt& prompt, const std::vector<Key>& keys);
    CheckAnswer askAfterExit(const CheckPrompt& prompt, milliseconds bound);

    ConsoleDevice& device_;
    const CheckFrontEnd& frontEnd_;
    bool colour_ = false;
    int boundSeconds_ = 0;
    TextConsole console_;
    Viewer viewer_;
    DeviceInput input_;
};

void CheckSession::startUp() {
    viewer_.startUp();
    colour_ = !console_.isMonochromeAdapter();
    if (colour_) {
        // The 16 colours side by side, each as a full block on its own
        // background, so that it shows whichever of the two the terminal
        // draws in that colour.
        console_.moveCursor(kColourRow, kColourColumn);
        for (int colour = 0; colour < 16; ++colour) {
            console_.setColors(colour, colour);
            console_.writeText("\xDB\xDB");
        }
    }
    writeCentred(kPromptRow + 1,
                 "A key you do not have: press Space. Each waits " + std::to_string(boundSeconds_) +
                     " s; Ctrl+C ends the check",
                 7);
    console_.present();
    if (frontEnd_.afterFirstFrame) frontEnd_.afterFirstFrame();
    frontEnd_.takeArrived();
}

// Inside the screen's columns 2 to 79, centred on a blanked row, in
// `foreground` on blue; no write reaches the last column. Yellow on blue
// is current again after it, as the viewer expects.
void CheckSession::writeCentred(int row, const std::string& text, int foreground) {
    constexpr int kWidth = 78;
    const std::string line = text.substr(0, kWidth);
    if (colour_) console_.setColors(foreground, 1);
    console_.moveCursor(row, 2);
    console_.writeText(std::string(kWidth, ' '));
    console_.moveCursor(row, 2 + (kWidth - static_cast<int>(line.size())) / 2);
    console_.writeText(line);
    if (colour_) console_.setColors(14, 1);
}

void CheckSession::show(const std::string& text) {
    writeCentred(kPromptRow, text, 15);
    console_.present();
}

CheckAnswer CheckSession::collect(milliseconds bound, milliseconds settle) {
    CheckAnswer answer;
    const Clock::time_point deadline = device_.now() + bound;
    std::optional<Clock::time_point> settled;
    while (true) {
        const Clock::time_point end = settled ? *settled : deadline;
        if (device_.now() >= end) break;
        input_.keys.clear();
        device_.read(until(device_, end), input_);
        answer.keys.insert(answer.keys.end(), input_.keys.begin(), input_.keys.end());
        if (input_.closed) {
            answer.closed = true;
            break;
        }
        if (!settled && !answer.keys.empty()) settled = std::min(deadline, device_.now() + settle);
        console_.present();  // a tone due
    }
    answer.timedOut = answer.keys.empty() && !answer.closed;
    answer.came = frontEnd_.takeArrived();
    return answer;
}

// As the program would: a handled key acts and the readout follows, a
// press on a switch flips it; but no Esc before its own prompt, and the
// answers to questions are no keys of the program's.
void CheckSession::act(const CheckPrompt& prompt, const std::vector<Key>& keys) {
    if (prompt.kind != CheckPrompt::Kind::Key && prompt.kind != CheckPrompt::Kind::Click) return;
    for (const Key& key : keys) {
        std::vector<Key> actions{key};
        if (key.isPointer()) {
            actions = keysToFlip(switchAtCell(key.row, key.column), viewer_.nodeAddress, viewer_.jumpIndex);
        }
        for (const Key& action : actions) {
            if (action == Key::ordinary(kEsc)) continue;
            if (viewer_.handleKey(keyText(action))) {
                viewer_.showReadoutMode();
                viewer_.showReadout();
            }
        }
    }
}

CheckAnswer CheckSession::askAfterExit(const CheckPrompt& prompt, milliseconds bound) {
    CheckAnswer answer;
    const std::optional<std::string> line =
        frontEnd_.askAfterExit ? frontEnd_.askAfterExit(prompt.text, bound) : std::nullopt;
    if (!line) {
        answer.timedOut = true;
        return answer;
    }
    answer.came = escapedBytes(*line);
    answer.keys.push_back(Key::ordinary(line->empty() ? '\r' : static_cast<std::uint8_t>(line->front())));
    return answer;
}

std::vector<CheckResult> CheckSession::run(milliseconds bound) {
    const int boundSeconds = static_cast<int>(std::chrono::ceil<std::chrono::seconds>(bound).count());
    boundSeconds_ = boundSeconds;
    std::vector<CheckResult> results;
    startUp();
    CheckDisplay display = frontEnd_.display();
    display.colour = colour_;
    const std::vector<CheckPrompt> prompts = checkPrompts(display);
    bool released = false;
    // Why the prompts left were not asked: the display went away, or the
    // person ended the check.
    const char* stopped = nullptr;
    for (const CheckPrompt& prompt : prompts) {
        if (stopped != nullptr) {
            results.push_back(notReached(prompt, stopped));
            continue;
        }
        if (prompt.kind == CheckPrompt::Kind::AfterExit) {
            if (!released) viewer_.exitProgram();
            released = true;
            results.push_back(judgeAnswer(prompt, askAfterExit(prompt, bound), boundSeconds));
            continue;
        }
        std::string text = prompt.text;
        if (prompt.kind == CheckPrompt::Kind::Click) {
            const ScreenCell knob = knobCell(prompt.switchNumber, viewer_.nodeAddress);
            const ScreenCell origin = frontEnd_.screenOrigin();
            text = clickText(prompt.switchNumber, {origin.row + knob.row - 1, origin.column + knob.column - 1});
        }
        show(text);
        const CheckAnswer answer = collect(bound, prompt.kind == CheckPrompt::Kind::Click ? kClickSettle : kKeySettle);
        CheckPrompt asked = prompt;
        asked.text = text;
        results.push_back(judgeAnswer(asked, answer, boundSeconds));
        if (answer.closed) {
            stopped = "the display went away before";
            continue;
        }
        if (std::find(answer.keys.begin(), answer.keys.end(), Key::ordinary(kCtrlC)) != answer.keys.end()) {
            results.back().asExpected = false;
            results.back().detail = answer.came + ": Ctrl+C, which ended the check";
            stopped = "the check was ended before";
            viewer_.exitProgram();
            released = true;
            continue;
        }
        if (prompt.kind == CheckPrompt::Kind::Key && prompt.expected == Key::ordinary(kEsc)) {
            // Whatever came, Esc's prompt is the last on this screen: the
            // program's own exit gives the display back.
            viewer_.exitProgram();
            released = true;
            continue;
        }
        act(prompt, answer.keys);
    }
    if (!released) console_.closeConsole();
    return results;
}

}  // namespace

std::vector<CheckResult> runChecks(ConsoleDevice& device, const CheckFrontEnd& frontEnd, milliseconds bound) {
    CheckSession session(device, frontEnd);
    return session.run(bound);
}

}  // namespace quorl

#include "web_check.h"

#include <emscripten.h>

#include <chrono>
#include <optional>
#include <string>

#include "check_report.h"
#include "check_run.h"
#include "version.h"
#include "web_device.h"

// The page's side is the script check.js, as `quorlCheck`; every text it
// hands over is held there and copied out by quorl_check_copy.
// NOLINTBEGIN: the bodies are JavaScript.
EM_JS(void, quorl_check_start, (), { quorlCheck.start(); });
EM_JS(void, quorl_check_hold_arrived, (), { quorlCheck.held = quorlCheck.takeArrived(); });
EM_JS(void, quorl_check_hold_facts, (), { quorlCheck.held = quorlCheck.facts(); });
EM_JS(int, quorl_check_copy, (char* text, int size), {
    stringToUTF8(quorlCheck.held, text, size);
    return lengthBytesUTF8(quorlCheck.held);
});
// 1 with the answer held, 0 when none came within `milliseconds`.
EM_ASYNC_JS(int, quorl_check_ask, (const char* question, int milliseconds), {
    const answer = await quorlCheck.ask(UTF8ToString(question), milliseconds);
    quorlCheck.held = answer === null ? "" : answer;
    return answer === null ? 0 : 1;
});
EM_JS(void, quorl_check_report, (const char* text, int allAsExpected), {
    quorlCheck.report(UTF8ToString(text), allAsExpected !== 0);
});
// NOLINTEND

// A number the compiler defines, as text.
#define QUORL_TEXT_OF(number) #number
#define QUORL_TEXT(number) QUORL_TEXT_OF(number)

namespace quorl {
namespace {

std::string held() {
    std::string text(256, '\0');
    int length = quorl_check_copy(text.data(), static_cast<int>(text.size()));
    if (length >= static_cast<int>(text.size())) {
        text.assign(static_cast<std::size_t>(length) + 1, '\0');
        length = quorl_check_copy(text.data(), static_cast<int>(text.size()));
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// "name<TAB>value" a line, as check.js gathers them.
std::vector<CheckFact> pageFacts() {
    quorl_check_hold_facts();
    const std::string text = held();
    std::vector<CheckFact> facts{
        {"quorl-switches", kVersion},
        {"build", "WebAssembly, by Emscripten " QUORL_TEXT(__EMSCRIPTEN_major__) "." QUORL_TEXT(
                      __EMSCRIPTEN_minor__) "." QUORL_TEXT(__EMSCRIPTEN_tiny__)}};
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos) facts.push_back({line.substr(0, tab), line.substr(tab + 1)});
        at = end + 1;
    }
    return facts;
}

}  // namespace

int runWebCheck(const WebDevice::Areas& pressAreas) {
    quorl_check_start();
    WebDevice device;
    device.pressAreas(pressAreas);
    // Built in place: an assigned std::function costs its swap in the wasm.
    const CheckFrontEnd frontEnd{
        .display = [] {
            return CheckDisplay{.colour = true, .boxGlyphs = true, .clicks = true,
                                .afterExit = CheckDisplay::AfterExit::PageEnded};
        },
        .takeArrived = [] {
            quorl_check_hold_arrived();
            return held();
        },
        // The page shows the screen's cells as they are.
        .screenOrigin = [] { return ScreenCell{1, 1}; },
        .afterFirstFrame = {},
        .askAfterExit = [](const std::string& question,
                           std::chrono::milliseconds bound) -> std::optional<std::string> {
            if (quorl_check_ask(question.c_str(), static_cast<int>(bound.count())) == 0) return std::nullopt;
            return held();
        },
    };
    CheckReport report;
    report.results = runChecks(device, frontEnd);
    report.facts = pageFacts();
    quorl_check_report(report.text().c_str(), report.allAsExpected() ? 1 : 0);
    return report.allAsExpected() ? 0 : 1;
}

}  // namespace quorl

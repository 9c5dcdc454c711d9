// --check on a display already taken over: the program's own screen,
// drawn by the viewer, with one prompt at a time below the panel; each
// answer read through the display's own key path, held to what the prompt
// expects, and acted on as the program would act on it. Esc, the last key,
// gives the display back by the program's own exit. Free of any platform:
// a front end supplies what only it knows.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check_list.h"
#include "console_device.h"

namespace quorl {

struct CheckFrontEnd {
    // What the display turned out to show, once the first frame is out
    // and what it owed for it is read: it decides the prompts.
    std::function<CheckDisplay()> display;
    // What came from the display since the last call, as the report shows
    // it (escaped bytes, or key records described).
    std::function<std::string()> takeArrived;
    // The display's cell that shows the screen's top-left cell, now.
    std::function<ScreenCell()> screenOrigin;
    // Called once the first frame is out: reads what the display owes for
    // it (the answer to a question asked with it).
    std::function<void()> afterFirstFrame;
    // Once the display is given back: shows `question` on it and returns
    // the line typed, or nothing when none came within `bound`.
    std::function<std::optional<std::string>(const std::string& question, std::chrono::milliseconds bound)>
        askAfterExit;
};

// How long each prompt waits: long enough to find fn+F1 on a laptop.
inline constexpr std::chrono::seconds kCheckPromptBound{60};

// One result for each of checkPrompts(), in order; the display is given
// back on return.
std::vector<CheckResult> runChecks(ConsoleDevice& device, const CheckFrontEnd& frontEnd,
                                   std::chrono::milliseconds bound = kCheckPromptBound);

}  // namespace quorl

// The key records read while the virtual-terminal path awaits the answer to
// its glyph-width question (CSI 6 n after one box glyph). The answer comes
// as records of characters that name no key, or from a pseudo-console of
// Windows 10 as F3 with modifiers; those records are taken out of the keys,
// those that may still be the answer held back, and every other record
// handed on to the key reader in the order it came.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <vector>

#include "cursor_report_reader.h"
#include "key.h"
#include "key_record.h"

namespace quorl {

class GlyphAnswerRecords {
public:
    using Clock = std::chrono::steady_clock;

    // How long after the question F3 with modifiers is taken for the
    // answer. A later one, while no answer has come, is taken for an answer
    // come too late to act on: dropped, neither a key nor a change of glyphs,
    // and the answer is awaited no more.
    static constexpr auto kAnswerAsKeyWithin = std::chrono::seconds(1);

    explicit GlyphAnswerRecords(KeyRecordReader& keys) : keys_(keys) {}

    // The question is out, at `at`.
    void asked(Clock::time_point at);
    [[nodiscard]] bool awaiting() const { return answer_.awaiting() && !gaveUp_; }

    // One key record, read at `now`: appends the keys it and those held
    // before it stand for. Once the answer has come, whether the console
    // draws a box glyph one cell wide (nothing for an answer that tells
    // nothing, and for every other record).
    std::optional<bool> take(const KEY_EVENT_RECORD& record, Clock::time_point now, std::vector<Key>& keys);

private:
    void handOn(std::vector<Key>& keys);
    std::optional<bool> answered();

    KeyRecordReader& keys_;
    CursorReportReader answer_;
    Clock::time_point askedAt_{};
    bool gaveUp_ = false;
    std::vector<KEY_EVENT_RECORD> held_;
};

}  // namespace quorl

// The answer to the one question the virtual-terminal path asks at start:
// where the cursor stands after one box glyph (CSI 6 n). The Windows
// consoles give the answer as input, one key-down record per character with
// no virtual key: the console host writes its own answer so, and a
// pseudo-console passes a terminal's on so. Typed keys always name their
// key, so only such records are read here; they are held while they may
// still be the answer, and handed on as keys where they turn out not to be.
// A pseudo-console of Windows 10 gives the terminal's answer as a key
// instead: CSI row ; column R is also F3 with modifiers, the column its
// modifier code (Shift for 2, Alt for 3). Free of any platform: it sees
// only the characters and modifiers.

#pragma once

#include <optional>

#include "key_sequences.h"

namespace quorl {

class CursorReportReader {
public:
    enum class Verdict {
        Held,         // may be part of the answer: keep the record aside
        Answer,       // completes the answer: drop it and those held
        NotAnswer,    // hand on those held, then this record, as keys
        HeldAfresh,   // hand on those held as keys; this one starts an answer
    };

    // The question is out: the next answer is read.
    void await();
    [[nodiscard]] bool awaiting() const { return awaiting_; }

    // One character of a record that names no key, in the order they came.
    Verdict offer(char32_t character);

    // F3 pressed with modifiers while the answer is awaited: the answer,
    // the column read from the modifiers. False where F3 has none.
    bool offerF3(bool shift, bool alt, bool ctrl);

    // The column the answer put the cursor in, once it has come.
    [[nodiscard]] std::optional<int> column() const { return column_; }

private:
    enum class Part { Start, Bracket, Numbers };
    Verdict step(char32_t character);

    bool awaiting_ = false;
    Part part_ = Part::Start;
    Parameters parameters_;  // row ; column, read as the decoder reads them
    std::optional<int> column_;
};

}  // namespace quorl

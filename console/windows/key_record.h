// Key records of the Windows console turned into the keys a PC keyboard
// reports. The console names each key by its virtual-key code and gives the
// character it types; a key with a character is that character (by the
// PC's rules for Alt), one without is looked up by its virtual key and
// takes the PC's scan code for its modifiers. Releases, modifier keys on
// their own, lock keys and records that stand for no key the PC would
// report (a dead key waiting for the next, Pause, the volume and media keys,
// an input method's keys) are no keys at all. A dead key on AltGr with a
// letter or digit (the Czech, Slovak and Hungarian layouts' diacritics on
// AltGr+2 to AltGr+0) looks like AltGr+key that types nothing: the keyboard
// layout is asked which it is.
#pragma once

#include <windows.h>

#include <vector>

#include "key.h"

namespace quorl {

// Whether the keyboard layout the console reads makes a dead key of this
// key with these modifiers; asked with ToUnicodeEx, leaving the keyboard's
// state alone.
bool layoutDeadKey(const KEY_EVENT_RECORD& record);

class KeyRecordReader {
public:
    using DeadKeyQuery = bool (*)(const KEY_EVENT_RECORD&);
    explicit KeyRecordReader(DeadKeyQuery isDeadKey = layoutDeadKey) : isDeadKey_(isDeadKey) {}

    // Appends the keys `record` stands for (none, or one repeated as often
    // as the console counted it).
    void read(const KEY_EVENT_RECORD& record, std::vector<Key>& keys);

private:
    void takeHeldAltKeys(std::vector<Key>& keys);

    // Keypad keys typed with Alt held and NumLock off, as the keys they are:
    // a console that makes a character of their digits gives it with the
    // release of Alt, and then they were its digits; one that does not
    // (Windows Terminal) gives nothing, and then they were these keys.
    std::vector<Key> heldAltKeys_;
    DeadKeyQuery isDeadKey_;
    // A character beyond the first 65,536 comes as two records, one for
    // each half of its UTF-16 surrogate pair.
    wchar_t highSurrogate_ = 0;
};

}  // namespace quorl

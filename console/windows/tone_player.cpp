/*
 * Callers queue tones under a mutex, and one worker thread takes them off in order until told to
 * finish and the queue is empty.
 */
#include "tone_player.h"

#include <utility>

namespace quorl {

TonePlayer::TonePlayer(Speaker speaker) : speaker_(std::move(speaker)), thread_([this] { run(); }) {}

TonePlayer::~TonePlayer() { finish(); }

void TonePlayer::play(int hertz, std::chrono::milliseconds length) {
    {
        const std::lock_guard lock(mutex_);
        if (finishing_) return;
        tones_.push_back(Tone{hertz, length});
    }
    wake_.notify_one();
}

void TonePlayer::finish() {
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    wake_.notify_one();
    // The destructor calls this again after an explicit finish(), when the thread is already
    // joined.
    if (thread_.joinable()) thread_.join();
}

void TonePlayer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return finishing_ || !tones_.empty(); });
        if (tones_.empty()) return;  // finishing, nothing left
        const Tone tone = tones_.front();
        tones_.pop_front();
        // Unlocked while the speaker blocks, so play() need not wait for the tone.
        lock.unlock();
        speaker_(tone.hertz, tone.length);
        lock.lock();
    }
}

}  // namespace quorl

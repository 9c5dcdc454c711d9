// Plays tones one after another on a thread of its own, for a speaker
// call that blocks for the tone's length (Windows' Beep). The console
// decides when each tone starts; the player only keeps the caller from
// waiting while it sounds.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorl {

class TonePlayer {
public:
    using Speaker = std::function<void(int hertz, std::chrono::milliseconds length)>;

    explicit TonePlayer(Speaker speaker);
    ~TonePlayer();
    TonePlayer(const TonePlayer&) = delete;
    TonePlayer& operator=(const TonePlayer&) = delete;

    // Returns at once; the tone sounds after those before it.
    void play(int hertz, std::chrono::milliseconds length);

    // Waits until every tone given has sounded, then stops the thread.
    void finish();

private:
    struct Tone {
        int hertz;
        std::chrono::milliseconds length;
    };

    void run();

    Speaker speaker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Tone> tones_;
    bool finishing_ = false;
    std::thread thread_;
};

}  // namespace quorl

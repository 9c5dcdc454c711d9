// Tones on a thread of their own: the caller never waits while one sounds,
// tones sound in the order given, and the end waits for the last. With the
// console's tone queue on top, on a clock of the test's own.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "text_console.h"
#include "tone_player.h"

namespace quorl {
namespace {

using std::chrono::milliseconds;

// A speaker that blocks like Beep until the test lets each tone end.
class HeldSpeaker {
public:
    TonePlayer::Speaker speaker() {
        return [this](int hertz, milliseconds length) {
            std::unique_lock lock(mutex_);
            played_.emplace_back(hertz, length);
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_ >= played_.size(); });
        };
    }
    void releaseAll() {
        const std::lock_guard lock(mutex_);
        released_ = 1000;
        changed_.notify_all();
    }
    bool waitUntilStarted(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return played_.size() >= count; });
    }
    std::vector<std::pair<int, milliseconds>> played() {
        const std::lock_guard lock(mutex_);
        return played_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<int, milliseconds>> played_;
    std::size_t released_ = 0;
};

TEST(TonePlayer, PlayReturnsWhileATonesSoundsAndTonesKeepTheirOrder) {
    HeldSpeaker speaker;
    TonePlayer player(speaker.speaker());
    player.play(125, milliseconds(110));
    ASSERT_TRUE(speaker.waitUntilStarted(1));
    // The first tone still sounds: these return at once all the same.
    player.play(440, milliseconds(50));
    player.play(880, milliseconds(20));
    EXPECT_EQ(speaker.played().size(), 1U);
    speaker.releaseAll();
    player.finish();
    const std::vector<std::pair<int, milliseconds>> expected{
        {125, milliseconds(110)}, {440, milliseconds(50)}, {880, milliseconds(20)}};
    EXPECT_EQ(speaker.played(), expected) << "finish waits for every tone given";
    player.play(1000, milliseconds(10));
    EXPECT_EQ(speaker.played().size(), 3U) << "nothing plays after the end";
}

// A device that only tells the time: every wait passes on a clock of its own.
class ClockDevice final : public ConsoleDevice {
public:
    explicit ClockDevice(TonePlayer& player) : player_(player) {}
    [[nodiscard]] bool monochromeAdapter() const override { return false; }
    void show(const ScreenBuffer&) override {}
    void startTone(int hertz, milliseconds length) override { player_.play(hertz, length); }
    void read(std::optional<milliseconds> timeout, DeviceInput&) override {
        now_ += timeout.value_or(milliseconds(1000));
    }
    [[nodiscard]] Clock::time_point now() const override { return now_; }
    void release() override {}

private:
    TonePlayer& player_;
    Clock::time_point now_{};
};

TEST(TonePlayer, TheConsolesQueueOfThirtyTwoPlaysThroughInOrder) {
    std::vector<int> played;
    std::mutex mutex;
    TonePlayer player([&](int hertz, milliseconds) {
        const std::lock_guard lock(mutex);
        played.push_back(hertz);
    });
    ClockDevice device(player);
    TextConsole console(device);
    for (int i = 0; i < 40; ++i) console.beep(100 + i, 2);
    EXPECT_LE(console.tonesWaiting(), TextConsole::kMaxQueuedTones);
    console.closeConsole();
    player.finish();
    ASSERT_EQ(played.size(), 40U);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(played[static_cast<std::size_t>(i)], 100 + i);
    EXPECT_EQ(console.tonesWaiting(), 0U);
}

}  // namespace
}  // namespace quorl

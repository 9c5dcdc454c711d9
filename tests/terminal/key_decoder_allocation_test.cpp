// The key decoder keeps the keys it has decoded in one buffer for the whole
// run: once it has held a few, keys fed and taken a few at a time allocate
// nothing more, however many of them come. Counted by replacing the global
// operator new in this test binary.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "key_decoder.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

}  // namespace

void* operator new(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace quorl::test {
namespace {

TEST(KeyDecoderMemory, KeysFedAndTakenAllocateNothingOnceWarm) {
    KeyDecoder decoder;
    const auto typeAndTake = [&decoder](int keys) {
        for (int i = 0; i < keys; ++i) {
            decoder.feed("\x1b[A");
            decoder.feed("x");
            while (decoder.takeEvent()) {
            }
        }
    };
    typeAndTake(4);
    gAllocations = 0;
    gCounting = true;
    typeAndTake(10000);
    gCounting = false;
    EXPECT_EQ(gAllocations.load(), 0) << "the list of decoded keys grew";
}

}  // namespace
}  // namespace quorl::test

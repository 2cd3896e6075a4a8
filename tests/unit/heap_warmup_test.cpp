#include "demo/heap_warmup.h"
#include "sanitized_build.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Page faults this thread has taken so far.
[[maybe_unused]] long ThreadFaults() {
    rusage usage{};
    return getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_minflt : 0;
}

} // namespace

// What the warm-up is for: once it is released, a large block that this thread fills (a texture
// the GL driver copies, say) finds pages that are already there, where fresh ones would cost a
// fault each. Measured as the program meets it, in a process of its own started afresh (a death
// test in the "threadsafe" style runs the binary again for it): within a run of the whole test
// binary the heap that the tests before it leave decides where the block lands, and it met
// fresh pages in some runs whatever the warm-up did.
TEST(HeapWarmupTest, AfterAWarmupALargeBlockFilledHereTakesFewPageFaults) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the heap is warmed under the GNU C library only";
#elif defined(LAPIZ_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer's allocator stands in for the library's heap";
#else
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr std::size_t kTexture = std::size_t(6) << 20;
    constexpr long kPages = long(kTexture / 4096);
    const auto measure = [] {
        HeapWarmup warm(std::size_t(40) << 20);
        if (warm.pieces().empty()) {
            std::fprintf(stderr, "no warm-up taken\n");
            std::_Exit(2);
        }
        std::thread([&warm] { warm.Touch(); }).join(); // as a start-up worker touches it
        warm.Release();

        const long before = ThreadFaults();
        // Through a volatile pointer: the compiler may not leave out a fill that nothing reads.
        unsigned char* volatile texture = static_cast<unsigned char*>(std::malloc(kTexture));
        if (!texture) std::_Exit(2);
        std::memset(texture, 1, kTexture);
        const long faults = ThreadFaults() - before;
        const bool filled = texture[kTexture - 1] == 1;
        std::free(texture);
        std::fprintf(stderr, "%ld faults of %ld pages\n", faults, kPages);
        std::_Exit(filled && faults < kPages / 10 ? 0 : 1);
    };
    EXPECT_EXIT(measure(), ::testing::ExitedWithCode(0), "faults of")
        << "a block filled after the warm-up took a fault for a tenth of its pages or more";
    GTEST_FLAG_SET(death_test_style, style);
#endif
}

TEST(HeapWarmupTest, NothingIsTakenForZeroBytesAndAnUnreleasedWarmupLetsGo) {
    EXPECT_TRUE(HeapWarmup(0).pieces().empty());
    { HeapWarmup left(std::size_t(1) << 20); } // released on the way out
    HeapWarmup twice(std::size_t(1) << 20);
    twice.Touch([] { return true; }); // stopped before the first megabyte
    twice.Release();
    twice.Release();
    EXPECT_TRUE(twice.pieces().empty());
}

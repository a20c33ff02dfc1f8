#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "platform/platform.hpp"

namespace {

// The clock the SDF program line reads tells the seconds the C library's time() does (the
// Windows build reads the system clock itself: the C runtime's time() is slow under Wine).
TEST(Clock, SecondsSinceEpochAgreeWithTheCLibrary) {
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t now = qx::platform::secondsSinceEpoch();
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

}  // namespace

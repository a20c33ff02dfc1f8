#include "text/input_stream.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.hpp"
#include "support/test_support.hpp"

namespace {

// A seek beyond 2 GB reaches its byte, and the size of such a file is told: on 32-bit Windows the offset type of fseek (long) has 32
// bits, and a cut offset would silently read from the wrong place. The file is sparse, so it
// costs no disk space.
TEST(LargeFiles, InputStreamSeeksBeyondTwoGigabytes) {
    const std::string path = qxtest::writeTempFile("large.xyz", "first\n");
    constexpr std::int64_t kFar = 3'000'000'123LL;
    {
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(qx::platform::seekFile(f, kFar));
        std::fputs("far\n", f);
        std::fclose(f);
    }
    ASSERT_EQ(std::filesystem::file_size(path), static_cast<std::uintmax_t>(kFar) + 4);

    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(qx::platform::fileSize(f), kFar + 4);
    EXPECT_EQ(qx::platform::tellFile(f), 0);  // fileSize keeps the position
    qx::InputStream in(f);
    EXPECT_EQ(in.get(), 'f');
    ASSERT_TRUE(in.seek(kFar));
    EXPECT_EQ(in.tell(), kFar);
    EXPECT_EQ(in.get(), 'f');
    EXPECT_EQ(in.get(), 'a');
    EXPECT_EQ(in.get(), 'r');
    ASSERT_TRUE(in.seek(1));
    EXPECT_EQ(in.get(), 'i');
    std::fclose(f);
    std::filesystem::remove(path);
}

}  // namespace

#include "text/input_stream.hpp"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/test_support.hpp"

namespace {

// Bytes that differ from offset to offset, so that a read from the wrong place shows.
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

std::string take(qx::InputStream& in, std::size_t n) {
    std::string s;
    for (int c = 0; s.size() < n && (c = in.get()) != qx::InputStream::kEnd;) s.push_back(static_cast<char>(c));
    return s;
}

// A look-ahead from `at` over `ahead` bytes, back to the bookmark; from there a second look-ahead
// over `again` bytes and back; then the rest read to the end. Every byte must come as the input
// has it, from a file and from a pipe alike.
struct Case {
    std::size_t at;
    std::size_t ahead;
    std::size_t again;
};

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr Case kCases[] = {
    {0, 10, 5},                          // within the buffer
    {65530, 100, 50},                    // across its end
    {1000, 200000, 300000},              // the buffer grows
    {70000, 3 * kMiB, 2 * kMiB},         // beyond memory's share: a temporary file, read back
    {5, 2 * kMiB, 100},                  // a second bookmark while the first is read back
    {100, 4 * kMiB, 4 * kMiB + 1000},    // past the end of the input
};
constexpr std::size_t kInputSize = 4 * kMiB;

void check(qx::InputStream& in, const std::string& text, const Case& c, const std::string& what) {
    ASSERT_EQ(take(in, c.at), text.substr(0, c.at)) << what;
    in.mark();
    EXPECT_EQ(take(in, c.ahead), text.substr(c.at, c.ahead)) << what;
    ASSERT_TRUE(in.rewindToMark()) << what;
    EXPECT_EQ(in.tell(), static_cast<std::int64_t>(c.at)) << what;
    in.releaseMark();
    in.mark();
    EXPECT_EQ(take(in, c.again), text.substr(c.at, c.again)) << what;
    ASSERT_TRUE(in.rewindToMark()) << what;
    in.releaseMark();
    EXPECT_EQ(take(in, text.size() + 1), text.substr(c.at)) << what;
    EXPECT_TRUE(in.atEnd()) << what;
    EXPECT_FALSE(in.failed()) << what;
}

// The pipe is a FIFO, which only POSIX systems have: on Windows the file alone is read.
TEST(InputStreamMark, GoesBackAsFarAsItReadAheadFromFileAndPipe) {
    const std::string text = pattern(kInputSize);
    const std::string path = qxtest::writeTempFile("stream.txt", text);
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);
    const std::string fifo = std::filesystem::path(path).replace_filename("pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
    for (const Case& c : kCases) {
        const std::string what = "at " + std::to_string(c.at) + ", ahead " + std::to_string(c.ahead);
        {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            qx::InputStream in(f);
            check(in, text, c, what + " from the file");
            std::fclose(f);
        }
#if !defined(_WIN32)
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0) return;
            for (std::size_t done = 0; done < text.size();) {
                const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
        });
        std::FILE* f = std::fopen(fifo.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        {
            qx::InputStream in(f);
            check(in, text, c, what + " from a pipe");
        }
        std::fclose(f);
        writer.join();
#endif
    }
#if !defined(_WIN32)
    std::filesystem::remove(fifo);
#endif
}

TEST(InputStreamMark, WithoutABookmarkThereIsNothingToGoBackTo) {
    qx::InputStream in = qx::InputStream::fromText("abc");
    EXPECT_EQ(in.get(), 'a');
    EXPECT_FALSE(in.rewindToMark());
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(in.get(), qx::InputStream::kEnd);
}

}  // namespace

#include "formats/read_context.hpp"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// The line numbers that readCountedLine gives, read after read, for texts under the line rules
// of the readers: the pieces of a long line are one line, whatever ends it.
TEST(ReadContext, CountedLinesArePhysicalLines) {
    const std::string longLine(300, 'a');
    const std::string exact(254, 'a');
    const struct {
        std::string what;
        std::string text;
        qx::LinePolicy policy;
        std::vector<long long> numbers;
    } cases[] = {
        {"whole lines", "a\nb\n\nc", qx::kWholeLines, {1, 2, 3, 4}},
        {"LF, CRLF, CR and FF", "a\r\nb\rc\fd\n", qx::kInputPieces, {1, 2, 3, 4}},
        {"a long line in pieces", longLine + "\nb\n", qx::kInputPieces, {1, 1, 2}},
        {"a line as long as a piece, its line end read alone", exact + "\nb\n", qx::kInputPieces, {1, 1, 2}},
        {"a long last line without its line end", longLine, qx::kInputPieces, {1, 1}},
        {"raw pieces keep CRLF", longLine + "\r\nb\r\n", qx::kRawPieces, {1, 1, 2}},
        {"a cut line", longLine + "\nb", qx::kCutLines, {1, 2}},
    };
    for (const auto& c : cases) {
        qx::ReadContext context;
        context.stream = qx::InputStream::fromText(c.text);
        std::vector<long long> numbers;
        for (std::string line; qx::readCountedLine(context, line, c.policy);) numbers.push_back(context.lineNumber);
        EXPECT_EQ(numbers, c.numbers) << c.what;
    }
}

// Running out of storage: the host's text exactly, then the line the reader had reached.
TEST(ReadContext, StorageFailureNamesTheLine) {
    qx::ReadContext context;
    context.lineNumber = 12;
    std::string message = "left over";
    EXPECT_EQ(qx::readWithStorageGuard(context, message, []() -> int { throw std::bad_alloc(); }), 2);
    EXPECT_EQ(message, "Couldn't allocate space for atom lists\nwhile reading line 12\n");
    message = "left over";
    EXPECT_EQ(qx::readWithStorageGuard(context, message, [] { return qx::kReadOk; }), qx::kReadOk);
    EXPECT_EQ(message, "");
}

}  // namespace

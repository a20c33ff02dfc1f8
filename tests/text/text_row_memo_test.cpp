// The memo of lookup answers: whatever the texts and however they share slots, the answer is the
// lookup's, and a text kept in its slot is not looked up again.

#include "text/text_row_memo.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace {

// An answer that tells texts apart, including those that differ only in length or early on.
int answerOf(std::string_view text) {
    std::uint64_t h = 1469598103934665603ULL;
    for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return static_cast<int>(h % 1000003) - static_cast<int>(text.size());
}

TEST(TextRowMemo, GivesTheLookupsAnswerForEveryText) {
    // Texts that share their last eight characters or differ only in case, empty and short
    // texts, and texts at and past the longest kept; more of them than the memo has slots.
    std::vector<std::string> texts = {"", "_", "_a", "_A", "_cell_length_a", "_cell_length_b", "xcell_length_a",
                                      std::string(79, 'q'), std::string(80, 'q'), std::string(79, 'q') + "r"};
    std::uint64_t state = 2026;
    for (int i = 0; i < 200; ++i) {
        std::string t = "_item";
        const std::uint64_t n = qxtest::nextRandom(state) % 90;
        for (std::uint64_t k = 0; k < n; ++k) t.push_back(static_cast<char>('a' + qxtest::nextRandom(state) % 3));
        texts.push_back(t);
    }
    qx::TextRowMemo memo;
    int lookups = 0;
    const auto lookup = [&](std::string_view text) {
        ++lookups;
        return answerOf(text);
    };
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const std::string& t = texts[(i * 7 + static_cast<std::size_t>(round)) % texts.size()];
            EXPECT_EQ(memo.row(t, lookup), answerOf(t)) << t;
            // asked again at once, a text that is kept answers from its slot
            const int before = lookups;
            EXPECT_EQ(memo.row(t, lookup), answerOf(t)) << t;
            EXPECT_EQ(lookups, before + (t.size() > qx::TextRowMemo::kMaxText ? 1 : 0)) << t;
        }
    }
}

}  // namespace

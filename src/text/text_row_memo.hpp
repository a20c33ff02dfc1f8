#pragma once
// The answers of a lookup from short texts to small numbers (the row of a keyword table), kept by
// a hash of the text: 64 pairs of slots, each pair with the last two texts that came to it and
// their answers. The blocks of a file most often declare the same items, whose lookup then costs
// a comparison or two.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qx {

class TextRowMemo {
public:
    // Texts longer than this are never kept.
    static constexpr std::size_t kMaxText = 79;

    // The answer lookup(text) gives, from the slot when it holds text (byte for byte), else by
    // calling lookup and keeping its answer; lookup must give the same answer for the same text.
    template <class Lookup>
    int row(std::string_view text, const Lookup& lookup) {
        if (text.size() > kMaxText) return lookup(text);
        Slot* const pair = &slots_[2 * pairOf(text)];
        if (pair[0].holds(text)) return pair[0].row;
        if (pair[1].holds(text)) return pair[1].row;
        // the newer text first, the one before it second; the older one gives way
        const int answer = lookup(text);
        pair[1] = pair[0];
        pair[0].size = text.size();
        std::memcpy(pair[0].text.data(), text.data(), text.size());
        pair[0].row = answer;
        return answer;
    }

private:
    struct Slot {
        std::size_t size = kMaxText + 1;  // no text: no lookup matches an empty slot
        std::array<char, kMaxText> text{};
        int row = 0;

        [[nodiscard]] bool holds(std::string_view t) const noexcept {
            return size == t.size() && std::memcmp(text.data(), t.data(), t.size()) == 0;
        }
    };

    // By the text's first and last eight characters (all of a shorter one) and its length: the
    // items of a category most often differ at their end ("_cell_length_a", "_cell_length_b").
    static std::size_t pairOf(std::string_view text) noexcept {
        std::uint64_t first = 0, last = 0;
        if (text.size() >= 8) {
            std::memcpy(&first, text.data(), 8);
            std::memcpy(&last, text.data() + text.size() - 8, 8);
        } else if (!text.empty()) {
            std::memcpy(&last, text.data(), text.size());
        }
        const std::uint64_t h = ((last ^ text.size()) * 0x9E3779B97F4A7C15ULL) ^ (first * 0xC2B2AE3D27D4EB4FULL);
        return static_cast<std::size_t>(h >> 58);
    }

    std::array<Slot, 128> slots_{};
};

}  // namespace qx

#pragma once
// The answers of a lookup from short texts to small numbers (the row of a keyword table), kept by
// a hash of the text: 64 slots, each with the last text that came to it and its answer. The
// blocks of a file most often declare the same items, whose lookup then costs a comparison.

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
        Slot& slot = slots_[slotOf(text)];
        if (slot.size == text.size() && std::memcmp(slot.text.data(), text.data(), text.size()) == 0) return slot.row;
        const int answer = lookup(text);
        slot.size = text.size();
        std::memcpy(slot.text.data(), text.data(), text.size());
        slot.row = answer;
        return answer;
    }

private:
    struct Slot {
        std::size_t size = kMaxText + 1;  // no text: no lookup matches an empty slot
        std::array<char, kMaxText> text{};
        int row = 0;
    };

    // By the text's last eight characters (all of a shorter one) and its length: the items of a
    // category most often differ at their end ("_cell_length_a", "_cell_length_b").
    static std::size_t slotOf(std::string_view text) noexcept {
        std::uint64_t w = 0;
        if (text.size() >= 8) {
            std::memcpy(&w, text.data() + text.size() - 8, 8);
        } else if (!text.empty()) {
            std::memcpy(&w, text.data(), text.size());
        }
        const std::uint64_t h = (w ^ text.size()) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h >> 58);
    }

    std::array<Slot, 64> slots_{};
};

}  // namespace qx

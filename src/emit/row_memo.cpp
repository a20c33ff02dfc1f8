#include "emit/row_memo.hpp"

#include <algorithm>
#include <cstring>

#include "emit/emit_text.hpp"

namespace qx {

namespace {

// The same n bytes at a and b, a word at a time.
bool sameBytes(const void* a, const void* b, std::size_t n) noexcept {
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
    std::size_t k = 0;
    for (; k + 32 <= n; k += 32) {
        std::uint64_t x[4];
        std::uint64_t y[4];
        std::memcpy(x, p + k, sizeof x);
        std::memcpy(y, q + k, sizeof y);
        if (((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2]) | (x[3] ^ y[3])) != 0) return false;
    }
    for (; k < n; ++k) {
        if (p[k] != q[k]) return false;
    }
    return true;
}

template <class T>
bool sameVector(const std::vector<T>& a, const std::vector<T>& b) noexcept {
    return a.size() == b.size() && (a.empty() || sameBytes(a.data(), b.data(), a.size() * sizeof(T)));
}

}  // namespace

bool RowMemo::sameContent(const StructureRecord& r, unsigned inputs, int variant) const noexcept {
    if (r.atomsStamp == 0 || r.atomsStamp != stamp_ || inputs != inputs_ || variant != variant_ ||
        atoms_ != r.atomicNumbers.size() || atoms_ != r.coordinates.size()) {
        return false;
    }
    return (inputs & kRowProperties) == 0 ||
           (sameVector(r.formalCharges, formalCharges_) && sameVector(r.isotopes, isotopes_) && sameVector(r.radicals, radicals_));
}

void RowMemo::keepContent(const StructureRecord& r, unsigned inputs, int variant) {
    stamp_ = r.atomsStamp;
    inputs_ = inputs;
    variant_ = variant;
    atoms_ = r.atomicNumbers.size();
    const bool properties = (inputs & kRowProperties) != 0;
    const auto keep = [properties](std::vector<int>& to, const std::vector<int>& from) {
        if (properties) {
            to.assign(from.begin(), from.end());
        } else {
            to.clear();
        }
    };
    keep(formalCharges_, r.formalCharges);
    keep(isotopes_, r.isotopes);
    keep(radicals_, r.radicals);
}

void RowMemo::begin(const StructureRecord& r, unsigned inputs, int variant) {
    const bool same = state_ != State::kEmpty && sameContent(r, inputs, variant);
    if (same && (state_ == State::kKept || state_ == State::kReplaying)) {
        state_ = State::kReplaying;
        return;
    }
    text_.clear();
    ends_.clear();
    if (same) {
        state_ = State::kRecording;
        return;
    }
    state_ = State::kEmpty;
    if (r.atomsStamp == 0) return;
    // A failed copy leaves nothing kept: the next structure compares with nothing.
    keepContent(r, inputs, variant);
    state_ = State::kCompared;
}

void RowMemo::record(std::string_view row) {
    if (state_ != State::kRecording) return;
    if (row.size() > kPieceLimit) row = row.substr(0, kPieceLimit);
    const std::size_t from = text_.size();
    text_.append(row);
    // A NUL goes out as a blank (emitText): kept as one, the copy needs no second look.
    std::replace(text_.begin() + static_cast<std::ptrdiff_t>(from), text_.end(), '\0', ' ');
    ends_.push_back(text_.size());
}

void RowMemo::finish() noexcept {
    if (state_ == State::kRecording) state_ = State::kKept;
}

bool RowMemo::replay(std::int64_t& index, OutputBuffer& out) const {
    const std::size_t count = ends_.size();
    while (index >= 0 && static_cast<std::size_t>(index) < count) {
        const auto i = static_cast<std::size_t>(index);
        const std::size_t from = i == 0 ? 0 : ends_[i - 1];
        if (out.roomLow()) {
            // A row begun with less than the reserve left: emitText cuts it to the room and
            // ends the chunk.
            ++index;
            emitText(out, std::string_view(text_).substr(from, ends_[i] - from));
            return false;
        }
        // With the reserve left before a row, the row (at most kPieceLimit characters) fits
        // whole; the chunk ends after the first row that leaves less than the reserve, the rows
        // ending at or before limit leave it.
        const std::size_t limit = from + static_cast<std::size_t>(out.size - kChunkReserve - out.length);
        const auto first = ends_.begin() + static_cast<std::ptrdiff_t>(i);
        const auto past = std::upper_bound(first, ends_.end(), limit);
        const bool full = past != ends_.end();
        const std::size_t last = full ? static_cast<std::size_t>(past - ends_.begin()) : count - 1;
        const std::size_t n = ends_[last] - from;
        std::memcpy(out.data + out.length, text_.data() + from, n);
        out.length += static_cast<int>(n);
        out.data[out.length] = '\0';
        index = static_cast<std::int64_t>(last + 1);
        if (full) return false;
    }
    return true;
}

}  // namespace qx

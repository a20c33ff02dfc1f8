#include "structure/structure_record.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <new>

#include "platform/platform.hpp"
#include "text/numbers.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

constexpr std::size_t kLabelWidth = 15;
// Texts of 0, 1 or 2 bytes: one key each.
constexpr std::size_t kShortKeys = 1 + 256 + 65536;

std::size_t shortKey(std::string_view s) noexcept {
    if (s.empty()) return 0;
    if (s.size() == 1) return 1 + static_cast<unsigned char>(s[0]);
    return 257 + (static_cast<std::size_t>(static_cast<unsigned char>(s[0])) << 8) + static_cast<unsigned char>(s[1]);
}

void markShort(StructureRecord::ShortLabelIndex& index, std::string_view label) {
    if (label.size() > 2) return;
    const std::size_t k = shortKey(label);
    std::uint64_t& word = index.bits[k >> 6];
    if (word == 0) index.touched.push_back(static_cast<std::uint32_t>(k >> 6));
    word |= std::uint64_t{1} << (k & 63);
}

// Zeroes the words that labels have touched: a few per structure, not the 8 kB of the index.
void clearShort(StructureRecord::ShortLabelIndex& index) {
    for (const std::uint32_t w : index.touched) index.bits[w] = 0;
    index.touched.clear();
    index.indexed = 0;
}

// The label as fitText(text, kLabelWidth) makes it, without a string for the common label that
// fits the width: its trailing white space dropped (the first two characters always stay).
AtomLabel fittedLabel(std::string_view text) {
    if (text.empty()) return AtomLabel(std::string_view{});
    std::size_t last = text.size() - 1;
    while (last > 1 && isSpace(text[last])) --last;
    if (last + 1 <= kLabelWidth) return AtomLabel(text.substr(0, last + 1));
    return AtomLabel(fitText(text, static_cast<int>(kLabelWidth)));
}

bool isShortTaken(StructureRecord& record, std::string_view label) {
    auto& index = record.shortLabels;
    if (index.bits.empty()) index.bits.assign((kShortKeys + 63) / 64, 0);
    if (index.indexed > record.atomLabels.size()) {  // the reader rebuilt its labels
        clearShort(index);
    }
    for (; index.indexed < record.atomLabels.size(); ++index.indexed) markShort(index, record.atomLabels[index.indexed].view());
    const std::size_t k = shortKey(label);
    return (index.bits[k >> 6] >> (k & 63)) & 1U;
}

}  // namespace

void StructureRecord::setKeywords(std::string_view text) {
    keywords.assign(text.substr(0, text.size() < kKeywordsLimit ? text.size() : kKeywordsLimit));
}

bool StructureRecord::setAtomProperty(std::vector<int>& values, int atom, int value) {
    if (atom < 0 || atom >= atomCount()) return false;
    const auto i = static_cast<std::size_t>(atom);
    if (i >= values.size()) {
        if (value == 0) return true;
        values.resize(atomicNumbers.size());
    }
    values[i] = value;
    return true;
}

void StructureRecord::clear() {
    atomicNumbers.clear();
    coordinates.clear();
    atomLabels.clear();
    bonds.clear();
    formalCharges.clear();
    isotopes.clear();
    radicals.clear();
    comments.clear();
    commentsCapacity = 0;
    cellDefinitions.clear();
    cellDefinitionsCapacity = 0;
    charge = 0;
    multiplicity = 1;
    keywords.clear();
    archiveText.reset();
    unitCell.reset();
    spaceGroupText.reset();
    symmetryText.reset();
    atomsStamp = 0;
    clearShort(shortLabels);
}

void reserveAtoms(StructureRecord& record, std::int64_t atoms) noexcept {
    // Half of what a vector of coordinates can hold: a 32-bit build holds less than a large
    // file's rows.
    const auto most = static_cast<std::int64_t>(record.coordinates.max_size() / 2);
    if (atoms > most) atoms = most;
    if (atoms <= static_cast<std::int64_t>(record.coordinates.capacity())) return;
    const auto n = static_cast<std::size_t>(atoms);
    try {
        platform::reserveLarge(record.atomicNumbers, n);
        platform::reserveLarge(record.coordinates, n);
        platform::reserveLarge(record.atomLabels, n);
    } catch (const std::bad_alloc&) {
    }
}

std::uint64_t newAtomsStamp() noexcept {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

int addAtom(StructureRecord& record, int atomicNumber, double x, double y, double z, std::string_view label) {
    const std::size_t n = record.atomicNumbers.size();
    record.atomsStamp = 0;
    // Labels stay parallel to the atoms: a reader that stored atoms without labels gets empty
    // entries for them, so that the index of every label is its atom's.
    if (record.atomLabels.size() < n) record.atomLabels.resize(n);

    std::string_view text = label.substr(0, label.size() < 16 ? label.size() : 16);
    if (text.empty() || isDigit(text[0])) text = elementSymbol(atomicNumber);

    // A taken short label gets the atom's number: the text and n + 1 (at most 20 digits), cut
    // to 16 characters; built in place, as this runs for every atom of a large structure.
    std::array<char, 24> unique;
    if (text.size() <= 2 && n >= 1 && isShortTaken(record, text)) {
        char* const last = unique.data() + unique.size();
        char* q = detail::putAllDigitsBackward(last, static_cast<unsigned long long>(n) + 1);
        for (std::size_t k = text.size(); k > 0; --k) *--q = text[k - 1];
        const auto length = static_cast<std::size_t>(last - q);
        text = std::string_view(q, length < 16 ? length : 16);
    }

    record.atomicNumbers.push_back(atomicNumber);
    record.coordinates.push_back({x, y, z});
    record.atomLabels.emplace_back(fittedLabel(text));
    return 0;
}

void takeTotalsFromAtoms(StructureRecord& record) {
    if (!record.formalCharges.empty()) {
        long long sum = 0;
        for (const int q : record.formalCharges) sum += q;
        record.charge = sum > 2147483647LL ? 2147483647 : (sum < -2147483647LL ? -2147483647 : static_cast<int>(sum));
    }
    if (!record.radicals.empty()) {
        long long unpaired = 0;
        for (const int r : record.radicals) {
            if (r == StructureRecord::kRadicalDoublet) unpaired += 1;
            if (r == StructureRecord::kRadicalTriplet) unpaired += 2;
        }
        record.multiplicity = unpaired >= 2147483646LL ? 2147483647 : static_cast<int>(unpaired + 1);
    }
}

int appendComment(StructureRecord& record, std::string_view text) {
    if (record.commentsCapacity == 0) {
        record.comments.clear();
        record.commentsCapacity = 512;
    }
    const std::size_t length = record.comments.size();
    if (static_cast<std::size_t>(record.commentsCapacity) <= length + text.size() + 1) {
        record.commentsCapacity = static_cast<int>(length + text.size() + 769);
    }
    record.comments.append(text);
    return 0;
}

int appendCellDefinition(StructureRecord& record, std::string_view text) {
    if (record.cellDefinitionsCapacity == 0) {
        record.cellDefinitions.clear();
        record.cellDefinitionsCapacity = 512;
    }
    const std::size_t length = record.cellDefinitions.size();
    if (static_cast<std::size_t>(record.cellDefinitionsCapacity) <= length + text.size() + 8) {
        record.cellDefinitionsCapacity = static_cast<int>(length + text.size() + 776);
    }
    record.cellDefinitions.append("  ");
    record.cellDefinitions.append(text);
    record.cellDefinitions.push_back('\n');
    return 0;
}

}  // namespace qx

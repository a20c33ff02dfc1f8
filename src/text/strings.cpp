#include "text/strings.hpp"

#include <cstdint>
#include <cstring>

#include "text/byte_scan.hpp"

namespace qx {

int compareNoCase(std::string_view a, std::string_view b) noexcept {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = static_cast<unsigned char>(toLower(a[i]));
        const int cb = static_cast<unsigned char>(toLower(b[i]));
        if (ca != cb) return ca - cb;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int compareNoCaseN(std::string_view a, std::string_view b, std::size_t n) noexcept {
    return compareNoCase(a.substr(0, n < a.size() ? n : a.size()), b.substr(0, n < b.size() ? n : b.size()));
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept {
    return text.size() >= prefix.size() && compareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

namespace {

// Entry z is the symbol of atomic number z; 0 is the dummy element.
constexpr std::array<std::string_view, kMaxElement + 1> kSymbols = {
    "Du", "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",
    "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As",
    "Se", "Br", "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn",
    "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho",
    "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po",
    "At", "Rn", "Fr", "Ra", "Ac", "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md",
    "No", "Lr", "Rf", "Db", "Sg", "Bh", "Hs", "Mt", "Ds", "Rg", "Cn"};

// Lookup tables indexed by the first letter's low five bits (upper and lower case share a row):
// the one-letter symbols, and for two-letter symbols the atomic number per second letter.
struct ElementLookup {
    std::array<unsigned char, 32> single{};
    std::array<std::array<unsigned char, 32>, 32> pair{};
};

constexpr ElementLookup makeLookup() {
    ElementLookup t{};
    for (int z = 1; z <= kMaxElement; ++z) {
        const std::string_view s = kSymbols[static_cast<std::size_t>(z)];
        const auto first = static_cast<std::size_t>(s[0] & 31);
        if (s.size() == 1) {
            t.single[first] = static_cast<unsigned char>(z);
        } else {
            t.pair[first][static_cast<std::size_t>(s[1] & 31)] = static_cast<unsigned char>(z);
        }
    }
    return t;
}

constexpr ElementLookup kLookup = makeLookup();

}  // namespace

int elementNumber(std::string_view symbol) noexcept {
    if (symbol.empty() || static_cast<unsigned char>(symbol[0]) <= 64) return 0;
    if (symbol.size() >= 3) return 0;
    const auto first = static_cast<unsigned char>(symbol[0]);
    if (first > 127) return 0;
    if (symbol.size() == 1) return kLookup.single[first & 31];
    // The second character matches as a letter in either case; anything else matches nothing.
    const char second = toUpper(symbol[1]);
    if (second < 'A' || second > 'Z') return 0;
    // Only letters reach a row: the first character must itself be a letter.
    if (!isAlpha(static_cast<char>(first))) return 0;
    return kLookup.pair[first & 31][static_cast<std::size_t>(second & 31)];
}

std::string_view elementSymbol(int z) noexcept {
    if (z < 0 || z > kMaxElement) return {};
    return kSymbols[static_cast<std::size_t>(z)];
}

std::string fitText(std::string_view text, int width) {
    if (text.empty() || width <= 0) return {};
    std::size_t last = text.size() - 1;
    while (last > 1 && isSpace(text[last])) --last;
    const std::size_t n = last + 1;
    const auto w = static_cast<std::size_t>(width);
    if (n <= w) return std::string(text.substr(0, n));
    const std::size_t head = w / 2;          // ceil((w - 1) / 2)
    const std::size_t tail = (w - 1) / 2;    // floor((w - 1) / 2)
    std::string out;
    out.reserve(w);
    out.append(text.substr(0, head));
    out.push_back('~');
    out.append(text.substr(n - tail, tail));
    return out;
}

std::string_view trimField(std::string_view line) noexcept { return trim(line.substr(0, line.size() < 60 ? line.size() : 60)); }

std::string_view trimRight(std::string_view text) noexcept {
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view trim(std::string_view text) noexcept {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    return trimRight(text);
}

// Eight bytes at a time: some C runtimes scan a byte at a time, and a message may be printed
// many times over.
std::string_view upToFirstNul(std::string_view text) noexcept {
    return text.substr(0, byte_scan::first(text.data(), 0, text.size(), [](std::uint64_t w) { return byte_scan::zeros(w); },
                                           [](char c) { return c == '\0'; }));
}

}  // namespace qx

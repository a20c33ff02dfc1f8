#include "formats/amsol.hpp"

#include <optional>
#include <string_view>

#include "formats/read_context.hpp"
#include "text/line_reader.hpp"
#include "text/keyword_matcher.hpp"
#include "text/numbers.hpp"
#include "geometry/zmatrix.hpp"
#include "text/strings.hpp"

namespace qx {

namespace {

constexpr LinePolicy kKeywordLine = kCutLines.withLimit(255);
constexpr LinePolicy kLines = kCutLines;  // every other line: 254 characters

// An optimisation flag: an integer word as a whole ("1", "-1", "+0"). A word such as "2.5" is no
// flag, so a line of bare coordinates is not misread as coordinates with flags.
bool isFlag(std::string_view word) noexcept {
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    if (i == word.size()) return false;
    for (; i < word.size(); ++i) {
        if (!isDigit(word[i])) return false;
    }
    return true;
}

// How many fields of label, value 1, flag 1, value 2, flag 2, value 3, flag 3 and three
// reference atoms the line gives, in that order: counting stops at the first flag that is not
// an integer.
std::size_t geometryFields(const Words<10>& w) noexcept {
    std::size_t n = 0;
    while (n < w.count) {
        if ((n == 2 || n == 4 || n == 6) && !isFlag(w[n])) break;
        ++n;
    }
    return n;
}

// MS=n, the component of spin in halves: 2|n| + 1 (MS=1.5 a quartet, MS=1 a triplet). A value
// that is no whole or half number says nothing of the multiplicity.
std::optional<int> multiplicityOfSpinComponent(std::string_view value) noexcept {
    if (!isNumber(value)) return std::nullopt;
    const double twice = 2.0 * parseDouble(value);
    const double halves = twice < 0.0 ? -twice : twice;
    if (!(halves < 1000.0)) return std::nullopt;
    const int n = static_cast<int>(halves + 0.5);
    const double off = halves - n;
    if (off > 1e-6 || off < -1e-6) return std::nullopt;
    return n + 1;
}

void appendKeywords(std::string& keywords, std::string_view text) {
    keywords.append(text.substr(0, StructureRecord::kKeywordsLimit - keywords.size()));
}

// Reads the keyword lines from line on; line is left holding the title line (empty at the
// end of the input).
void readKeywordLines(ReadContext& handle, std::string& line) {
    StructureRecord& r = handle.record;
    std::string keywords = " OPT";
    std::string word;
    std::string value;
    bool continued = false;
    for (;;) {
        std::size_t pos = 0;
        while (const auto span = nextKeywordWord(withoutLineEnd(line), pos, word, value)) {
            pos = span->end;
            bool recognised = true;
            if (matchKeyword("+", word)) {
                continued = true;
            } else {
                continued = false;
                if (matchKeyword("CHARGE=*", word)) {
                    r.charge = parseInt(value);
                } else if (matchKeyword("SING*", word)) {
                    r.multiplicity = 1;
                } else if (matchKeyword("DOUB*", word)) {
                    r.multiplicity = 2;
                } else if (matchKeyword("TRIP*", word)) {
                    r.multiplicity = 3;
                } else if (matchKeyword("QUAR*", word)) {
                    r.multiplicity = 4;
                } else if (matchKeyword("QUIN*", word)) {
                    r.multiplicity = 5;
                } else if (matchKeyword("SEXT*", word)) {
                    r.multiplicity = 6;
                } else if (matchKeyword("SEPT*", word)) {
                    r.multiplicity = 7;
                } else if (matchKeyword("OCTE*", word)) {
                    r.multiplicity = 8;
                } else if (matchKeyword("NONE*", word)) {
                    r.multiplicity = 9;
                } else if (const std::optional<int> fromMs =
                               matchKeyword("MS=*", word) ? multiplicityOfSpinComponent(value) : std::nullopt;
                           fromMs) {
                    r.multiplicity = *fromMs;
                } else if (matchKeyword("ROOT=*", word)) {
                    r.multiplicity = parseInt(value);
                } else if (matchKeyword("1SCF", word)) {
                    keywords[0] = 'S';  // a single point: " OPT" reads "SOPT"
                } else {
                    recognised = false;
                }
            }
            if (recognised) line.replace(span->begin, span->end - span->begin, span->end - span->begin, ' ');
        }
        // The whole line goes over, not only its first 60 characters: keyword lines are often
        // longer than a title, and their last words matter as much as the first.
        const std::string_view rest = trim(line);
        if (!rest.empty() && keywords.size() < StructureRecord::kKeywordsLimit) {
            keywords.push_back(' ');
            appendKeywords(keywords, rest);
        }
        if (!readCountedLine(handle, line, kLines)) {
            line.clear();
            break;  // a "+" on the last line continues into nothing
        }
        if (!continued) break;
    }
    r.setKeywords(keywords);
}

// The one structure of the file.
int readGeometry(ReadContext& handle, NameBuffer& name) {
    // The file holds one structure: whatever follows its geometry (symmetry data, a second
    // geometry, blank lines) is not another molecule.
    if (handle.structureCount > 1) return kNoMoreStructures;

    StructureRecord& r = handle.record;
    ZMatrix zm;
    std::string line;
    if (!readCountedLine(handle, line, kKeywordLine)) return kNoMoreStructures;
    readKeywordLines(handle, line);

    appendComment(r, " from AMSOL file:");
    bool named = false;
    if (const std::string_view title = trimField(line); !title.empty()) {
        name.set(title);
        named = true;
        appendComment(r, title);
    }
    appendComment(r, "\n");

    if (readCountedLine(handle, line, kLines)) {
        if (const std::string_view text = trimField(line); !named && !text.empty()) name.set(text);
        appendComment(r, line);
    }

    // Geometry: label, value and flag three times, and for internal coordinates the three
    // reference atoms.
    for (;;) {
        if (!readCountedLine(handle, line, kLines)) {
            line.clear();
            break;
        }
        if (line.starts_with("$$")) break;
        const auto w = splitWords<10>(line);
        const std::size_t fields = geometryFields(w);
        if (fields < 6 || w[0] == "0" || w[0].starts_with("$$")) break;
        if (fields >= 8) {
            addZMatrixRow(zm, w[0], w[1], w[3], w[5], w[7], w[8], w[9]);
        } else {
            addZMatrixRow(zm, w[0], w[1], w[3], w[5]);
        }
    }
    buildCartesian(zm, r);

    if (line.starts_with("$$")) {
        for (;;) {
            if (startsWithNoCase(line, "$$ end")) break;
            if (line.starts_with("$$ ")) {
                const auto w = splitWords<2>(line);
                if (w.count == 2) {
                    appendComment(r, "Ignoring ");
                    appendComment(r, w[1]);
                    appendComment(r, "section ($$)\n");
                }
            }
            if (!readCountedLine(handle, line, kLines)) break;
        }
    }
    return kReadOk;
}

}  // namespace

int readAmsol(ReadContext& handle, NameBuffer& name, std::string& message) {
    return readWithStorageGuard(handle, message, [&] { return readGeometry(handle, name); });
}

}  // namespace qx

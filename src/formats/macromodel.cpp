#include "formats/macromodel.hpp"

#include "formats/read_context.hpp"
#include "text/field_scanner.hpp"
#include "text/line_reader.hpp"
#include "structure/log.hpp"

namespace qx {

namespace {

constexpr LinePolicy kLines = kWholeLines;
constexpr int kPairs = 6;

// The element of an atom name: H... is hydrogen, otherwise the leading letters (at most 15)
// as a one- or two-letter symbol; anything else gives 0 (CA is calcium, 1H nothing).
int nameElement(std::string_view name) noexcept {
    if (!name.empty() && name[0] == 'H') return 1;
    std::size_t n = 0;
    while (n < name.size() && n < 15 && isAlpha(name[n])) ++n;
    return elementNumber(name.substr(0, n));
}

}  // namespace

int macroModelTypeElement(long long type) noexcept {
    if (type >= 1 && type <= 14) return 6;
    if (type >= 15 && type <= 23) return 8;
    if (type >= 24 && type <= 40) return 7;
    if (type >= 41 && type <= 48) return 1;
    if (type >= 49 && type <= 52) return 16;
    switch (type) {
        case 53: return 15;
        case 54:
        case 55: return 5;
        case 56: return 9;
        case 57: return 17;
        case 58: return 35;
        case 59: return 53;
        case 60: return 14;
        default: return 0;
    }
}

int readMacroModel(ReadContext& h, NameBuffer& name, std::string& message) {
    return readWithStorageGuard(h, message, [&] {
        StructureRecord& r = h.record;
        std::string line;
        // Blank lines are no header: a file that ends with an empty line holds no further structure.
        do {
            if (!readCountedLine(h, line, kLines)) return kNoMoreStructures;
        } while (trim(line).empty());

        const long long headerLine = h.lineNumber;
        long long n = 0;
        {
            FieldScanner s(line);
            s.integer(n);
        }
        // The name: after the first "[" up to the next "," or the end of the line.
        std::string_view title;
        if (const std::size_t open = line.find('['); open != std::string::npos) {
            title = std::string_view(line).substr(open + 1);
            title = title.substr(0, title.find(','));
        }
        name.set(title);

        // At most 5 bonds per atom are stored; storage grows as atom lines arrive, so a header
        // count never allocates more than the file holds.
        // The count is an int in the format; a larger one is held to that (the atom lines run out
        // long before).
        n = saturateToInt(n);
        const long long bondLimit = n > 0 ? 5 * n : 0;
        for (long long i = 0; i < n; ++i) {
            if (!readCountedLine(h, line, kLines)) {
                message = cat("line ", h.lineNumber, ": the file ends after ", i, " of the ", counted(n, "atom", "atoms"),
                              " declared on line ", headerLine);
                return -1;
            }
            // "%*d   %d %d ... (six pairs) %lf %lf %lf  %*s %*d %*f %*f %s %s"
            FieldScanner s(line);
            long long type = 0;
            long long partner[kPairs] = {};
            long long order[kPairs] = {};
            double x = 0, y = 0, z = 0;
            std::string_view skipped, atomName;
            bool more = s.integer(type);
            for (int p = 0; p < kPairs && more; ++p) more = s.integer(partner[p]) && s.integer(order[p]);
            more = more && s.number(x) && s.number(y) && s.number(z);
            double skipNumber = 0;
            long long skipInteger = 0;
            more = more && s.word(skipped) && s.integer(skipInteger) && s.number(skipNumber) && s.number(skipNumber) &&
                   s.word(skipped) && s.word(atomName);

            // Bonds from the lower-numbered atom: a partner numbered above this atom adds one;
            // the first partner that is not above 0 ends the list. A partner beyond the
            // structure's atoms is dropped, never stored.
            for (int p = 0; p < kPairs && partner[p] > 0; ++p) {
                const long long k = partner[p];
                if (k <= i + 1) continue;
                if (k > n) {
                    logMessage(cat("MacroModel structure ", h.structureCount, ", line ", h.lineNumber, ", atom ", i + 1,
                                   ": bond to atom ", k, " of ", n, " skipped\n"));
                    continue;
                }
                if (static_cast<long long>(r.bonds.size()) >= bondLimit) continue;
                const long long o = order[p];
                r.bonds.push_back({static_cast<int>(i), static_cast<int>(k - 1),
                                   symmetricIntOrZero(o)});
            }
            r.atomicNumbers.push_back(atomName.empty() ? macroModelTypeElement(type) : nameElement(atomName));
            r.coordinates.push_back({x, y, z});
            r.atomLabels.emplace_back(atomName);
        }
        return kReadOk;
    });
}

}  // namespace qx

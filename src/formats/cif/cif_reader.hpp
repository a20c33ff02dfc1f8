#pragma once
// CIF and mmCIF (format type 4): one data block per call. Atoms are exactly those the block
// lists, in Cartesian angstrom; bonds come from a chemical-component bond loop; publication and
// component items become notes; a block with a cell gives a UnitCell, the label of its
// space-group setting and the file's own symmetry operators, every one, or, when it lists none,
// those of the setting its Hall symbol, Hermann-Mauguin symbol or number names.

#include <cstddef>
#include <string>
#include <string_view>

#include "formats/read_context.hpp"
#include "text/input_stream.hpp"
#include "structure/structure_record.hpp"

namespace qx {

enum CifTokenKind : int {
    kCifEnd = -2,           // no more input
    kCifBlankLine = -1,     // a freshly read line that holds nothing but white space
    kCifWord = 1,           // a bare word
    kCifTag = 2,            // a bare word of two or more characters that begins with "_"
    kCifNullValue = 3,      // "." or "?"
    kCifQuotedValue = 10,   // text between quotes
    kCifLongTextField = 11, // a semicolon text field cut at 1279 characters
    kCifTextField = 12,     // a semicolon text field
};

struct CifTokenizer {
    static constexpr std::size_t kTokenLimit = 1279;

    InputStream* stream = nullptr;
    std::string line;          // the line being read, with its line feed
    std::size_t position = 0;  // next character of line to look at
    std::size_t tokenStart = 0;  // where in line the last token began
};

// The next token; its text goes into token.
int nextCifToken(CifTokenizer& tokenizer, std::string& token);

// What the value of a tag does (its CifValueType), by the keyword table; 0 when no row matches.
int cifValueType(std::string_view tag);

// Appends a bond from the lower-numbered atom, or replaces the order of the bond between the
// same two atoms; nothing when an index is negative or outside the atoms, or the order below 1.
void addBond(StructureRecord& record, int first, int second, int order);

// The first atom whose label equals text exactly (case matters), or -1.
int findAtomByLabel(const StructureRecord& record, std::string_view text);

// Type 4.
int readCif(ReadContext& handle, NameBuffer& name, std::string& message);

}  // namespace qx

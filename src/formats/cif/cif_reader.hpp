#pragma once
// CIF and mmCIF (format type 4): one data block per call, or one model of an mmCIF ensemble.
// Atoms are those the block lists (of an atom's alternative locations the first), in Cartesian
// angstrom; mmCIF's Cartesian atoms keep the file's frame, and their cell is given in it. Bonds come from a chemical-component bond loop; publication and
// component items become notes; a block with a cell gives a UnitCell, the label of its
// space-group setting and the file's own symmetry operators, every one, or, when it lists none,
// those of the setting its Hall symbol, Hermann-Mauguin symbol or number names.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "formats/read_context.hpp"
#include "text/input_stream.hpp"
#include "text/numbers.hpp"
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
    // The line being read, with its line feed: a view of the stream's buffer when the buffer
    // holds it whole, else of copy. It lasts until the next line is read.
    std::string_view line;
    std::string copy;
    std::size_t position = 0;  // next character of line to look at
    std::size_t tokenStart = 0;  // where in line the last token began
    std::string text;          // the value of the last semicolon text field
};

// Starts the tokenizer on stream, with text (a copy is kept) as the line being read.
void startCifTokens(CifTokenizer& tokenizer, InputStream& stream, std::string_view text);

// The next token; token views its text, in tokenizer.line or tokenizer.text, until the next
// call.
int nextCifToken(CifTokenizer& tokenizer, std::string_view& token);

// The same, with the text copied into token.
int nextCifToken(CifTokenizer& tokenizer, std::string& token);

// What the value of a tag does, by the keyword table. The numbers are the table's historical
// value types; the coordinates keep their order (Cartesian x, y, z, then fractional x, y, z).
enum class CifValue : int {
    kNote = -1,  // the item, with its value, becomes a note
    kNone = 0,   // no row matches: the value is passed over
    kCartesianX = 1,
    kCartesianY = 2,
    kCartesianZ = 3,
    kFractionalX = 4,
    kFractionalY = 5,
    kFractionalZ = 6,
    kTypeSymbol = 7,
    kCellA = 8,
    kCellB = 9,
    kCellC = 10,
    kCellAlpha = 11,
    kCellBeta = 12,
    kCellGamma = 13,
    kSpaceGroupName = 14,  // Hermann-Mauguin
    kSymmetryOperator = 15,
    kIsotropicDisplacement = 16,  // only checked to come with the coordinates
    kAnisoU11 = 17,               // the anisotropic displacements are recognised and passed over
    kAnisoU12 = 18,
    kAnisoU13 = 19,
    kAnisoU22 = 20,
    kAnisoU23 = 21,
    kAnisoU33 = 22,
    kBondAtom1 = 23,
    kBondAtom2 = 24,
    kBondOrder = 25,
    kResidue = 26,
    kChain = 27,
    kSequence = 28,
    // Beyond the classic types: a Hall symbol, which names a group only when nothing else does,
    // and the space-group number, kept apart from the name so that one that matches no row can
    // give way to the other.
    kHallSymbol = 29,
    kGroupNumber = 30,
    // The mmCIF fractionalisation, _atom_sites.fract_transf_matrix[i][j] (row i, column j) and
    // _atom_sites.fract_transf_vector[i]: the frame of the block's Cartesian atoms.
    kFractMatrix11 = 31,
    kFractMatrix12 = 32,
    kFractMatrix13 = 33,
    kFractMatrix21 = 34,
    kFractMatrix22 = 35,
    kFractMatrix23 = 36,
    kFractMatrix31 = 37,
    kFractMatrix32 = 38,
    kFractMatrix33 = 39,
    kFractVector1 = 40,
    kFractVector2 = 41,
    kFractVector3 = 42,
    // mmCIF atom identity: which model of an ensemble, which alternative location, and the
    // author's residue number and insertion code (waters share one chain and have no label
    // number).
    kModelNumber = 43,
    kAltLocation = 44,
    kAuthorSequence = 45,
    kInsertionCode = 46,
    kAtomLabel = 99,
};

// The value kind of a tag; CifValue::kNone when no row matches.
CifValue cifValueType(std::string_view tag);

// The row of the keyword table that a tag matches (case aside, the first in table order), or
// -1: by a lookup table, as the reader finds it, and by trying every row's pattern in turn.
int cifKeywordRow(std::string_view tag);
int cifKeywordRowByPatterns(std::string_view tag);
// The key a tag is looked up by: cut at 79 characters, without its leading "_", in upper case.
std::string cifTagKey(std::string_view tag);
// The patterns of the keyword table, in its order.
std::vector<std::string_view> cifKeywordPatterns();

// A value read as a number: what parseDoublePrefix gives (ok() the same, the value bit for bit),
// by a quicker road for a short decimal, alone or followed by its standard uncertainty in
// parentheses ("0.32383(3)"), as most coordinates and cell items are written.
Parsed<double> parseCifNumber(std::string_view text) noexcept;

// Appends a bond from the lower-numbered atom, or replaces the order of the bond between the
// same two atoms; nothing when an index is negative or outside the atoms, or the order below 1.
void addBond(StructureRecord& record, int first, int second, int order);

// The first atom whose label equals text exactly (case matters), or -1.
int findAtomByLabel(const StructureRecord& record, std::string_view text);

// Type 4.
int readCif(ReadContext& handle, NameBuffer& name, std::string& message);

}  // namespace qx

#pragma once
// The property section of the host's concatenated files: named entries of numbers or texts
// (scalars, per-atom vectors, per-pair values, counted lists, tagged lists), atomic charges, the
// dipole and vibrational modes, up to an end-marker line. parsePropertyArchive builds a linked
// list of PropertyEntry records; findProperty looks a value up by name and indices.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/input_stream.hpp"

namespace qx {

// Entry types; the numbers are stable codes.
enum PropertyKind : int {
    kPropertyNone = 0,
    kPropertyScalar = 1,          // VALUE =: one number in value
    kPropertyByAtom = 2,          // VALUE BYATOM: vectorLength numbers per atom
    kPropertyPair = 3,            // VALUE with a pair shape: values per stored pair
    kPropertyList = 4,            // VALUE with an item count
    kPropertyQuotedValue = 5,     // VALUE = "text"
    kPropertyText = 6,            // STRING =
    kPropertyTextByAtom = 7,      // STRING BYATOM: items, one text per value
    kPropertyTextList = 8,        // STRING with an item count
    kPropertyTextPair = 9,        // STRING with a pair shape
    kPropertyTagged = 10,         // TAGGED: one tag per item in items, numbers in values
    kPropertyTaggedText = 11,     // the TAGGED modifier on STRING; stored as 10
    kPropertyMeasured = 20,       // DIPOLE, CHELP, NPA, MULLIKEN
    kPropertyModes = 21,          // VIBFREQ, AVIBFREQ: per mode the frequency, then displacements
};

struct PropertyEntry {
    std::string name;  // at most 79 characters
    int count = 0;         // items: atoms, pairs, values or modes
    int vectorLength = 1;  // values per item
    int kind = kPropertyNone;
    int pairAtomCount = 0;  // pair entries: the atom count known when the entry was read
    double value = 0.0;
    std::vector<double> values;     // item after item; only what the file supplied
    std::string text;               // types 5 and 6
    std::vector<std::string> items;  // texts per value (7, 8, 9), tags (10, 11), mode labels (21)
    // Pair entries: first and second atom (from 0) of every stored pair, in file order, which is
    // ascending by first atom. Storage follows the pairs read, never the atom count.
    std::vector<int> pairRows;
    std::vector<int> pairColumns;
    std::unique_ptr<PropertyEntry> next;

    PropertyEntry() = default;
    PropertyEntry(const PropertyEntry&) = delete;
    PropertyEntry& operator=(const PropertyEntry&) = delete;
    // Unlinks the rest of the list one entry at a time: a long list never recurses.
    ~PropertyEntry();
};

// A list is its first entry.
using PropertyList = std::unique_ptr<PropertyEntry>;

// Result codes of parsePropertyArchive.
constexpr int kPropertyParseOk = 0;
constexpr int kPropertyParseWarned = 1;    // a warning that marks the section as faulty was given
constexpr int kPropertyParseNoMemory = 8;  // an entry could not be stored; the parse stopped

// Reads a property section from in up to and including the line that begins with endMarker
// (or the end of the input). Lines 1 and 2 are headers. The entries read are placed, in file
// order, in front of those list already holds; counter goes up by one per entry. Warnings go
// to the log sink.
int parsePropertyArchive(InputStream& in, PropertyList& list, int& counter, std::string_view endMarker);

// Releases every entry and leaves the list empty.
void freePropertyList(PropertyList& list) noexcept;

// The numbers that the lines from the stream's position on hold, up to the end of the input or
// the first line that is blank or begins with a letter (at most 14 per line). The stream is put
// back where it was; when it cannot be (its temporary copy failed), it is failed() and reads as
// ended, and the log sink is told.
int countValuesAhead(InputStream& in);

// A value found by findProperty: a number or a text, or nothing.
struct PropertyValue {
    bool found = false;
    bool isText = false;
    double number = 0.0;
    std::string_view text;  // points into the entry
};

// The first entry named name (letters of either case), or null.
const PropertyEntry* findPropertyEntry(std::string_view name, const PropertyEntry* list) noexcept;
// Value (i, j, k) of one entry, indices from 1: (item, component) for lists and per-atom
// entries, (atom, atom, component) for pair entries, k = 1 the tag of a tagged item.
PropertyValue propertyValue(const PropertyEntry& entry, int i, int j, int k) noexcept;
// findPropertyEntry and propertyValue in one. "ORIGINAL_ATOM_COUNT", when no entry carries it,
// is the known atom count when that is above 0.
PropertyValue findProperty(std::string_view name, int i, int j, int k, const PropertyEntry* list) noexcept;

// The atom count the parser assumes for per-atom entries. Module-wide: it is unset (-1) when the
// module loads, learned from the first per-atom entry or charge list read while it is unset, and
// kept from one property section to the next, across molecules and files.
int knownAtomCount() noexcept;
// Test hooks: put the known atom count to a value (-1 for the load-time state).
void setKnownAtomCount(int count) noexcept;
void resetPropertyParserState() noexcept;

}  // namespace qx

#pragma once
// The one in-memory structure that every reader fills and every emitter reads. It holds exactly
// one structure at a time and is emptied by resetStructure before each parse.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "structure/archive_source.hpp"
#include "text/fixed_text.hpp"
#include "text/numbers.hpp"

namespace qx {

// A label is at most 15 characters; entries keep the host's 16-byte stride.
using AtomLabel = FixedText<16>;
static_assert(sizeof(AtomLabel) == 16);

// Bond order codes: 1 single, 2 double, 3 triple, 4 (SDF query type 8), 5 aromatic.
struct Bond {
    int first = 0;   // atom index, counted from 0
    int second = 0;  // atom index, counted from 0
    int order = 1;
};

using Vec3 = std::array<double, 3>;

// The crystal cell in Cartesian angstrom, with the extents the host shows (0..1 each).
struct UnitCell {
    Vec3 origin{};
    Vec3 axisA{};
    Vec3 axisB{};
    Vec3 axisC{};
    std::array<double, 2> extentA{};
    std::array<double, 2> extentB{};
    std::array<double, 2> extentC{};
};

struct StructureRecord {
    std::vector<int> atomicNumbers;
    std::vector<Vec3> coordinates;   // x, y, z in angstrom
    std::vector<AtomLabel> atomLabels;  // absent (empty) when the reader has none
    std::vector<Bond> bonds;

    // Notes and name=value cell definitions; present exactly when their capacity is above 0.
    // The capacities follow the host's growth rule (512, then length + 769 / + 776), which
    // bounds the notes' folding on output.
    std::string comments;
    int commentsCapacity = 0;
    std::string cellDefinitions;
    int cellDefinitionsCapacity = 0;

    // Per-atom formal charges, isotope mass numbers (0: the natural mixture) and radicals (the
    // MDL codes kRadicalSinglet, kRadicalDoublet, kRadicalTriplet; 0: none). Each stays empty,
    // costing nothing, unless the file gives some atom a value other than 0; a present one may
    // be shorter than the atoms, the atoms past its end having 0. Read them through
    // formalCharge, isotope and radical.
    std::vector<int> formalCharges;
    std::vector<int> isotopes;
    std::vector<int> radicals;

    int charge = 0;
    int multiplicity = 1;
    std::string keywords;  // at most kKeywordsLimit characters; empty means the emitters' default

    std::optional<ArchiveSource> archiveText;
    std::optional<UnitCell> unitCell;
    std::optional<std::string> spaceGroupText;
    std::optional<std::string> symmetryText;

    // Nonzero when a reader hands over atoms it handed over before: records with the same
    // nonzero stamp hold the same atomicNumbers, coordinates and atomLabels, bit for bit, so
    // that an emitter may write them as it wrote them last time (a q-chem READ job repeats the
    // kept geometry). clear() and addAtom reset it; a reader that changes those arrays in place
    // after stamping them takes a new stamp or resets it.
    std::uint64_t atomsStamp = 0;

    static constexpr std::size_t kKeywordsLimit = 2047;
    static constexpr int kRadicalSinglet = 1;
    static constexpr int kRadicalDoublet = 2;
    static constexpr int kRadicalTriplet = 3;

    [[nodiscard]] int atomCount() const noexcept { return static_cast<int>(atomicNumbers.size()); }
    [[nodiscard]] int bondCount() const noexcept { return static_cast<int>(bonds.size()); }
    [[nodiscard]] bool hasLabels() const noexcept { return !atomLabels.empty(); }
    [[nodiscard]] int formalCharge(int atom) const noexcept { return atomProperty(formalCharges, atom); }
    [[nodiscard]] int isotope(int atom) const noexcept { return atomProperty(isotopes, atom); }
    [[nodiscard]] int radical(int atom) const noexcept { return atomProperty(radicals, atom); }
    // Give one of the atoms (counted from 0) a value; a property is only allocated for a value
    // other than 0, and then for all the atoms the record has. False, changing nothing, for an
    // atom outside the record.
    bool setFormalCharge(int atom, int value) { return setAtomProperty(formalCharges, atom, value); }
    bool setIsotope(int atom, int value) { return setAtomProperty(isotopes, atom, value); }
    bool setRadical(int atom, int value) { return setAtomProperty(radicals, atom, value); }
    // True when some atom has a formal charge, an isotope or a radical.
    [[nodiscard]] bool hasAtomProperties() const noexcept {
        return !formalCharges.empty() || !isotopes.empty() || !radicals.empty();
    }

    // Stores keywords cut to their 2047 characters.
    void setKeywords(std::string_view text);

    // Empties the record (keeps the allocated blocks for the next structure).
    void clear();

    // Which labels of up to two characters are taken, so that addAtom tells a repeated element
    // symbol in constant time instead of scanning every earlier label. Labels that a reader
    // stored directly are taken into account as well (they are indexed on the next addAtom).
    struct ShortLabelIndex {
        std::vector<std::uint64_t> bits;     // one bit per possible text of 0, 1 or 2 bytes
        std::vector<std::uint32_t> touched;  // the words of bits that are not 0, for clearing
        std::size_t indexed = 0;             // labels of atoms [0, indexed) are in bits
    } shortLabels;

private:
    static int atomProperty(const std::vector<int>& values, int atom) noexcept {
        return atom >= 0 && static_cast<std::size_t>(atom) < values.size() ? values[static_cast<std::size_t>(atom)] : 0;
    }
    bool setAtomProperty(std::vector<int>& values, int atom, int value);
};

// The total charge and multiplicity that the atoms' properties give, for readers whose file has
// no total of its own: the charge is the sum of the formal charges when some atom has one, and
// the multiplicity one more than the unpaired electrons when some atom is a radical (a doublet
// has one unpaired electron, a triplet two, a singlet none). Otherwise charge and multiplicity
// are left as they are.
void takeTotalsFromAtoms(StructureRecord& record);

// Appends one atom. The label is the given text cut to 16 characters, or the element symbol when
// that is empty or begins with a digit; a label of up to two characters that an earlier atom
// already carries gets the new atom's number (counted from 1) appended: water is O, H, H3.
int addAtom(StructureRecord& record, int atomicNumber, double x, double y, double z, std::string_view label);

// addAtom, in line for the common label: 3 to 15 characters that begin with no digit and end
// in no white space, with the labels parallel to the atoms; the label is then the text as given.
[[gnu::always_inline]] inline int addAtomInline(StructureRecord& record, int atomicNumber, double x, double y, double z,
                                                std::string_view label) {
    if (label.size() < 3 || label.size() > 15 || isDigit(label.front()) || isSpace(label.back()) ||
        record.atomLabels.size() != record.atomicNumbers.size()) {
        return addAtom(record, atomicNumber, x, y, z, label);
    }
    record.atomsStamp = 0;
    record.atomicNumbers.push_back(atomicNumber);
    record.coordinates.push_back({x, y, z});
    record.atomLabels.emplace_back(label);
    return 0;
}

// Room for atoms atoms in all (the atoms, coordinates and labels), within what a vector can
// hold: a large structure is then not copied as it grows. Only a saving: where the memory is not
// there, nothing is reserved and the record grows as the atoms arrive.
void reserveAtoms(StructureRecord& record, std::int64_t atoms) noexcept;

// A stamp no record has had before (see StructureRecord::atomsStamp).
std::uint64_t newAtomsStamp() noexcept;

// Appends text to the notes.
int appendComment(StructureRecord& record, std::string_view text);

// Appends one name=value line to the cell definitions: two blanks, the text and a line feed.
int appendCellDefinition(StructureRecord& record, std::string_view text);

}  // namespace qx

// The five entry points of the bond-order module: thin C shims over a molecule object. No
// exception leaves them; every failure is a null handle or -1.

#include <exception>
#include <new>
#include <string>
#include <vector>

#include "qxmin/perception.hpp"
#include "qxmin/qxmin.h"

namespace {

// The largest molecule the module accepts; callers pass the atom count + 1.
constexpr int kMaxAtomSlots = 1000000;
// setMmBond calls per atom slot before further calls are refused: a bound on memory that no
// molecule comes near (eight neighbours per atom need four).
constexpr long long kBondsPerSlot = 16;

struct MmMolecule {
    int atomSlots = 0;
    std::string name;
    std::vector<qxmin::AtomInput> atoms;  // index = atom number - 1, grown as atoms are set
    std::vector<qxmin::BondInput> bonds;  // one per setMmBond call
};

MmMolecule* asMolecule(void* molecule) { return static_cast<MmMolecule*>(molecule); }

}  // namespace

extern "C" {

QX_EXPORT void* QX_CALL createMmMolecule(int atomSlots, int /*flags*/, const char* name, int /*reserved*/) {
    try {
        if (atomSlots < 1 || atomSlots > kMaxAtomSlots) return nullptr;
        auto* m = new (std::nothrow) MmMolecule;
        if (m == nullptr) return nullptr;
        m->atomSlots = atomSlots;
        // The name is kept for diagnostics, at most 255 characters of it.
        if (name != nullptr) {
            std::size_t length = 0;
            while (length < 255 && name[length] != '\0') ++length;
            m->name.assign(name, length);
        }
        return m;
    } catch (...) {
        return nullptr;
    }
}

QX_EXPORT int QX_CALL setMmAtom(void* molecule, int atom, int atomicNumber, int /*mmType*/, int /*chargeHint*/,
                                const double* xyz, int /*reserved*/) {
    try {
        MmMolecule* m = asMolecule(molecule);
        if (m == nullptr || atom < 1 || atom >= m->atomSlots || atomicNumber < 0 || atomicNumber > 200) return -1;
        const auto index = static_cast<std::size_t>(atom - 1);
        if (m->atoms.size() <= index) m->atoms.resize(index + 1);
        qxmin::AtomInput& a = m->atoms[index];
        a.atomicNumber = atomicNumber;
        a.hasXyz = xyz != nullptr;
        if (xyz != nullptr) a.xyz = {xyz[0], xyz[1], xyz[2]};
        return 0;
    } catch (...) {
        return -1;
    }
}

QX_EXPORT int QX_CALL setMmBond(void* molecule, int first, int second, int /*order*/) {
    try {
        MmMolecule* m = asMolecule(molecule);
        if (m == nullptr) return -1;
        if (static_cast<long long>(m->bonds.size()) >= kBondsPerSlot * m->atomSlots) return -1;
        qxmin::BondInput b;
        const bool valid = first >= 1 && second >= 1 && first < m->atomSlots && second < m->atomSlots && first != second;
        if (valid) {
            b.first = first - 1;
            b.second = second - 1;
        }
        m->bonds.push_back(b);
        return valid ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

QX_EXPORT int QX_CALL generateMultiBonds(void* molecule, int* orders, int /*reserved*/) {
    MmMolecule* m = asMolecule(molecule);
    if (m == nullptr || orders == nullptr) return -1;
    try {
        std::vector<qxmin::AtomInput> atoms = m->atoms;
        atoms.resize(static_cast<std::size_t>(m->atomSlots - 1));
        const std::vector<int> result = qxmin::perceiveBondOrders(atoms, m->bonds);
        for (std::size_t k = 0; k < result.size(); ++k) orders[k] = result[k];
        return static_cast<int>(result.size());
    } catch (...) {
        // Out of storage: every bond single rather than nothing at all.
        for (std::size_t k = 0; k < m->bonds.size(); ++k) orders[k] = 1;
        return static_cast<int>(m->bonds.size());
    }
}

QX_EXPORT void QX_CALL freeMmMolecule(void* molecule) { delete asMolecule(molecule); }

}  // extern "C"

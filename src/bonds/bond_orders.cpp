#include "bonds/bond_orders.hpp"

#include <cstddef>
#include <vector>

#include "platform/platform.hpp"
#include "qxmin/qxmin.h"
#include "structure/log.hpp"

namespace qx {

namespace {

struct BondOrderModule {
    bool loaded = false;
    void* library = nullptr;
    CreateMmMoleculeFunction create = nullptr;
    FreeMmMoleculeFunction release = nullptr;
    SetMmAtomFunction setAtom = nullptr;
    SetMmBondFunction setBond = nullptr;
    GenerateMultiBondsFunction generate = nullptr;
    std::string pathForTesting;
};

BondOrderModule& bondOrderModule() {
    static BondOrderModule module;
    return module;
}

template <class F>
F symbol(void* library, const char* name) {
    return reinterpret_cast<F>(platform::findSymbol(library, name));
}

}  // namespace

bool loadBondOrderModule() {
    BondOrderModule& m = bondOrderModule();
    if (m.loaded) return true;
    // By full path from the plug-in's own folder: a bare name would be looked up in the
    // current directory and on the search path, where anyone could plant a library.
    std::string path = m.pathForTesting;
    if (path.empty()) {
        const std::string folder = platform::moduleDirectory();
        if (folder.empty()) return false;
        path = folder + platform::sharedLibraryName("QxMin");
    }
    if (m.library == nullptr) {
        std::string error;
        m.library = platform::openLibrary(path, error);
        if (m.library == nullptr) return false;
    }
    m.create = symbol<CreateMmMoleculeFunction>(m.library, "createMmMolecule");
    m.release = symbol<FreeMmMoleculeFunction>(m.library, "freeMmMolecule");
    m.setAtom = symbol<SetMmAtomFunction>(m.library, "setMmAtom");
    m.setBond = symbol<SetMmBondFunction>(m.library, "setMmBond");
    m.generate = symbol<GenerateMultiBondsFunction>(m.library, "generateMultiBonds");
    m.loaded = m.create != nullptr && m.release != nullptr && m.setAtom != nullptr && m.setBond != nullptr &&
               m.generate != nullptr;
    return m.loaded;
}

void setBondOrderModulePathForTesting(const std::string& path) {
    BondOrderModule& m = bondOrderModule();
    const std::string kept = path;
    m = BondOrderModule{};
    m.pathForTesting = kept;
}

// Replaces the single bonds by the orders QxMin perceives; a missing module leaves them.
void perceiveBondOrders(StructureRecord& r) {
    if (!loadBondOrderModule()) {
        logMessage("Warning, cannot calculate double bonds\n");
        return;
    }
    const BondOrderModule& m = bondOrderModule();
    const int n = r.atomCount();
    void* molecule = m.create(n + 1, 1, "", 0);
    if (molecule == nullptr) {
        logMessage("Warning, cannot calculate double bonds\n");
        return;
    }
    for (int i = 0; i < n; ++i) {
        m.setAtom(molecule, i + 1, r.atomicNumbers[static_cast<std::size_t>(i)], 0, 0,
                  r.coordinates[static_cast<std::size_t>(i)].data(), 0);
    }
    for (const Bond& b : r.bonds) m.setBond(molecule, b.first + 1, b.second + 1, b.order);
    // Room for 8 (n + 5) entries, as the module's callers have always given; the bonds never
    // exceed 5n + 15, and only the entries of our bonds are read back. Entries start at 1, so
    // an entry the module leaves alone keeps its bond single.
    std::vector<int> orders(static_cast<std::size_t>(8) * static_cast<std::size_t>(n + 5), 1);
    if (orders.size() < r.bonds.size()) orders.resize(r.bonds.size(), 1);
    m.generate(molecule, orders.data(), 0);
    m.release(molecule);
    for (std::size_t k = 0; k < r.bonds.size(); ++k) {
        const int order = orders[k];
        if (order == 1 || order == 2 || order == 3 || order == 5) r.bonds[k].order = order;
    }
}

}  // namespace qx

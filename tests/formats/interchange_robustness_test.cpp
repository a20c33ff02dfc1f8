// No input crashes the interchange readers: mutated and truncated copies of the fixtures are
// read by each of them, and every structure they give is emitted in all three styles.

#include <gtest/gtest.h>

#include <random>

#include "emit/mol2_emitter.hpp"
#include "emit/native_emitter.hpp"
#include "emit/sdf_emitter.hpp"
#include "emit/emitter_support.hpp"
#include "formats/macromodel.hpp"
#include "formats/mol2.hpp"
#include "formats/reader_support.hpp"
#include "formats/sdf.hpp"
#include "support/test_support.hpp"

namespace {

// Cuts the text at a random length, then makes up to 12 random edits: replace, insert or erase a
// character, or insert a number.
std::string mutate(const std::string& text, std::mt19937& rng) {
    std::string t = text.substr(0, std::uniform_int_distribution<std::size_t>(0, text.size())(rng));
    const char alphabet[] = " \n\t-.0123456789$>< MV@TRIPOSENDCOUNTSBGA=\"\r\f";
    const int edits = std::uniform_int_distribution<int>(1, 12)(rng);
    // The cut or the erasures can leave nothing, and size() - 1 below would then wrap around. The
    // position is drawn anew each time because edits change the length.
    for (int e = 0; e < edits && !t.empty(); ++e) {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, t.size() - 1)(rng);
        // The bounds are inclusive and sizeof counts the closing null, so the last usable index is
        // sizeof - 2.
        const char c = alphabet[std::uniform_int_distribution<std::size_t>(0, sizeof(alphabet) - 2)(rng)];
        switch (rng() % 4) {
            case 0: t[at] = c; break;
            case 1: t.insert(at, 1, c); break;
            case 2: t.erase(at, 1); break;
            // Huge and most negative numbers land in counts and atom indexes, where unchecked
            // arithmetic would overflow.
            default: t.insert(at, rng() % 2 ? "999999999" : "-2147483648"); break;
        }
    }
    return t;
}

TEST(InterchangeRobustness, MutatedInputsNeitherCrashNorStoreBadBonds) {
    qxtest::QuietLog quiet;
    const qx::ReaderFunction readers[] = {&qx::readSdf, &qx::readMol2, &qx::readMacroModel};
    const qx::EmitterFunction emitters[] = {&qx::emitNative, &qx::emitMol2, &qx::emitSdf};
    // A fixed seed, so a failing run can be repeated with the same standard library.
    std::mt19937 rng(20261222);
    for (const char* file : {"sdf/peers_v2000.sdf", "sdf/peers_v3000.sdf", "mol2/peers.mol2", "mmd/peers.mmd"}) {
        const std::string original = qxtest::readFile(qxtest::dataPath(file));
        for (int k = 0; k < 250; ++k) {
            // Keep the mutated texts short, so that many of them are tried.
            const std::size_t from = std::uniform_int_distribution<std::size_t>(0, original.size() - 1)(rng);
            // Takes at most 4000 characters, starting 2000 before the chosen point: 3000 starts at
            // 1000, 500 starts at 0.
            const std::string text = mutate(original.substr(from > 2000 ? from - 2000 : 0, 4000), rng);
            // Each text goes to all three readers, so they also meet formats that are not their
            // own.
            for (const qx::ReaderFunction reader : readers) {
                const auto o = qxtest::readStructures(reader, text, 50);
                for (const auto& s : o.structures) {
                    const qx::StructureRecord& r = s.record;
                    ASSERT_EQ(r.coordinates.size(), r.atomicNumbers.size());
                    for (const qx::Bond& b : r.bonds) {
                        // Bond ends are indexes from 0 into the atoms, checked before the emitters
                        // get the record.
                        ASSERT_TRUE(b.first >= 0 && b.first < r.atomCount() && b.second >= 0 && b.second < r.atomCount());
                    }
                    for (const qx::EmitterFunction emit : emitters) qxtest::emitChunks(emit, r, s.name, 768);
                }
            }
        }
    }
}

}  // namespace

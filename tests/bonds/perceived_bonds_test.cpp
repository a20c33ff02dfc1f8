// Bonds, orders and formal charges perceived for files that give only coordinates (open option
// bit 2): a table of molecules with known answers read as xyz through the read protocol, the
// total charge a q-chem file states, and every fixture read with and without the bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bonds/bond_orders.hpp"
#include "emit/sdf_emitter.hpp"
#include "formats/format_table.hpp"
#include "platform/platform.hpp"
#include "support/test_support.hpp"

namespace {

// What one SDF (V2000) record says: bond orders, and each charged atom as symbol and charge
// ("N+1"), in atom order; radicals counted.
struct SdfSummary {
    int atoms = 0;
    int bonds = 0;
    std::map<int, int> orders;  // order -> bonds of that order
    std::string charges;
    int radicals = 0;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return out;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

SdfSummary summarise(const std::string& record) {
    const std::vector<std::string> l = lines(record);
    SdfSummary s;
    if (l.size() < 4) return s;
    s.atoms = std::atoi(l[3].substr(0, 3).c_str());
    s.bonds = std::atoi(l[3].substr(3, 3).c_str());
    std::vector<std::string> symbols;
    for (int i = 0; i < s.atoms; ++i) symbols.push_back(trimmed(l[static_cast<std::size_t>(4 + i)].substr(31, 3)));
    for (int i = 0; i < s.bonds; ++i) ++s.orders[std::atoi(l[static_cast<std::size_t>(4 + s.atoms + i)].substr(6, 3).c_str())];
    std::vector<std::pair<int, int>> charged;
    for (std::size_t k = static_cast<std::size_t>(4 + s.atoms + s.bonds); k < l.size(); ++k) {
        const bool chg = l[k].rfind("M  CHG", 0) == 0, rad = l[k].rfind("M  RAD", 0) == 0;
        if (!chg && !rad) continue;
        const int entries = std::atoi(l[k].substr(6, 3).c_str());
        for (int e = 0; e < entries; ++e) {
            const int atom = std::atoi(l[k].substr(static_cast<std::size_t>(9 + 8 * e), 4).c_str());
            const int value = std::atoi(l[k].substr(static_cast<std::size_t>(13 + 8 * e), 4).c_str());
            if (chg) charged.emplace_back(atom, value);
            else ++s.radicals;
        }
    }
    std::sort(charged.begin(), charged.end());
    for (const auto& [atom, value] : charged) {
        if (!s.charges.empty()) s.charges += ' ';
        s.charges += symbols[static_cast<std::size_t>(atom - 1)] + (value > 0 ? "+" : "") + std::to_string(value);
    }
    return s;
}

std::string xyzFile(std::string_view atoms, std::string_view title) {
    const auto count = std::count(atoms.begin(), atoms.end(), '\n');
    return std::to_string(count) + "\n" + std::string(title) + "\n" + std::string(atoms);
}

constexpr int kSdfStyle = 2000;
constexpr int kBondsOption = 200;

class PerceivedBondsTest : public ::testing::Test {
protected:
    // The SDF program line carries the time, and a minute may turn between two readings that
    // are compared: the clock is fixed.
    void SetUp() override {
        const std::string plugin = QX_PLUGIN_PATH;
        qx::setBondOrderModulePathForTesting(plugin.substr(0, plugin.find_last_of('/') + 1) +
                                             qx::platform::sharedLibraryName("QxMin"));
        qx::setSdfClock([] { return qx::SdfTimestamp{6, 14, 2024, 15, 30}; });
    }
    void TearDown() override {
        qx::setBondOrderModulePathForTesting("");
        qx::setSdfClock(nullptr);
    }
};

struct KnownMolecule {
    const char* name;
    const char* smiles;  // what the atoms are (the answer below is its Kekule form)
    const char* atoms;   // xyz rows: RDKit ETKDG geometries (seed 7); cisplatin an ideal square
    int bonds;
    int doubles;
    int triples;
    const char* charges;  // charged atoms in file order
    int radicals;
};

// Written by RDKit ETKDG (seed 7) from the SMILES; cisplatin by
// tests/qxmin/accuracy/geometry_bonds.py's metal complexes. Sulfoxides and sulfonamides keep
// the hypervalent neutral form (the fewest charges), nitro groups and N-oxides are
// charge-separated, metals take the charge their dative bonds leave (each ammine N+1).
const KnownMolecule kKnown[] = {
    {"benzene", "c1ccccc1",
     "C 1.0677 0.9087 -0.0262\nC 1.3042 -0.4526 -0.0050\nC 0.2469 -1.3543 0.0211\nC -1.0558 -0.8821 0.0257\nC -1.3088 0.4817 0.0045\nC -0.2293 1.3392 -0.0210\nH 1.9138 1.5574 -0.0458\nH 2.3090 -0.8703 -0.0076\nH 0.4099 -2.4228 0.0380\nH -1.8924 -1.5415 0.0453\nH -2.3315 0.8350 0.0084\nH -0.4337 2.4015 -0.0374\n",
     12, 3, 0, "", 0},
    {"pyridinium", "c1cc[nH+]cc1",
     "C -0.9561 1.0081 -0.2196\nC -1.3304 -0.3097 -0.0414\nC -0.3656 -1.2715 0.1716\nN 0.9477 -0.9998 0.2177\nC 1.3170 0.2930 0.0431\nC 0.3882 1.2860 -0.1723\nH -1.7175 1.7450 -0.3843\nH -2.3764 -0.5836 -0.0693\nH -0.6325 -2.3259 0.3163\nH 1.6889 -1.7231 0.3790\nH 2.3632 0.5477 0.0739\nH 0.6734 2.3337 -0.3147\n",
     12, 3, 0, "N+1", 0},
    {"nitrobenzene", "O=[N+]([O-])c1ccccc1",
     "O 2.9912 -0.8972 0.0237\nN 2.2970 0.1239 0.1860\nO 2.9163 1.2918 0.4703\nC 0.8784 0.0443 0.0705\nC 0.2426 -1.1452 -0.2194\nC -1.1321 -1.2342 -0.3338\nC -1.9162 -0.1128 -0.1571\nC -1.2861 1.0877 0.1347\nC 0.0961 1.1651 0.2472\nH 0.8998 -2.0089 -0.3518\nH -1.5727 -2.2072 -0.5654\nH -3.0034 -0.1845 -0.2478\nH -1.9316 1.9513 0.2679\nH 0.5209 2.1259 0.4752\n",
     14, 4, 0, "N+1 O-1", 0},
    {"acetate", "CC(=O)[O-]",
     "C -0.6676 -0.0694 0.0246\nC 0.8217 0.0012 -0.0087\nO 1.5623 -0.9944 -0.1296\nO 1.3596 1.2966 0.1080\nH -1.0748 0.2881 0.9873\nH -0.9414 -1.1081 -0.1926\nH -1.0597 0.5859 -0.7890\n",
     6, 1, 0, "O-1", 0},
    {"zwitterionic glycine", "[NH3+]CC(=O)[O-]",
     "N -1.1122 0.1388 -0.0313\nC 0.1419 -0.5300 -0.1743\nC 1.2401 0.3602 0.2101\nO 0.9711 1.5213 0.5922\nO 2.5747 -0.0325 0.1681\nH -1.7223 -0.3999 0.6124\nH -1.5858 0.1719 -0.9759\nH -1.0255 1.1024 0.3828\nH 0.3021 -0.8799 -1.2359\nH 0.2160 -1.4523 0.4517\n",
     9, 1, 0, "N+1 O-1", 0},
    {"DMSO", "CS(C)=O",
     "C -1.4532 0.0790 -0.3173\nS -0.0642 -0.6611 0.5263\nC 1.4932 -0.0339 -0.0871\nO -0.1219 -0.5139 2.0243\nH -2.0496 -0.7366 -0.7646\nH -1.1287 0.8350 -1.0721\nH -2.1314 0.6367 0.3760\nH 1.9774 0.6613 0.6407\nH 2.2068 -0.8485 -0.3350\nH 1.2714 0.5820 -0.9912\n",
     9, 1, 0, "", 0},
    {"methanesulfonamide", "CS(N)(=O)=O",
     "C 1.1588 0.1415 -0.3158\nS -0.2303 -0.5619 0.5177\nN -1.6514 0.3154 0.0074\nO -0.1273 -0.4269 2.0057\nO -0.4667 -1.9995 0.1108\nH 0.8631 0.9847 -0.9901\nH 1.8163 0.5886 0.4697\nH 1.7059 -0.5787 -0.9469\nH -1.6443 0.2113 -1.0477\nH -1.4241 1.3253 0.1892\n",
     9, 2, 0, "", 0},
    {"allene", "C=C=C",
     "C 1.3024 -0.0040 -0.0018\nC 0.0035 0.0056 0.0128\nC -1.3045 0.0061 -0.0039\nH 1.7624 -0.6851 -0.6747\nH 1.7638 0.6808 0.6710\nH -1.7636 0.6710 -0.6846\nH -1.7641 -0.6744 0.6813\n",
     6, 2, 0, "", 0},
    {"trimethylamine N-oxide", "C[N+](C)(C)[O-]",
     "C 1.0629 -0.6539 -0.6239\nN 0.1125 -0.0117 0.2622\nC -0.0620 1.3895 -0.0469\nC -1.1278 -0.7303 0.3778\nO 0.6848 -0.0313 1.5120\nH 0.9531 -0.3518 -1.6767\nH 0.8884 -1.7392 -0.5611\nH 2.0902 -0.3763 -0.2732\nH -0.7198 1.5862 -0.8933\nH -0.3844 1.9064 0.8933\nH 0.9479 1.8012 -0.2699\nH -1.2615 -1.5116 -0.4036\nH -1.2256 -1.2780 1.3518\nH -1.9588 0.0008 0.3517\n",
     13, 0, 0, "N+1 O-1", 0},
    {"tetramethylammonium", "C[N+](C)(C)C",
     "C -0.1808 -0.7258 -1.2708\nN 0.0380 -0.0567 -0.0022\nC -0.0711 1.3967 -0.1606\nC -1.0687 -0.4222 0.8806\nC 1.3196 -0.3512 0.5654\nH -0.6732 -0.0462 -2.0035\nH -0.7988 -1.6440 -1.0987\nH 0.8278 -1.0015 -1.6692\nH 0.6683 1.8880 0.5037\nH -1.0736 1.7700 0.0968\nH 0.1572 1.6874 -1.1974\nH -1.9955 -0.1986 0.2763\nH -1.0604 -1.4693 1.1721\nH -1.1158 0.2758 1.7590\nH 1.7395 -1.3158 0.2441\nH 2.0395 0.4541 0.2347\nH 1.2481 -0.2408 1.6696\n",
     16, 0, 0, "N+1", 0},
    {"trimethylsulfonium", "C[S+](C)C",
     "C -0.3103 1.6226 0.3188\nS -0.0970 -0.1104 0.6167\nC 1.5588 -0.5447 0.2411\nC -1.2832 -1.0868 -0.2561\nH 0.3188 1.8756 -0.5637\nH 0.0362 2.1513 1.2453\nH -1.3862 1.7951 0.1249\nH 1.9263 -0.0780 -0.7089\nH 1.7411 -1.6391 0.2149\nH 2.2054 -0.1585 1.0764\nH -1.1819 -1.0284 -1.3474\nH -1.2379 -2.1101 0.1517\nH -2.2901 -0.6888 0.0077\n",
     12, 0, 0, "S+1", 0},
    {"tetramethylphosphonium", "C[P+](C)(C)C",
     "C -0.2219 -1.2444 -1.3121\nP 0.0380 -0.0434 0.0212\nC -0.1009 1.6321 -0.6752\nC -1.3279 -0.2269 1.2114\nC 1.6424 -0.2360 0.8119\nH -0.7855 -0.7768 -2.1571\nH -0.7662 -2.1254 -0.9217\nH 0.7653 -1.5977 -1.6742\nH 0.6843 2.2673 -0.2105\nH -1.0753 2.0993 -0.4444\nH 0.0605 1.6168 -1.7584\nH -2.2694 -0.1109 0.6045\nH -1.2932 -1.1814 1.7488\nH -1.3332 0.6558 1.8993\nH 2.0078 -1.2728 0.6785\nH 2.3898 0.4529 0.3206\nH 1.5855 0.0913 1.8576\n",
     16, 0, 0, "P+1", 0},
    {"acetonitrile", "CC#N",
     "C -0.5001 -0.0343 -0.0042\nC 0.9745 0.0718 -0.0039\nN 2.1263 0.1544 0.0026\nH -0.7820 -1.0430 -0.3442\nH -0.8921 0.1133 1.0142\nH -0.9265 0.7377 -0.6645\n",
     5, 0, 1, "", 0},
    {"cyclopentadienyl", "[cH-]1cccc1",
     "C -0.9643 0.6115 0.1339\nC -0.8943 -0.7605 0.1478\nC 0.4296 -1.0609 0.3231\nC 1.1786 0.0921 0.4177\nC 0.3124 1.1458 0.3000\nH -1.8798 1.1672 0.0115\nH -1.7074 -1.4467 0.0432\nH 0.8000 -2.0959 0.3754\nH 2.2323 0.1427 0.5562\nH 0.4929 2.2046 0.3202\n",
     10, 2, 0, "", 1},
    {"cisplatin", "metal",
     "Pt 0.0000 0.0000 0.0000\nN 2.0500 0.0000 0.0000\nH 2.3286 -0.4807 0.8779\nH 2.4544 0.9719 -0.0312\nH 2.4434 -0.4912 -0.8467\nN -2.0500 0.0000 0.0000\nH -2.3286 -0.4007 -0.9172\nH -2.4544 0.9653 0.1175\nH -2.4434 -0.5646 0.7996\nCl 0.0000 2.3200 0.0000\nCl 0.0000 -2.3200 0.0000\n",
     10, 0, 0, "Pt-2 N+1 N+1", 0},
};

TEST_F(PerceivedBondsTest, KnownMoleculesFromXyz) {
    for (const KnownMolecule& m : kKnown) {
        SCOPED_TRACE(m.name);
        const std::string path = qxtest::writeTempFile("known.xyz", xyzFile(m.atoms, m.name));
        const qxtest::ReadResult r = qxtest::readAll(path, kSdfStyle + kBondsOption + 6);
        ASSERT_EQ(r.texts.size(), 1u);
        SdfSummary s = summarise(r.texts[0]);
        EXPECT_EQ(s.bonds, m.bonds) << m.smiles;
        EXPECT_EQ(s.orders[2], m.doubles) << m.smiles;
        EXPECT_EQ(s.orders[3], m.triples) << m.smiles;
        EXPECT_EQ(s.charges, m.charges) << m.smiles;
        EXPECT_EQ(s.radicals, m.radicals) << m.smiles;
        // Without the bit the same file has no bonds; option 3 (bit 2 and 1) perceives them too.
        EXPECT_EQ(summarise(qxtest::readAll(path, kSdfStyle + 6).texts.at(0)).bonds, 0);
        EXPECT_EQ(qxtest::readAll(path, kSdfStyle + 300 + 6).texts, r.texts);
    }
}

// A file that states its total charge decides the ambiguous atoms: the cyclopentadienyl ring's
// odd carbon is an anion in a q-chem job of charge -1 and a radical in an xyz file (total 0).
TEST_F(PerceivedBondsTest, TotalChargeOfTheFileDecides) {
    const KnownMolecule* cp = nullptr;
    for (const KnownMolecule& m : kKnown) {
        if (std::string_view(m.name) == "cyclopentadienyl") cp = &m;
    }
    ASSERT_NE(cp, nullptr);
    struct Job {
        const char* chargeLine;
        const char* charges;
        int radicals;
    };
    for (const Job& job : {Job{"-1 1", "C-1", 0}, Job{"1 1", "C+1", 0}, Job{"0 2", "", 1}}) {
        SCOPED_TRACE(job.chargeLine);
        const std::string path = qxtest::writeTempFile(
            "cp.in", std::string("$molecule\n") + job.chargeLine + "\n" + cp->atoms + "$end\n\n$rem\njobtype sp\n$end\n");
        const qxtest::ReadResult r = qxtest::readAll(path, kSdfStyle + kBondsOption + 5);
        ASSERT_EQ(r.texts.size(), 1u) << (r.errors.empty() ? "" : r.errors[0]);
        SdfSummary s = summarise(r.texts[0]);
        EXPECT_EQ(s.bonds, 10);
        EXPECT_EQ(s.orders[2], 2);
        EXPECT_EQ(s.charges, job.charges);
        EXPECT_EQ(s.radicals, job.radicals);
    }
}

// A two-bonded carbon is a carbene, a triplet in a checkpoint of multiplicity 3 (the record's
// radical code 3 on the carbon, no charge), so that no reader fills it up with hydrogens.
TEST_F(PerceivedBondsTest, CarbeneOfATripletCheckpoint) {
    const qxtest::ReadResult r = qxtest::readAll(qxtest::dataPath("fchk/ch2_uhf_631gs_cart.fchk"), kSdfStyle + kBondsOption);
    ASSERT_EQ(r.texts.size(), 1u);
    SdfSummary s = summarise(r.texts[0]);
    EXPECT_EQ(s.bonds, 2);
    EXPECT_EQ(s.charges, "");
    EXPECT_EQ(s.radicals, 1);
    EXPECT_NE(r.texts[0].find("M  RAD  1   1   3\n"), std::string::npos);
}

// Without a total from the file each molecule of a frame is balanced on its own: methyl
// isocyanide's terminal carbon is the anion beside its N+ even with an acetate (O-) 8 A away.
TEST_F(PerceivedBondsTest, EachMoleculeOfAFrameBalancesItsOwnCharge) {
    const KnownMolecule* acetate = nullptr;
    for (const KnownMolecule& m : kKnown) {
        if (std::string_view(m.name) == "acetate") acetate = &m;
    }
    ASSERT_NE(acetate, nullptr);
    const std::string isocyanide =
        "C 2.0820 0.0099 8.0152\nN 0.9447 0.0089 8.0012\nC -0.4583 0.0055 7.9912\nH -0.8265 -0.7627 7.2785\n"
        "H -0.8670 -0.2599 8.9865\nH -0.8751 0.9983 7.7273\n";
    const std::string path = qxtest::writeTempFile("two.xyz", xyzFile(std::string(acetate->atoms) + isocyanide, "two"));
    const qxtest::ReadResult r = qxtest::readAll(path, kSdfStyle + kBondsOption + 6);
    ASSERT_EQ(r.texts.size(), 1u);
    SdfSummary s = summarise(r.texts[0]);
    EXPECT_EQ(s.bonds, 6 + 5);
    EXPECT_EQ(s.orders[3], 1);
    EXPECT_EQ(s.charges, "O-1 C-1 N+1");
    EXPECT_EQ(s.radicals, 0);
}

bool typeWithoutBonds(int type) { return type == 5 || type == 6 || type == 7 || type == 11 || type == 12 || type == 13; }

// Every fixture in every output style: the bit changes nothing for a format that has bonds of
// its own, nor the readers' own option 1 (option 3 reads as option 1 with bonds); for the formats
// without bonds the structures and failures stay the same, only bonds and charges are added.
TEST_F(PerceivedBondsTest, FixturesUnchangedWhereBondsAreNotPerceived) {
    const qxtest::LogCapture quiet;  // the fixtures' own warnings
    int compared = 0, perceived = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(qxtest::dataPath(""))) {
        if (!entry.is_regular_file()) continue;
        const std::string path = entry.path().string();
        const int type = qx::formatTypeOfPath(path);
        if (type == 0) continue;
        for (const int style : {0, 1000, 2000}) {
            for (const int option : {0, 100}) {
                SCOPED_TRACE(path + " mode " + std::to_string(style + option));
                // Both from fresh readers: what a q-chem READ remembers of the file before would
                // otherwise depend on the order the folder lists its files in.
                qxtest::freshReaders();
                const qxtest::ReadResult without = qxtest::readAll(path, style + option);
                qxtest::freshReaders();
                const qxtest::ReadResult with = qxtest::readAll(path, style + option + kBondsOption);
                EXPECT_EQ(with.errors, without.errors);
                EXPECT_EQ(with.names, without.names);
                if (!typeWithoutBonds(type)) {
                    EXPECT_EQ(with.texts, without.texts);
                    ++compared;
                } else {
                    EXPECT_EQ(with.texts.size(), without.texts.size());
                    perceived += with.texts != without.texts ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(compared, 100);
    EXPECT_GT(perceived, 10) << "the bit adds bonds to some xyz, q-chem, AMSOL, archive or checkpoint fixture";
}

}  // namespace

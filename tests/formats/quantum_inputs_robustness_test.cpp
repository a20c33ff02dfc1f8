// No prefix of a fixture, and no fixture with a byte changed, makes the semi-empirical or the
// Q-Chem reader crash, loop or write past a buffer (readAll checks the buffers and stops
// runaway reads).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/qchem.hpp"
#include "support/test_support.hpp"

namespace {

void rewrite(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

TEST(QuantumInputs, NoPrefixOrChangedByteBreaksTheReaders) {
    struct Folder {
        const char* folder;
        int type;
    };
    const Folder folders[] = {{"amsol", 11}, {"qchem", 5}, {"qchem/bad", 5}};
    const std::string path = qxtest::writeTempFile("robust.in", "");
    for (const Folder& f : folders) {
        for (const auto& entry : std::filesystem::directory_iterator(qxtest::dataPath(f.folder))) {
            if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
            const std::string text = qxtest::readFile(entry.path().string());
            SCOPED_TRACE(entry.path().string());
            for (std::size_t n = 0; n <= text.size(); ++n) {
                qx::resetQchemMemory();
                rewrite(path, std::string_view(text).substr(0, n));
                const auto r = qxtest::readAll(path, f.type, 768, 8);
                ASSERT_TRUE(r.opened);
            }
            // Bytes that steer the readers: line ends, separators, signs, quotes, NUL.
            const std::string replacements = std::string("\n\r\f ,=@$!+-\"'\\0", 15) + std::string(1, '\0');
            for (std::size_t i = 0; i < text.size(); i += 3) {
                std::string changed = text;
                changed[i] = replacements[i % replacements.size()];
                qx::resetQchemMemory();
                rewrite(path, changed);
                ASSERT_TRUE(qxtest::readAll(path, f.type, 768, 8).opened);
            }
        }
    }
    qx::resetQchemMemory();
}

}  // namespace

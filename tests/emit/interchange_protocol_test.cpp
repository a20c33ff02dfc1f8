// The mol2 and SDF output styles through the read protocol: the text of every structure does
// not depend on the host's buffer size, and SDF records are ready to be joined by "$$$$" lines.

#include <gtest/gtest.h>

#include "emit/sdf_emitter.hpp"
#include "support/test_support.hpp"

namespace {

qx::SdfTimestamp fixedClock() { return {1, 2, 2003, 4, 5}; }

TEST(InterchangeOutput, EveryBufferSizeGivesTheSameStructureTexts) {
    qx::setSdfClock(&fixedClock);
    const struct {
        const char* file;
        int type;
    } inputs[] = {{"sdf/peers_v3000.sdf", 10}, {"mmd/peers.mmd", 3}};
    for (const auto& input : inputs) {
        const std::string path = qxtest::dataPath(input.file);
        for (const int style : {1, 2}) {
            const int mode = style * 1000 + input.type;
            const auto whole = qxtest::readAll(path, mode, 1 << 20, 256, "");
            ASSERT_GE(whole.texts.size(), 24U);
            ASSERT_TRUE(whole.errors.empty());
            for (int size = 768; size <= 900; ++size) {
                const auto chunked = qxtest::readAll(path, mode, size, 256, "");
                ASSERT_EQ(chunked.texts, whole.texts) << input.file << " style " << style << " outSize " << size;
            }
        }
    }
    const std::string sdf = qxtest::readAll(qxtest::dataPath("sdf/peers_v2000.sdf"), 2010, 65536, 256, "").texts.at(0);
    EXPECT_EQ(sdf.substr(0, sdf.find('\n', 8) + 1), "benzene\nAACORVANE60102030405   1   1.00000     0.000000\n");
    EXPECT_TRUE(sdf.ends_with("> <FORMULA>\n C6H6\n\n"));
    qx::setSdfClock(nullptr);
}

}  // namespace

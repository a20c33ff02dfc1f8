#include "formats/registry.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/format_table.hpp"

namespace qx {
namespace {

// Every type of the host's table is read one way, by a reader or by a pass-through, and has the
// fuzz dictionary its campaign uses (fuzz/run.sh takes fuzz/dict/<type>.dict).
TEST(Registry, EveryTypeIsReadOneWayAndFuzzedWithItsDictionary) {
    for (int type = 1; type <= 13; ++type) {
        const FormatDescriptor* format = findFormat(type);
        ASSERT_NE(format, nullptr) << type;
        EXPECT_EQ(format->type, type);
        EXPECT_NE(format->reader == nullptr, format->passThrough == nullptr) << type;
        EXPECT_EQ(format->fuzzDictionary, std::to_string(type) + ".dict");
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(QX_SOURCE_DIR) + "/fuzz/dict/" + std::string(format->fuzzDictionary)))
            << format->fuzzDictionary;
    }
    EXPECT_EQ(findFormat(0), nullptr);
    EXPECT_EQ(findFormat(14), nullptr);
    EXPECT_EQ(formatDescription(14), "XXX file format");
    EXPECT_EQ(formatDescription(2), "sybyl mol2");
}

}  // namespace
}  // namespace qx

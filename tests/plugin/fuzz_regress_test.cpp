// Replays every input the fuzzer ever found a fault with (tests/fuzz_regress/), decoded as the
// fuzz target decodes its input: byte 0 the format type, byte 1 the output style, byte 2 the
// open option, byte 3 the buffer size; the rest is the file.

#include <gtest/gtest.h>

#include <filesystem>

#include "structure/log.hpp"
#include "support/test_support.hpp"

namespace {

TEST(FuzzRegressions, EveryKeptInputReadsToTheEndWithoutFault) {
    const std::filesystem::path dir = std::filesystem::path(QX_SOURCE_DIR) / "tests" / "fuzz_regress";
    // The inputs are hostile on purpose: their diagnostics are not the test's output.
    const qx::LogCallback kept = qx::setLogCallback(nullptr);
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        const std::string input = qxtest::readFile(entry.path().string());
        if (input.size() < 4) continue;
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
        const int type = 1 + byte(0) % 13;
        const int style = byte(1) % 3;
        const int option = byte(2) % 4;  // bit 0: one structure per section; bit 1: perceive bonds
        const int outSize = 768 + byte(3) * 13;
        const std::string path = qxtest::writeTempFile("input", input.substr(4));
        const auto r = qxtest::readAll(path, style * 1000 + option * 100 + type, outSize);
        EXPECT_TRUE(r.opened) << entry.path();
        ++replayed;
    }
    qx::setLogCallback(kept);
    SUCCEED() << replayed << " inputs replayed";
}

}  // namespace

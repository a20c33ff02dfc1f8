// Every read of a checkpoint goes through temporary files: none outlives the read, whichever
// way the read ends. And a declared count that no vector can hold is storage the conversion
// cannot have, answered as running out of memory is.

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "formats/checkpoint/fchk_builder.hpp"
#include "plugin/protocol.hpp"
#include "structure/log.hpp"
#include "text/numbers.hpp"
#include "support/test_support.hpp"

namespace {

using qxtest::Fchk;

// The process's open descriptors; -1 where the system does not list them.
int openDescriptors() {
    std::error_code error;
    std::filesystem::directory_iterator it("/proc/self/fd", error);
    if (error) return -1;
    int n = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) ++n;
    return n;
}

// A log sink that fails as a full memory would when the conversion reports its refusal: the
// conversion stops with an exception while its temporary files are open.
void exhaustedSink(const char* text) {
    if (std::string_view(text).find("no atomic numbers") != std::string_view::npos) throw std::bad_alloc();
}
void quietSink(const char* /*text*/) {}

struct Outcome {
    bool text = false;    // a chunk came
    bool failed = false;  // a call answered -1
};

// Opens path as a checkpoint and reads it through the protocol, answering an exception as the
// exported read does; closes it.
Outcome readThrough(const std::string& path) {
    Outcome o;
    qx::ImportHandle* h = qx::genericOpen2(path.c_str(), 13);
    if (h == nullptr) return o;
    std::vector<char> out(4096);
    std::vector<char> name(64);
    for (int call = 0; call < 8; ++call) {
        int n = 0;
        try {
            n = qx::genericRead(h, out.data(), static_cast<int>(out.size()), name.data(), static_cast<int>(name.size()));
        } catch (const std::bad_alloc&) {
            n = -1;
        }
        o.text = o.text || n > 0;
        o.failed = o.failed || n < 0;
    }
    qx::genericClose(h);
    return o;
}

TEST(CheckpointTemporaryFiles, NoneOutlivesARead) {
    struct Case {
        const char* what;
        std::string path;
        qx::LogCallback sink;
        bool converted;
    };
    // Coordinates without atomic numbers: the conversion logs that it has none and refuses.
    const std::string refused =
        qxtest::writeTempFile("refused.fchk", Fchk().integer("Number of atoms", 1).reals("Current cartesian coordinates", {0, 0, 1}).text());
    const Case cases[] = {
        {"refused", refused, &quietSink, false},
        {"stopped by an exception", refused, &exhaustedSink, false},
        {"converted", qxtest::dataPath("fchk/water_gaussian_layout.fchk"), &quietSink, true},
    };
    const int before = openDescriptors();
    if (before < 0) GTEST_SKIP() << "the system lists no open descriptors";
    for (const Case& c : cases) {
        const qx::LogCallback old = qx::setLogCallback(c.sink);
        bool asExpected = true;
        for (int i = 0; i < 1000 && asExpected; ++i) {
            const Outcome o = readThrough(c.path);
            asExpected = o.text == c.converted && o.failed == !c.converted;
        }
        qx::setLogCallback(old);
        EXPECT_TRUE(asExpected) << c.what;
        EXPECT_EQ(openDescriptors(), before) << c.what;
    }
}

// On 32 bits a vector holds at most 268,435,455 doubles. A file large enough for a coefficient
// count beyond that (a sparse one: only its size counts before the values are read) is refused
// with the storage code and the coefficients' message, not with an internal error.
TEST(CheckpointStorage, ACountNoVectorCanHoldIsCodeFour) {
    constexpr long long kCoefficients = 17000LL * 17000;
    if (std::vector<double>().max_size() >= static_cast<std::size_t>(kCoefficients)) {
        GTEST_SKIP() << "a vector holds the count here; only the storage itself could fail";
    }
    const std::string header = Fchk()
                                   .hydrogenMolecule()
                                   .integer("Number of basis functions", 17000)
                                   .line(qx::cat("Alpha MO coefficients                      R   N=   ", kCoefficients))
                                   .text();
    const std::string path = qxtest::writeTempFile("huge.fchk", header);
    std::filesystem::resize_file(path, 600ULL << 20);
    qxtest::LogCapture log;
    const auto r = qxtest::readAll(path, 13);
    std::filesystem::remove(path);
    ASSERT_EQ(r.errors.size(), 1U);
    EXPECT_NE(r.errors[0].find(" Problem converting Checkpoint file, #4\n"), std::string::npos) << r.errors[0];
    EXPECT_NE(log.all().find("Error allocating basis functions\n"), std::string::npos) << log.all();
}

}  // namespace

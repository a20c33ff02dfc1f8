// A checkpoint whose archive is far larger than the arrays its conversion needs converts within
// a memory budget those arrays fit in: the archive is never held whole. (The host's 32-bit
// process cannot allocate the archive of a few thousand basis functions.)

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/protocol.hpp"
#include "support/test_support.hpp"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The file and the address space are for the Linux test alone (setrlimit, /proc).
#if defined(__linux__)
// n basis functions: two atoms with n/2 S shells of one primitive each, n orbitals of n random
// coefficients, a doublet (so the alpha orbitals are written a second time, as beta).
void writeCheckpoint(const std::string& path, int n) {
    std::ofstream f(path, std::ios::binary);
    auto header = [&](std::string_view label, char kind, std::string_view rest) {
        std::string line(label);
        line.resize(43, ' ');
        f << line << kind << rest << "\n";
    };
    auto field12 = [](long long v) {
        std::string s = std::to_string(v);
        return std::string(s.size() < 12 ? 12 - s.size() : 0, ' ') + s;
    };
    auto scalar = [&](std::string_view label, long long v) { header(label, 'I', "     " + field12(v)); };
    auto ints = [&](std::string_view label, long long count, auto value) {
        header(label, 'I', "   N=" + field12(count));
        for (long long i = 0; i < count; ++i) f << ' ' << value(i) << ((i + 1) % 6 == 0 || i + 1 == count ? "\n" : "");
    };
    auto reals = [&](std::string_view label, long long count, auto value) {
        header(label, 'R', "   N=" + field12(count));
        char field[32];
        for (long long i = 0; i < count; ++i) {
            const auto r = std::to_chars(field, field + sizeof field, value(i), std::chars_format::scientific, 8);
            f << ' ' << std::string_view(field, static_cast<std::size_t>(r.ptr - field))
              << ((i + 1) % 5 == 0 || i + 1 == count ? "\n" : "");
        }
    };
    f << "large basis\nSP        UHF                           STO-3G\n";
    scalar("Number of atoms", 2);
    scalar("Charge", 0);
    scalar("Multiplicity", 2);
    ints("Atomic numbers", 2, [](long long) { return 1; });
    reals("Current cartesian coordinates", 6, [](long long i) { return i == 5 ? 1.4 : 0.0; });
    scalar("Number of basis functions", n);
    scalar("Number of contracted shells", n);
    scalar("Number of primitive shells", n);
    ints("Shell types", n, [](long long) { return 0; });
    ints("Number of primitives per shell", n, [](long long) { return 1; });
    ints("Shell to atom map", n, [](long long i) { return 1 + i % 2; });
    reals("Primitive exponents", n, [](long long i) { return 0.5 + static_cast<double>(i); });
    reals("Contraction coefficients", n, [](long long) { return 1.0; });
    reals("Alpha Orbital Energies", n, [](long long i) { return -1.0 + 1e-3 * static_cast<double>(i); });
    unsigned state = 12345;
    const long long entries = static_cast<long long>(n) * n;
    reals("Alpha MO coefficients", entries, [&](long long) {
        state = state * 1103515245u + 12345u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    });
}

// The address space the process uses now, in bytes.
long long addressSpace() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7)) * 1024;
    }
    return -1;
}
#endif

TEST(CheckpointLargeBasis, ConvertsWithinTheMemoryOfItsArrays) {
#if !defined(__linux__)
    GTEST_SKIP() << "the memory budget is set with setrlimit";
#else
    // Under memcheck the address space is the tool's, not the program's.
    if (std::getenv("QX_UNDER_VALGRIND") != nullptr) GTEST_SKIP() << "an address-space budget means nothing under valgrind";
    constexpr int kBasis = 2000;
    const std::string path = qxtest::writeTempFile("large_basis.fchk", "");
    writeCheckpoint(path, kBasis);
    // The coefficients take 32 MB; the archive, alpha and beta, about 155 MB.
    constexpr long long kBudget = 100LL << 20;
    const long long base = addressSpace();
    ASSERT_GT(base, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{static_cast<rlim_t>(base + kBudget), static_cast<rlim_t>(base + kBudget)};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(10);
        qx::ImportHandle* h = qx::genericOpen2(path.c_str(), 13);
        if (h == nullptr) _exit(11);
        std::vector<char> out(65536);
        std::vector<char> name(64);
        long long bytes = 0;
        int code = 12;  // no structure
        try {
            for (int n; (n = qx::genericRead(h, out.data(), static_cast<int>(out.size()), name.data(), 64)) != 0;) {
                if (n < 0) _exit(13);
                bytes += n;
                // The end of the structure's text is the end of the archive.
                if (std::string_view(out.data(), static_cast<std::size_t>(n)).ends_with("END_ARCHIVE\n")) code = 0;
            }
        } catch (...) {
            _exit(14);
        }
        qx::genericClose(h);
        _exit(code == 0 && bytes > (140LL << 20) ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::remove(path.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 limit, 11 open, 12 no structure, 13 read failed, 14 exception, 15 short";
#endif
}

}  // namespace

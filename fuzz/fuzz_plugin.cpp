// libFuzzer target over the whole read protocol: the input's first bytes choose the format type,
// the output style, the open option and the buffer size; the rest is the file. It is written to
// a temporary file and read to the end through GenericOpen2, the host's read loop over
// GenericRead, and GenericClose.
//
// QX_FUZZ_TYPE=N in the environment fixes the format type (one campaign per format).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/host_loop.hpp"
#include "plugin/protocol.hpp"
#include "structure/log.hpp"

namespace {

int fixedType() {
    static const int type = [] {
        const char* v = std::getenv("QX_FUZZ_TYPE");
        return v != nullptr ? std::atoi(v) : 0;
    }();
    return type;
}

const std::string& inputPath() {
    static const std::string path = [] {
        char name[] = "/tmp/qx_fuzz_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    return path;
}

}  // namespace

// The readers' diagnostics would cost more than the reading: messages are still formatted, but
// go nowhere, and what the plug-in prints on standard output goes to /dev/null.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    qx::setLogCallback(nullptr);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const int type = fixedType() > 0 ? fixedType() : 1 + data[0] % 13;
    const int style = data[1] % 3;
    const int option = data[2] % 4;  // bit 0: one structure per section; bit 1: perceive bonds
    // Odd sizes too: from the 768-byte minimum to a few kilobytes.
    const int outSize = 768 + data[3] * 13;

    std::FILE* f = std::fopen(inputPath().c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data + 4, 1, size - 4, f);
    std::fclose(f);

    qx::ImportHandle* h = qx::genericOpen2(inputPath().c_str(), style * 1000 + option * 100 + type);
    if (h == nullptr) return 0;
    std::vector<char> out(static_cast<std::size_t>(outSize));
    char name[256] = "fuzz";
    const auto read = [](qx::ImportHandle* handle, char* outBuf, int size, char* nameBuf, int nameLen) {
        const int n = qx::genericRead(handle, outBuf, size, nameBuf, nameLen);
        if (n >= size) std::abort();  // a chunk never fills the buffer
        return n;
    };
    // A structure is at least one call; a file of n bytes holds far fewer than n + 16 structures,
    // and each structure's text far fewer chunks than the file has bytes times a few.
    const long maxCalls = 64 * (static_cast<long>(size) + 16);
    qxhost::ReadLoop loop(read, h, qxhost::Buffers{out.data(), outSize, name, static_cast<int>(sizeof name)}, {},
                          maxCalls);
    loop.run();
    qx::genericClose(h);
    return 0;
}

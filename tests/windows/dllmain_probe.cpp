// Loads the plug-in and calls its DllMain with the four standard notifications and a few other
// reason codes, the way the system loader calls it; prints each result after the entry point's
// own output. check_dllmain.sh compares the whole output with the expected text.

#include <cstdio>
#include <string>

#include "platform/export_macros.h"
#include "platform/platform.hpp"

namespace {
using EntryPoint = int(QX_ENTRY_CALL*)(void*, unsigned long, void*);
}

int main(int argc, char** argv) {
    qx::platform::setBinaryMode(stdout);
    if (argc != 2) {
        std::fprintf(stderr, "usage: qx_dllmain_probe PLUGIN\n");
        return 2;
    }
    std::string error;
    void* library = qx::platform::openLibrary(argv[1], error);
    if (library == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // Loading ran the entry point with the process-attach notification: nothing may be printed.
    std::printf("loaded\n");
    auto entry = reinterpret_cast<EntryPoint>(qx::platform::findSymbol(library, "DllMain"));
    if (entry == nullptr) {
        std::fprintf(stderr, "no DllMain export\n");
        return 1;
    }
    static constexpr unsigned long kReasons[] = {0, 1, 2, 3, 4, 5, 99, 0xFFFFFFFFul};
    for (const unsigned long reason : kReasons) {
        const int result = entry(nullptr, reason, nullptr);
        std::fflush(stdout);
        std::printf("reason %lu: %d\n", reason, result);
    }
    std::fflush(stdout);
    qx::platform::closeLibrary(library);
    std::printf("unloaded\n");
    return 0;
}

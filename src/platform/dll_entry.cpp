/*
 * Passes the reason code from either platform's DllMain to one handler, so both answer alike.
 */
#include "platform/dll_entry.hpp"

#include <cstdio>

#include "platform/export_macros.h"

namespace qx {

int handleDllNotification(unsigned long reason) noexcept {
    // DLL_PROCESS_DETACH 0, DLL_PROCESS_ATTACH 1, DLL_THREAD_ATTACH 2, DLL_THREAD_DETACH 3.
    if (reason > 3) {
        std::printf("DEBUG: ?? %d\n", static_cast<int>(reason));
        std::fflush(stdout);
    }
    // Windows treats a zero result on process attach as a failed load.
    return 1;
}

}  // namespace qx

#if defined(_WIN32)
#include <windows.h>
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) { return qx::handleDllNotification(reason); }
#else
// The Linux loader does not call DllMain by itself; it runs when a caller invokes it.
extern "C" QX_EXPORT int DllMain(void* /*instance*/, unsigned long reason, void* /*reserved*/) {
    return qx::handleDllNotification(reason);
}
#endif

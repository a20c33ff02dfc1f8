// The seven exports: thin C shims over the read protocol. Nothing throws across them: running
// out of memory becomes the storage message, anything else escaping becomes -1 with a message.

#include <cstdio>
#include <new>

#include "plugin/exports.h"
#include "plugin/protocol.hpp"
#include "plugin/result_codes.hpp"
#include "text/host_texts.hpp"
#include "platform/dll_entry.hpp"

extern "C" {

QX_EXPORT int QX_CALL GenericKnownExtensions(int index, const char** extension, const char** description) {
    return qx::genericKnownExtensions(index, extension, description);
}

QX_EXPORT int QX_CALL GenericType(const char* path) { return qx::genericType(path); }

QX_EXPORT void* QX_CALL GenericOpen(const char* path) {
    try {
        return qx::genericOpen(path);
    } catch (...) {
        return nullptr;
    }
}

QX_EXPORT void* QX_CALL GenericOpen2(const char* path, int mode) {
    try {
        return qx::genericOpen2(path, mode);
    } catch (...) {
        return nullptr;
    }
}

QX_EXPORT int QX_CALL GenericRead(void* handle, char* outBuf, int outSize, char* nameBuf, int nameLen) {
    auto* h = static_cast<qx::ImportHandle*>(handle);
    try {
        return qx::genericRead(h, outBuf, outSize, nameBuf, nameLen);
    } catch (const std::bad_alloc&) {
        if (h != nullptr) h->phase = qx::Phase::kParse;
        qx::writeMessage(outBuf, outSize, qx::host_text::kAllocationAnswer);
        return -1;
    } catch (...) {
        if (h != nullptr) h->phase = qx::Phase::kParse;
        qx::writeMessage(outBuf, outSize, qx::host_text::kInternalError);
        return -1;
    }
}

QX_EXPORT void QX_CALL GenericClose(void* handle) { qx::genericClose(static_cast<qx::ImportHandle*>(handle)); }

}  // extern "C"

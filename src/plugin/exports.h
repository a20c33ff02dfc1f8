/* The plug-in's C interface, as the host sees it. All functions use the C calling convention
   (cdecl) and are exported under exactly these undecorated names. */
#ifndef QXEXT_EXPORTS_H
#define QXEXT_EXPORTS_H

#include "platform/export_macros.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Row index of the format table: stores its extension and description (the table's own
   storage, never freed) and returns 1; 0 for an index outside the table. */
QX_EXPORT int QX_CALL GenericKnownExtensions(int index, const char** extension, const char** description);
/* The format type of a file name by its extension, or 0. */
QX_EXPORT int QX_CALL GenericType(const char* path);
/* Opens a file by its extension; null when it is not known or cannot be opened. */
QX_EXPORT void* QX_CALL GenericOpen(const char* path);
/* mode = outputStyle * 1000 + openOption * 100 + formatType (0: by extension). */
QX_EXPORT void* QX_CALL GenericOpen2(const char* path, int mode);
/* The next chunk of the current structure (> 0), 0 at the end of a structure or of the file,
   -1 with a message in outBuf. outSize must be at least 768. */
QX_EXPORT int QX_CALL GenericRead(void* handle, char* outBuf, int outSize, char* nameBuf, int nameLen);
QX_EXPORT void QX_CALL GenericClose(void* handle);

#ifdef __cplusplus
}
#endif

#endif

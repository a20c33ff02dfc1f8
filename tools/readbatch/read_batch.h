/* QxReadBatch: the host's read loop (tools/host/host_loop.hpp) as a small shared library, for
   the Python package. It drives a plug-in that the caller has already loaded and opened, through
   the GenericRead function pointer the caller passes in, and gathers many structures per call
   into one block of bytes, so that a script pays one foreign call per batch instead of two or
   more per structure. It links nothing of the plug-in and the plug-in knows nothing of it. */
#ifndef QXREADBATCH_READ_BATCH_H
#define QXREADBATCH_READ_BATCH_H

#include "platform/export_macros.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The plug-in's GenericRead. */
typedef int (QX_CALL* QxGenericReadFunction)(void* handle, char* outBuf, int outSize, char* nameBuf, int nameLen);

/* How a batch ended. */
enum {
    QX_BATCH_MORE = 0,        /* the batch is full; the file has more */
    QX_BATCH_END_OF_FILE = 1, /* the plug-in has no more structures */
    QX_BATCH_GAVE_UP = 2,     /* failures in a row reached the limit (1 when reading strictly) */
    QX_BATCH_BAD_CHUNK = 3,   /* GenericRead answered a chunk as long as its buffer, or longer */
    QX_BATCH_NO_MEMORY = 4    /* no storage for the batch: nothing was read */
};

/* What one batch holds, in one block of size bytes at data. It begins with the text: each
   record's text (for a failure the message, up to its NUL) and then its name, one record after
   the other, up to textSize. The table follows at tableOffset (a multiple of 8): records rows
   of 5 signed 64-bit numbers in the machine's byte order, one row per record in file order:
   the structure's index (from 1), 1 for a failure else 0, and the offsets in the block where
   its text begins, where its name begins (the end of its text) and where its name ends. The
   block stays valid until the next call on the same reader. */
typedef struct QxBatchResult {
    const char* data;
    long long size;
    long long textSize;
    long long tableOffset;
    int records;
    int end;             /* QX_BATCH_* */
    int ascii;           /* 1: every byte of the text is below 0x80 */
    int failuresInARow;  /* after the batch */
    int badChunk;        /* with QX_BATCH_BAD_CHUNK: what GenericRead answered */
    int reserved;
} QxBatchResult;

/* A reader over an open handle. Each call gets outSize bytes of output buffer (at least 2):
   room in the reader's own block, right after the text before it, so that chunks are never
   copied; nameBuf (nameLen bytes, at least 1) is the caller's, the same for every call.
   strict: a failure ends the file. Null when an argument is unusable or no storage is left. */
typedef void* (QX_CALL* QxBatchReaderCreateFunction)(QxGenericReadFunction read, void* handle, int outSize,
                                                     char* nameBuf, int nameLen, int strict);
/* Calls GenericRead until maxStructures structures are complete or maxBytes bytes of text were
   received in this batch (both checked before each call; a structure is never cut), or the loop
   ends. Returns result->end; once the loop has ended, a further call reads nothing. */
typedef int (QX_CALL* QxBatchReaderReadFunction)(void* reader, int maxStructures, long long maxBytes,
                                                 QxBatchResult* result);
typedef void (QX_CALL* QxBatchReaderFreeFunction)(void* reader);

#ifdef QXREADBATCH_BUILDING
QX_EXPORT void* QX_CALL QxBatchReaderCreate(QxGenericReadFunction read, void* handle, int outSize, char* nameBuf,
                                            int nameLen, int strict);
QX_EXPORT int QX_CALL QxBatchReaderRead(void* reader, int maxStructures, long long maxBytes, QxBatchResult* result);
QX_EXPORT void QX_CALL QxBatchReaderFree(void* reader);
#endif

#ifdef __cplusplus
}
#endif

#endif

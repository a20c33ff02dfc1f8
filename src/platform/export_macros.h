/* How a symbol leaves the shared library. The exports use the C calling convention; on
   Windows the .def file publishes them undecorated. */
#ifndef QXEXT_EXPORT_MACROS_H
#define QXEXT_EXPORT_MACROS_H

#if defined(_WIN32)
#define QX_EXPORT __declspec(dllexport)
#define QX_CALL __cdecl
/* DllMain is called by the system loader, with the system's convention (WINAPI). */
#define QX_ENTRY_CALL __stdcall
#else
#define QX_EXPORT __attribute__((visibility("default")))
#define QX_CALL
#define QX_ENTRY_CALL
#endif

#endif

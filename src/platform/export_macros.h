/* How a symbol leaves the shared library. The exports use the C calling convention; on
   Windows the .def file publishes them undecorated. */
#ifndef QXEXT_EXPORT_MACROS_H
#define QXEXT_EXPORT_MACROS_H

#if defined(_WIN32)
#define QX_EXPORT __declspec(dllexport)
#define QX_CALL __cdecl
#else
#define QX_EXPORT __attribute__((visibility("default")))
#define QX_CALL
#endif

#endif

# Settings that keep the 32-bit Windows build (mingw-w64) byte-identical to the Linux build.
# Included from the top-level CMakeLists.

# On every platform: a*b+c is never fused into one instruction where the processor has one,
# since that rounds once instead of twice and changes the last bit.
add_compile_options(-ffp-contract=off)

if(NOT (WIN32 AND MINGW))
  return()
endif()

# Same digits as the Linux build: without SSE2 arithmetic a 32-bit x86 build computes doubles
# in the x87 unit's 80-bit registers and rounds intermediate results differently.
add_compile_options(-msse2 -mfpmath=sse)

# The C++ runtime is linked into the DLL and the CLI, so that they import nothing but Windows
# system DLLs (KERNEL32.dll, msvcrt.dll).
add_link_options(-static -static-libgcc -static-libstdc++)

# Settings that keep the 32-bit Windows build (mingw-w64) byte-identical to the Linux build.
# Included from the top-level CMakeLists.

# On every platform: a*b+c is never fused into one instruction where the processor has one,
# since that rounds once instead of twice and changes the last bit.
add_compile_options(-ffp-contract=off)

# Every 32-bit x86 build (Windows and Linux): the same digits as the 64-bit build. Without SSE2
# arithmetic doubles are computed in the x87 unit's 80-bit registers and intermediate results
# round differently.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_options(-msse2 -mfpmath=sse)
  if(NOT WIN32)
    # 64-bit file offsets: files of 2 GB and more open and seek.
    add_compile_definitions(_FILE_OFFSET_BITS=64)
  endif()
endif()

if(NOT (WIN32 AND MINGW))
  return()
endif()

# The C++ runtime is linked into the DLL and the CLI, so that they import nothing but Windows
# system DLLs (KERNEL32.dll, msvcrt.dll).
add_link_options(-static -static-libgcc -static-libstdc++)

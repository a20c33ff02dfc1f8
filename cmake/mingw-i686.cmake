# Cross build of the 32-bit Windows plug-in with Debian's mingw-w64 (package g++-mingw-w64-i686):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(QX_MINGW_TRIPLET i686-w64-mingw32)
# The Windows plug-in starts no threads (the bond perception runs its batches in turn there): the
# win32 thread model, which needs no winpthread. GoogleTest
# needs std::mutex, which only the posix model has (-DQX_MINGW_THREADS=posix for the unit tests;
# winpthread is then linked statically too).
set(QX_MINGW_THREADS win32 CACHE STRING "Thread model of the mingw-w64 compiler: win32 or posix")
find_program(CMAKE_C_COMPILER NAMES ${QX_MINGW_TRIPLET}-gcc-${QX_MINGW_THREADS} REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${QX_MINGW_TRIPLET}-g++-${QX_MINGW_THREADS} REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${QX_MINGW_TRIPLET}-windres)
find_program(CMAKE_OBJDUMP NAMES ${QX_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${QX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine.
find_program(QX_WINE NAMES wine)
if(QX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QX_WINE})
endif()

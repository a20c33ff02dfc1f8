# The 32-bit Linux build: the same sources with a 32-bit size_t and address space, as the host's
# own platform has them. Needs Debian's g++-12-multilib (and lib32asan8, lib32ubsan1 for the
# sanitizers). GoogleTest is built from Debian's sources for this target.
#   cmake -S . -B build/linux32 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake
set(CMAKE_C_FLAGS_INIT "-m32")
set(CMAKE_CXX_FLAGS_INIT "-m32")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(QX_GTEST_FROM_SOURCE ON CACHE BOOL "Build GoogleTest from /usr/src/googletest")
set(QX_WINDOWS_CHECKS OFF CACHE STRING "The Windows checks run from the 64-bit build")

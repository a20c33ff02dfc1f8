#!/usr/bin/env bash
# Runs every test: installs what is missing, a clean build with all tests under CTest, the same
# tests in a build with AddressSanitizer and UndefinedBehaviorSanitizer, and a short fuzz run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

bash scripts/setup.sh

echo "== build and test (with the Windows DLL compared, and the unit tests run, under Wine)"
rm -rf build/release
# The unit tests cross-built for Windows and run under Wine take about 5 minutes on a loaded
# machine (build, Wine prefix and run).
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_WERROR=ON -DQX_WINDOWS_CHECKS=ON \
  -DQX_WINDOWS_UNIT_TESTS=ON >/dev/null
cmake --build build/release -j "$jobs"
(cd build/release && ctest --output-on-failure -j "$jobs")

echo "== unit tests under valgrind memcheck"
bash tests/run_valgrind.sh build/release

echo "== sanitizer build and test"
rm -rf build/asan
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON -DQX_WERROR=ON -DQX_WINDOWS_CHECKS=OFF >/dev/null
cmake --build build/asan -j "$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")

echo "== 32-bit build under the sanitizers (the host's 32-bit size_t and address space)"
rm -rf build/asan32
cmake -S . -B build/asan32 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake -DCMAKE_BUILD_TYPE=Debug -DQX_SANITIZE=ON \
  -DQX_WERROR=ON >/dev/null
cmake --build build/asan32 -j "$jobs"
# A smaller quarantine keeps the suite inside the 32-bit address space. The Python tests load the
# library into the 64-bit interpreter; they, the peers' reading and the benchmarks run in the
# 64-bit builds.
(cd build/asan32 && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:quarantine_size_mb=16 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j "$jobs" -E '^(python|bench|interop)\.')

echo "== fuzz: every format for a minute, in parallel"
QX_FUZZ_SEED=${QX_FUZZ_SEED:-20261222} QX_FUZZ_BUILD="$root/build/fuzz" bash fuzz/run.sh "${QX_FUZZ_SECONDS:-60}" 1 2 3 4 5 6 7 8 9 10 11 12 13

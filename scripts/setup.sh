#!/usr/bin/env bash
# Installs what the tests need beyond the preinstalled toolchain (Debian packages), and the
# decimal-comma locale the locale test uses. Safe to run again: it installs only what is missing.
set -euo pipefail
packages=(
  locales                      # de_DE.UTF-8 for the locale-independence test
  valgrind time                # memcheck over the unit tests; peak memory of the hostile bench
  libclang-rt-14-dev           # libFuzzer and the sanitizer runtimes for clang
  python3-rdkit openbabel python3-openbabel python3-gemmi python3-spglib python3-ase python3-pytest
  g++-mingw-w64-i686 wine      # the Windows build and its comparison under Wine
  gcc-multilib g++-multilib g++-12-multilib lib32asan8 lib32ubsan1  # the 32-bit Linux build
  zlib1g-dev:i386 libbz2-dev:i386 liblzma-dev:i386  # and its qxext
  zlib1g-dev libbz2-dev liblzma-dev  # qxext reads .gz, .bz2 and .xz files
  libz-mingw-w64-dev           # and qxext.exe .gz files
)
missing=()
for p in "${packages[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
# Wine runs 32-bit programs with its i386 half.
if ! dpkg -s wine32:i386 >/dev/null 2>&1; then missing+=("wine32:i386"); fi
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  if [[ " ${missing[*]} " == *":i386 "* ]]; then $sudo dpkg --add-architecture i386; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

#!/usr/bin/env bash
# Cross-builds the Windows form into the given folder (default build-windows/):
# the mingw-w64 toolchain and wine from Debian, the third-party libraries from
# Debian's sources, then every program, test program and the installer.
# Usage: build-windows.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-windows}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

"$root/scripts/install-deps.sh" --windows
"$root/scripts/windows/third-party.sh" "$build/third-party"

juce_dir="$(dirname "$(dpkg -L juce-modules-source 2>/dev/null | grep -m1 '/JUCEConfig.cmake$' || true)")"
[ -d "$juce_dir" ] || juce_dir="$(dirname "$(find /usr/lib -name JUCEConfig.cmake -path '*JUCE-7*' | head -1)")"

cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows/mingw-w64.cmake" \
      -DMORAVOX_WINDOWS_PREFIX="$build/third-party" -DJUCE_DIR="$juce_dir" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j"$(nproc)"
"$root/scripts/windows/package.sh" "$build"

#!/usr/bin/env bash
# Brings a fresh Debian 12 machine (as root, Debian packages only) to a state
# where the project builds, runs and tests. Safe to run again: it does nothing
# that is already done.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  # toolchain
  build-essential cmake ccache pkg-config git
  # applies our patches to the copy of JUCE in the build tree
  patch
  # JUCE and what its Linux modules need
  juce-modules-source
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libfreetype-dev libfontconfig1-dev libasound2-dev
  libjpeg-dev libpng-dev libflac-dev libvorbis-dev libogg-dev
  # audio export and the USB link
  libmp3lame-dev lame libebur128-dev libsoxr-dev libhidapi-dev libudev-dev
  # outside XML (shows, presets, stored options)
  libexpat1-dev
  # line breaking for the interface's languages
  libunibreak-dev
  # tests
  libgtest-dev googletest xvfb xauth x11-utils x11-apps xdotool
  ffmpeg sox libsndfile1-dev sndfile-programs libxml2-utils
  # reads the tags and chapters of exported MP3s
  python3-mutagen
  fuse3 fusefat dosfstools mtools man-db
  # the demo's recordings speak
  espeak-ng
  # the desktop package and its test
  dpkg-dev
  # the application's typefaces are made from these
  fonts-noto-core fonts-noto-cjk python3-fonttools fontconfig
  # the title bar's wordmark: Arial's metrics where Arial is not installed
  fonts-liberation
  # the walkthrough test is a Python script (standard library only)
  python3
  # the soak's plot of memory, CPU and descriptors over time
  python3-matplotlib
  # date texts of the Chinese, Japanese and Korean locales (recordings tests)
  locales
)

# The Windows form: the mingw-w64 cross compilers (POSIX threads), zlib for
# them, wine to run its programs and tests, NSIS for its installer, zip for
# the portable folder. The other libraries are built from Debian's sources.
if [ "${1:-}" = "--windows" ]; then
  packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    mingw-w64-x86-64-dev mingw-w64-tools libz-mingw-w64-dev
    wine wine64 nsis zip
    # the third-party sources and their builds
    dpkg-dev patch xz-utils make cmake pkg-config
    # the Windows programs' own window tests
    xvfb xauth xdotool x11-apps
  )
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = "--windows" ]; then exit 0; fi

# The recordings tests store names under the date texts of these locales.
for loc in zh_CN ja_JP ko_KR; do
  if ! locale -a 2>/dev/null | grep -qix "${loc}.utf-\?8"; then
    $SUDO localedef -i "$loc" -f UTF-8 "$loc.UTF-8"
  fi
done

"$here/install-fonts.sh"
"$here/install-udev-rule.sh"

#!/usr/bin/env bash
# Builds the C libraries the application uses for 64-bit Windows, from
# Debian's own source packages, into one static prefix. The sources come
# through apt (a deb-src entry beside the system's binary one) and are checked
# against the hashes of the signed source index before they are unpacked.
# Rebuilt only when a pinned version or this script changes.
# Usage: third-party.sh PREFIX
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
prefix="$(mkdir -p "$1" && cd "$1" && pwd)"
work="$prefix/../third-party-work"
toolchain="$root/cmake/windows/mingw-w64.cmake"
host=x86_64-w64-mingw32

# Source package, the version built, and its Debian revision whose patches are
# applied. The mirror lacks some Debian tarballs (libebur128's, and the newest
# security revisions of libpng and expat); those use the newest revision the
# mirror has in full. libunibreak's sources are missing from the mirror
# altogether: the Windows form breaks lines through the system instead.
packages=(
  "libebur128 1.2.6-1 nopatches"
  "hidapi 0.13.1-1"
  "libogg 1.3.5-3"
  "libvorbis 1.3.7-1"
  "flac 1.4.2+ds-2"
  "libpng1.6 1.6.39-2+deb12u5"
  "libjpeg-turbo 1:2.1.5-2"
  "libsoxr 0.1.3-4"
  "expat 2.5.0-1+deb12u2"
  "lame 3.100-6"
  "googletest 1.12.1-0.2"
)

key="$(sha256sum "$0" | cut -d' ' -f1) ${packages[*]}"
stamp="$prefix/built.stamp"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$key" ]; then
  echo "Windows libraries up to date in $prefix"
  exit 0
fi

ensure_deb_src() {
  if apt-get source --print-uris -qq libogg >/dev/null 2>&1; then return; fi
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
      | $sudo tee /etc/apt/sources.list.d/moravox-deb-src.sources >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      | $sudo tee /etc/apt/sources.list.d/moravox-deb-src.list >/dev/null
  fi
  $sudo apt-get update -qq
}

# Downloads one source package's files that the mirror has, each checked
# against the hash apt gives from the signed index.
fetch() {
  local name="$1" version="$2" into="$3"
  mkdir -p "$into"
  apt-get source --print-uris -qq "$name=$version" | while read -r uri file _size hash; do
    uri="${uri//\'/}"
    [ -f "$into/$file" ] && continue
    if ! /usr/lib/apt/apt-helper download-file "$uri" "$into/$file" "$hash" >/dev/null 2>&1; then
      rm -f "$into/$file"
      case "$file" in
        *.orig.tar.*) echo "The mirror has no $file" >&2; exit 1 ;;
      esac
    fi
  done
}

unpack() {
  local name="$1" version="$2" patches="${3:-}" from="$work/downloads/$1"
  local dir="$work/src/$name"
  rm -rf "$dir" && mkdir -p "$dir"
  tar -xf "$(ls "$from"/*.orig.tar.*)" -C "$dir" --strip-components=1
  local debian
  debian="$(ls "$from"/*"${version#*:}".debian.tar.* 2>/dev/null || true)"
  if [ "$patches" != nopatches ] && [ -n "$debian" ]; then
    tar -xf "$debian" -C "$dir"
    if [ -f "$dir/debian/patches/series" ]; then
      grep -v '^\s*#' "$dir/debian/patches/series" | while read -r patch _; do
        [ -n "$patch" ] && patch -d "$dir" -p1 --forward --batch -s -i "debian/patches/$patch" >/dev/null
      done
    fi
  fi
  echo "$dir"
}

cmake_build() {
  local src="$1"; shift
  local b="$work/build/$(basename "$src")"
  rm -rf "$b" && mkdir -p "$b"
  cmake -S "$src" -B "$b" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DMORAVOX_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$b.log" 2>&1 || { cat "$b.log" >&2; return 1; }
  cmake --build "$b" -j"$(nproc)" >>"$b.log" 2>&1 || { tail -40 "$b.log" >&2; return 1; }
  cmake --install "$b" >>"$b.log" 2>&1
}

autotools_build() {
  local src="$1"; shift
  (cd "$src" && ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static "$@" >config.out 2>&1 \
     && make -j"$(nproc)" >make.out 2>&1 && make install >>make.out 2>&1) || { tail -40 "$src"/*.out >&2; return 1; }
}

ensure_deb_src
rm -rf "$work/src" "$work/build"
mkdir -p "$work/downloads" "$prefix/lib/pkgconfig" "$prefix/include"
for entry in "${packages[@]}"; do
  read -r name version _ <<<"$entry"
  fetch "$name" "$version" "$work/downloads/$name"
done

for entry in "${packages[@]}"; do
  read -r name version patches <<<"$entry"
  echo "Building $name $version for Windows"
  src="$(unpack "$name" "$version" "$patches")"
  case "$name" in
    libebur128) cmake_build "$src" -DENABLE_INTERNAL_QUEUE_H=ON ;;
    hidapi) cmake_build "$src" -DHIDAPI_WITH_TESTS=OFF -DHIDAPI_BUILD_HIDTEST=OFF ;;
    libogg) cmake_build "$src" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF ;;
    libvorbis) cmake_build "$src" -DOGG_ROOT="$prefix" ;;
    flac) cmake_build "$src" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF \
            -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DBUILD_CXXLIBS=OFF -DWITH_STACK_PROTECTOR=OFF ;;
    libpng1.6) cmake_build "$src" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF ;;
    libjpeg-turbo)
      cmake_build "$src" -DWITH_SIMD=OFF -DENABLE_SHARED=OFF -DWITH_TURBOJPEG=OFF
      # JUCE's loader reads the library's internal definitions too.
      cp "$src/jpegint.h" "$prefix/include/" ;;
    libsoxr)
      cmake_build "$src" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF
      # A static build installs no pkg-config file.
      cat >"$prefix/lib/pkgconfig/soxr.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: soxr
Description: High quality, one-dimensional sample-rate conversion library
Version: 0.1.3
Libs: -L\${libdir} -lsoxr
Cflags: -I\${includedir}
PC
      ;;
    expat) [ -f "$src/expat/CMakeLists.txt" ] && src="$src/expat"
           # The security patches test the DTD switch's value, which the CMake form leaves empty.
           sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$src/expat_config.h.cmake"
           cmake_build "$src" -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
             -DEXPAT_BUILD_DOCS=OFF -DEXPAT_SHARED_LIBS=OFF ;;
    lame) autotools_build "$src" --disable-frontend --disable-decoder --disable-gtktest ;;
    googletest) cmake_build "$src" -Dgtest_disable_pthreads=OFF ;;
  esac
done

echo "$key" >"$stamp"
echo "Windows libraries built in $prefix"

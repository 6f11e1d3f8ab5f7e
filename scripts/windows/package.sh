#!/usr/bin/env bash
# Makes the Windows installer and the portable zip from a cross build.
# Usage: package.sh BUILD_DIR   (writes BUILD_DIR/package/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "$1" && pwd)"
out="$build/package"

# The version is the build tag, as the About box shows it.
tag="$(git -C "$root" describe --tags --always --dirty 2>/dev/null || echo 2.1.2)"
numeric="$(sed -n 's/^project(Moravox VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt").0"

stage="$out/Moravox"
rm -rf "$out" && mkdir -p "$stage/fonts"
for program in source/Moravox_artefacts/Release/Moravox.exe \
               tools/virtual-console/Moravox-demo_artefacts/Release/Moravox-demo.exe \
               tools/moravox-export/moravox-export.exe tools/moravox-console/moravox-console.exe; do
  cp "$build/$program" "$stage/"
done
x86_64-w64-mingw32-strip "$stage"/*.exe
"$root/scripts/install-fonts.sh" --to "$stage/fonts"
sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"

makensis -V2 -DSTAGE="$stage" -DOUTFILE="$out/Moravox-$tag-setup.exe" -DVERSION="$tag" \
         -DNUMERIC_VERSION="$numeric" "$root/resources/windows/installer.nsi"
(cd "$out" && zip -qr "Moravox-$tag-portable.zip" Moravox)
echo "$out/Moravox-$tag-setup.exe"
echo "$out/Moravox-$tag-portable.zip"

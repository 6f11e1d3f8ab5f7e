#!/usr/bin/env bash
# Builds the .deb from a finished build folder and checks what it holds and
# what it declares: the files a desktop expects, and dependencies that apt can
# resolve on Debian 12.
#   check-deb.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: check-deb.sh BUILD_DIR}"
cd "$build"

rm -f moravox_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
deb="$(ls moravox_*.deb)"
echo "package: $deb ($(du -h "$deb" | cut -f1))"

contents="$(dpkg-deb --contents "$deb" | awk '{print $6}')"
fail=0
expect_file() {
  if ! grep -qx "./$1" <<<"$contents"; then echo "missing from the package: /$1"; fail=1; fi
}
expect_file usr/bin/Moravox
expect_file usr/bin/moravox-export
for tool in moravox-export moravox-console; do
  expect_file "usr/share/man/man1/$tool.1"
  expect_file "usr/share/bash-completion/completions/$tool"
done
expect_file usr/share/applications/moravox.desktop
expect_file usr/share/icons/hicolor/scalable/apps/moravox.svg
expect_file usr/lib/udev/rules.d/70-moravox.rules
for face in TarvikNotoSansHindi-R.ttf TarvikNotoSansHindi-B.ttf TarvikNotoSansCJKSC-R.otf TarvikNotoSansCJKSC-B.otf; do
  expect_file "usr/share/fonts/truetype/tarvik/$face"
done
if grep -q '^\./usr/local\|^\./home\|^\./root' <<<"$contents"; then
  echo "the package holds files outside /usr"; fail=1
fi

depends="$(dpkg-deb --field "$deb" Depends)"
echo "Depends: $depends"
for needed in libhidapi-hidraw0 libmp3lame0 libebur128-1 libfreetype6 libx11-6 libxrandr2 fontconfig fonts-liberation udev; do
  if ! grep -q "\b$needed\b" <<<"$depends"; then echo "not declared: $needed"; fail=1; fi
done
[ "$(dpkg-deb --field "$deb" Package)" = moravox ] || { echo "wrong package name"; fail=1; }
[ "$(dpkg-deb --field "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || { echo "wrong architecture"; fail=1; }

# The desktop entry starts what the package installs.
exec_line="$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/moravox.desktop | sed -n 's/^Exec=//p')"
[ "$exec_line" = Moravox ] || { echo "desktop entry starts '$exec_line'"; fail=1; }

[ "$fail" = 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit "$fail"

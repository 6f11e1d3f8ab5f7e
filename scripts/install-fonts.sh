#!/usr/bin/env bash
# Installs the application's four typefaces, made from Debian's Noto fonts
# under the names the application looks for. JUCE on Linux opens only .ttf/.otf
# files found through fonts.conf's <dir> entries and lists FreeType's family
# name, so each face is extracted to its own file with name IDs 1/2/4/6 set and
# the typographic names (16/17/21/22) dropped.
#
#   install-fonts.sh          install system-wide and refresh fontconfig
#   install-fonts.sh --to DIR only write the four files to DIR (packaging)
set -euo pipefail

dest=/usr/local/share/fonts/tarvik
stage_only=0
if [ "${1:-}" = "--to" ]; then
  [ -n "${2:-}" ] || { echo "usage: $0 [--to DIR]" >&2; exit 2; }
  dest="$2"
  stage_only=1
fi
names=("TARVIK Noto Sans Hindi R" "TARVIK Noto Sans Hindi B" "TARVIK Noto Sans CJK SC R" "TARVIK Noto Sans CJK SC B")
files=(TarvikNotoSansHindi-R.ttf TarvikNotoSansHindi-B.ttf TarvikNotoSansCJKSC-R.otf TarvikNotoSansCJKSC-B.otf)

all_present=1
for f in "${files[@]}"; do [ -s "$dest/$f" ] || all_present=0; done
if [ "$all_present" = 1 ] && { [ "$stage_only" = 1 ] || fc-list : family | grep "TARVIK Noto Sans CJK SC B" >/dev/null; }; then
  exit 0
fi

find_font() {
  local f
  for f in "$@"; do [ -f "$f" ] && { echo "$f"; return 0; }; done
  echo "font not found: $*" >&2; return 1
}
deva_r=$(find_font /usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf)
deva_b=$(find_font /usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf)
cjk_r=$(find_font /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc)
cjk_b=$(find_font /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc)

mkdir -p "$dest"
/usr/bin/python3 - "$dest" "$deva_r" "$deva_b" "$cjk_r" "$cjk_b" <<'PY'
import sys
from fontTools.ttLib import TTFont, TTCollection

dest, deva_r, deva_b, cjk_r, cjk_b = sys.argv[1:6]

def sc_face(path):
    collection = TTCollection(path)
    for face in collection.fonts:
        family = face["name"].getDebugName(1) or ""
        if family.startswith("Noto Sans CJK SC"):
            return face
    raise SystemExit("no Noto Sans CJK SC face in " + path)

def rename(font, family, out):
    name = font["name"]
    name.names = [n for n in name.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17, 21, 22)]
    postscript = family.replace(" ", "")
    for platform, encoding, language in ((3, 1, 0x409), (1, 0, 0)):
        name.setName(family, 1, platform, encoding, language)
        name.setName("Regular", 2, platform, encoding, language)
        name.setName(postscript + "-Regular", 3, platform, encoding, language)
        name.setName(family, 4, platform, encoding, language)
        name.setName(postscript, 6, platform, encoding, language)
    if "DSIG" in font:
        del font["DSIG"]
    # Every face is "Regular" within its own family; the weight is in the name.
    font["OS/2"].fsSelection = (font["OS/2"].fsSelection & ~0x21) | 0x40
    font["head"].macStyle = 0
    font.save(out)

rename(TTFont(deva_r), "TARVIK Noto Sans Hindi R", dest + "/TarvikNotoSansHindi-R.ttf")
rename(TTFont(deva_b), "TARVIK Noto Sans Hindi B", dest + "/TarvikNotoSansHindi-B.ttf")
rename(sc_face(cjk_r), "TARVIK Noto Sans CJK SC R", dest + "/TarvikNotoSansCJKSC-R.otf")
rename(sc_face(cjk_b), "TARVIK Noto Sans CJK SC B", dest + "/TarvikNotoSansCJKSC-B.otf")
PY
[ "$stage_only" = 1 ] && exit 0
fc-cache -f "$dest" >/dev/null
for n in "${names[@]}"; do
  fc-list : family | grep -x "$n" >/dev/null || { echo "typeface not visible to fontconfig: $n" >&2; exit 1; }
done
echo "Installed the application's typefaces in $dest"

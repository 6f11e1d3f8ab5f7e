#!/usr/bin/env bash
# The demo left open for a long time and used now and then: the soundboard
# page in front, a bank switch every 10 s, the effects window opened and closed
# every minute, a show saved and loaded every 10 minutes, an export every 15.
# Writes soak.csv (RSS, CPU, open descriptors every SAMPLE seconds) and the
# plot soak.png to OUT_DIR, and prints the figures after the warm-up.
# Usage: run-soak-bench.sh [BUILD_DIR] [MINUTES] [OUT_DIR] [SAMPLE]
#        (default build/, 60 min, BUILD_DIR/bench/soak, 10 s)
# The demo gets a private Xvfb of its own; nothing else should run meanwhile
# if the CPU figure is to mean anything (nice it beside other work).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
minutes="${2:-60}"
out="${3:-$build/bench/soak}"
sample="${4:-10}"
demo="$build/tools/virtual-console/Moravox-demo_artefacts/RelWithDebInfo/Moravox-demo"

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j2 --target Moravox-demo >/dev/null

py=python3
# Debian's own python3 is the one python3-matplotlib is installed for.
[ -x /usr/bin/python3 ] && py=/usr/bin/python3
exec "$py" "$root/bench/soak/demo_soak.py" "$demo" "$out" --minutes "$minutes" --sample "$sample"

#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded number of
# executions or seconds. Not part of CI.
#   run-fuzzers.sh [--runs N] [--seconds S] [harness ...]
# With both limits a harness stops at whichever comes first; the default is
# ten million executions.
# Findings land in build-fuzz/findings/<harness>/; the seed corpora in
# fuzz/corpus/<harness>/ are copied, never written.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MORAVOX_FUZZ_BUILD_DIR:-$root/build-fuzz}"
runs=""; seconds=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    *) break ;;
  esac
done
if [ -z "$runs" ]; then
  if [ -n "$seconds" ]; then runs=-1; else runs=10000000; fi # -1: no count limit
fi
limit=(-runs="$runs")
[ -z "$seconds" ] || limit+=(-max_total_time="$seconds")

CC=clang CXX=clang++ flock "${MORAVOX_BUILD_LOCK:-/tmp/moravox-build.lock}" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORAVOX_SANITIZE=fuzz -DMORAVOX_BUILD_TESTS=OFF >/dev/null

harnesses=("$@")
if [ "${#harnesses[@]}" -eq 0 ]; then
  for f in "$root"/fuzz/*.cpp; do harnesses+=("$(basename "$f" .cpp)"); done
fi
targets=(); for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
# Builds share the machine: the build (not the fuzzing) holds the shared build lock.
flock "${MORAVOX_BUILD_LOCK:-/tmp/moravox-build.lock}" \
  cmake --build "$build" -j"${MORAVOX_FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"

summary="$build/summary.txt"
: >"$summary"
status=0
for h in "${harnesses[@]}"; do
  corpus="$build/corpus/$h"; findings="$build/findings/$h"
  mkdir -p "$corpus" "$findings"
  cp -n "$root/fuzz/corpus/$h"/* "$corpus"/ 2>/dev/null || true
  log="$build/$h.log"
  echo "== $h"
  if (cd "$findings" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/fuzz/fuzz_$h" "${limit[@]}" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$corpus" >"$log" 2>&1); then
    result="ok"
  else
    result="FINDING (see $log and $findings)"; status=1
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  printf '%-20s %12s executions %8s/s  %s\n' "$h" "${runs:-?}" "${rate:-?}" "$result" | tee -a "$summary"
done
exit "$status"

#!/usr/bin/env bash
# Export benchmark: moravox-export against ffmpeg doing the same work on a
# generated 14-channel recording, at 5 and 10 minutes (MINUTES), and the
# export's own figures alone at longer lengths (MEMORY_MINUTES, e.g. "60").
#   WAV: split into the nine outputs as 24-bit WAV, no loudness processing.
#   MP3: measure the stereo mix (EBU R 128 with true peak), then write the
#        normalised, limited mix and the other eight outputs as 128 kbit/s MP3.
#        ffmpeg runs twice: at LAME's default quality and at quality 2, which
#        is what moravox-export uses.
#   Card reads: audio bytes read from the card per normalised export over
#        the recording's size, for WAV ("Spotify") and MP3 ("Custom" set to
#        MP3 128 kbit/s at -16 LUFS), read once (today's engine) and twice
#        (--two-pass, the older way); beside it, everything the process read
#        (rchar of /proc/self/io, the local copy of the one-read form included).
# Prints wall time, CPU time (user + system) and peak resident memory. Source
# files are in the page cache for every run (both tools read the same file).
# The closing summary gives the MP3 figures the export is held to.
#
# Usage: run-export-bench.sh [BUILD_DIR] [WORK_DIR]
# WORK_DIR needs about 5 GB free; it is removed afterwards unless KEEP=1.
# BUILD_LOCK=FILE: builds and each timed run take this lock, so no build on a
#   shared machine runs beside a measurement.
# BASELINE=PATH: another moravox-export (an older build) timed in the same run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
work="${2:-$(mktemp -d /tmp/moravox-export-bench.XXXXXX)}"
minutes_list="${MINUTES:-5 10}"
memory_minutes_list="${MEMORY_MINUTES:-}"

cmake -S "$root" -B "$build" >/dev/null
# BUILD_LOCK: a lock file that builds sharing this machine take in turn.
lock=(); if [ -n "${BUILD_LOCK:-}" ]; then lock=(flock "$BUILD_LOCK"); fi
"${lock[@]}" cmake --build "$build" -j2 --target moravox-export card-fixture export-bench-measure >/dev/null

exporter="$build/tools/moravox-export/moravox-export"
fixture="$build/tools/card-fixture/card-fixture"
measure="$build/bench/export/export-bench-measure"
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed (scripts/install-deps.sh)"; exit 1; }

cleanup() { if [ "${KEEP:-0}" != "1" ]; then rm -rf "$work"; fi; }
trap cleanup EXIT
mkdir -p "$work"

# A private settings file whose "Custom" preset is WAV without normalisation;
# "Anchor" is MP3 128 kbit/s at -16 LUFS.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/Tarvik"
cat > "$XDG_CONFIG_HOME/Tarvik/MORAVOX.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="ExportOptions">
    <CustomPlatform Format="1" WavFormat="3" mp3Bitrate="128" mp3SampleRate="48000" Loudness="1" CurrentPlatformID="9"/>
  </VALUE>
</PROPERTIES>
XML

# The same with "Custom" as a normalised MP3 preset.
custom_mp3_config="$work/config-mp3"
mkdir -p "$custom_mp3_config/Tarvik"
cat > "$custom_mp3_config/Tarvik/MORAVOX.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="ExportOptions">
    <CustomPlatform Format="2" WavFormat="3" mp3Bitrate="128" mp3SampleRate="48000" Loudness="-16" CurrentPlatformID="9"/>
  </VALUE>
</PROPERTIES>
XML

# Runs a command under the measuring helper; prints "<wall> <cpu> <peak KiB>".
# Dirty pages of the previous step are flushed first, so no run pays for
# another's write-back.
measured() {
  local log="$work/measure.log"
  sync
  "${lock[@]}" "$measure" "$@" >"$work/stdout.log" 2>"$log" || { cat "$log" "$work/stdout.log" >&2; return 1; }
  sed -n 's/^seconds=\([0-9.]*\) cpu=\([0-9.]*\) peak_kib=\([0-9]*\)$/\1 \2 \3/p' "$log" | tail -1
}

sum() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a + b }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

split_graph() {
  local extra="$1"
  echo "[0:a]asplit=9[a0][a1][a2][a3][a4][a5][a6][a7][a8];[a0]pan=stereo|c0=c0|c1=c1${extra}[o0];[a1]pan=mono|c0=c2[o1];[a2]pan=mono|c0=c3[o2];[a3]pan=mono|c0=c4[o3];[a4]pan=mono|c0=c5[o4];[a5]pan=stereo|c0=c6|c1=c7[o5];[a6]pan=stereo|c0=c8|c1=c9[o6];[a7]pan=stereo|c0=c10|c1=c11[o7];[a8]pan=stereo|c0=c12|c1=c13[o8]"
}

# Bytes the export read from the card, and in all, over the recording's size,
# for one preset and pass mode: "<card ratio> <all ratio>".
read_ratio() {
  local card="$1" size="$2" config="$3" platform="$4"; shift 4
  rm -rf "$work/out-read"; mkdir -p "$work/out-read"
  XDG_CONFIG_HOME="$config" "$exporter" export "$card" 0 "$work/out-read" Bench --platform "$platform" --read-bytes "$@" \
      >"$work/read.log"
  local bytes card_bytes
  bytes="$(sed -n 's/^read_bytes=//p' "$work/read.log")"
  card_bytes="$(sed -n 's/^card_read_bytes=//p' "$work/read.log")"
  awk -v c="$card_bytes" -v b="$bytes" -v s="$size" 'BEGIN { printf "%.3f %.3f\n", c / s, b / s }'
}

printf "%-8s %-34s %9s %9s %9s\n" "length" "run" "wall s" "cpu s" "peak MiB"
summary=()
for minutes in $minutes_list; do
  card="$work/card-$minutes"
  "$fixture" recording "$card" --channels 14 --seconds $((minutes * 60)) --sine --level -20 --markers 48000,96000
  source_wav="$(ls "$card"/TARVIK/PODCASTS/*.WAV | head -1)"
  out="$work/out"

  # WAV split.
  rm -rf "$out"; mkdir -p "$out"
  read -r ours_wall ours_cpu ours_peak < <(measured "$exporter" export "$card" 0 "$out/ours" Bench --platform Custom)
  wav_maps=()
  for i in 0 1 2 3 4 5 6 7 8; do wav_maps+=(-map "[o$i]" -c:a pcm_s24le "$out/ff$i.wav"); done
  read -r ff_wall ff_cpu ff_peak < <(measured ffmpeg -v error -y -i "$source_wav" -filter_complex "$(split_graph "")" "${wav_maps[@]}")
  printf "%-8s %-34s %9s %9s %9s\n" "${minutes} min" "WAV: moravox-export" "$ours_wall" "$ours_cpu" "$(mib "$ours_peak")"
  printf "%-8s %-34s %9s %9s %9s\n" "${minutes} min" "WAV: ffmpeg" "$ff_wall" "$ff_cpu" "$(mib "$ff_peak")"
  printf "%-8s %-34s %9s\n" "${minutes} min" "WAV speed-up (wall, cpu)" "$(ratio "$ff_wall" "$ours_wall")x $(ratio "$ff_cpu" "$ours_cpu")x"

  # Normalised MP3.
  rm -rf "$out"; mkdir -p "$out"
  read -r mp3_wall mp3_cpu mp3_peak < <(measured "$exporter" export "$card" 0 "$out/ours" Bench --platform Anchor)
  gain="$(sed -n 's/.*gain=\([-0-9.]*\).*/\1/p' "$work/stdout.log")"
  read -r meter_wall meter_cpu meter_peak < <(measured ffmpeg -hide_banner -nostats -y -i "$source_wav" \
      -filter_complex "[0:a]pan=stereo|c0=c0|c1=c1,ebur128=peak=true" -f null -)
  limiter=",volume=${gain}dB,alimiter=limit=0.891:level=false"
  for quality in default 2; do
    mp3_maps=()
    for i in 0 1 2 3 4 5 6 7 8; do
      mp3_maps+=(-map "[o$i]" -c:a libmp3lame -b:a 128k)
      if [ "$quality" != default ]; then mp3_maps+=(-compression_level "$quality"); fi
      mp3_maps+=("$out/ff$i.mp3")
    done
    read -r enc_wall enc_cpu enc_peak < <(measured ffmpeg -v error -y -i "$source_wav" -filter_complex "$(split_graph "$limiter")" "${mp3_maps[@]}")
    total_wall="$(sum "$meter_wall" "$enc_wall")"
    total_cpu="$(sum "$meter_cpu" "$enc_cpu")"
    peak=$(( meter_peak > enc_peak ? meter_peak : enc_peak ))
    printf "%-8s %-34s %9s %9s %9s\n" "${minutes} min" "MP3: ffmpeg (quality $quality)" "$total_wall" "$total_cpu" "$(mib "$peak")"
    printf "%-8s %-34s %9s\n" "${minutes} min" "MP3 speed-up vs quality $quality" "$(ratio "$total_wall" "$mp3_wall")x $(ratio "$total_cpu" "$mp3_cpu")x"
  done
  printf "%-8s %-34s %9s %9s %9s\n" "${minutes} min" "MP3: moravox-export (quality 2)" "$mp3_wall" "$mp3_cpu" "$(mib "$mp3_peak")"

  # The older two-pass export, for the same figures.
  rm -rf "$out"; mkdir -p "$out"
  read -r two_wall two_cpu two_peak < <(measured "$exporter" export "$card" 0 "$out/ours" Bench --platform Anchor --two-pass)
  printf "%-8s %-34s %9s %9s %9s\n" "${minutes} min" "MP3: moravox-export two-pass" "$two_wall" "$two_cpu" "$(mib "$two_peak")"
  printf "%-8s %-34s %9s\n" "${minutes} min" "MP3 wall: one read / two-pass" "$(ratio "$mp3_wall" "$two_wall")"
  if [ -n "${BASELINE:-}" ]; then
    rm -rf "$out"; mkdir -p "$out"
    read -r base_wall base_cpu base_peak < <(measured "$BASELINE" export "$card" 0 "$out/base" Bench --platform Anchor)
    printf "%-8s %-34s %9s %9s %9s\n" "${minutes} min" "MP3: baseline build (one read)" "$base_wall" "$base_cpu" "$(mib "$base_peak")"
    printf "%-8s %-34s %9s\n" "${minutes} min" "MP3 wall: ours / baseline" "$(ratio "$mp3_wall" "$base_wall")"
  fi
  printf "%-8s %-34s %9s\n" "${minutes} min" "MP3 wall: ours / ffmpeg q2 (measure+encode)" "$(ratio "$mp3_wall" "$total_wall")"
  # ffmpeg's encoding run alone, as if the gain were known beforehand.
  printf "%-8s %-34s %9s %9s\n" "${minutes} min" "MP3: ffmpeg q2 encoding run alone" "$enc_wall" "$enc_cpu"
  printf "%-8s %-34s %9s\n" "${minutes} min" "MP3 wall: ours / ffmpeg q2 encoding" "$(ratio "$mp3_wall" "$enc_wall")"

  # Bytes read from the card per normalised export.
  size="$(stat -c %s "$source_wav")"
  printf "%-8s %-34s %9s %9s\n" "${minutes} min" "read/size" "card" "all"
  for pass in one two; do
    extra=(); if [ "$pass" = two ]; then extra=(--two-pass); fi
    read -r card_ratio all_ratio < <(read_ratio "$card" "$size" "$XDG_CONFIG_HOME" Spotify "${extra[@]}")
    printf "%-8s %-34s %9s %9s\n" "${minutes} min" "read/size WAV Spotify ($pass pass)" "$card_ratio" "$all_ratio"
    read -r card_ratio all_ratio < <(read_ratio "$card" "$size" "$custom_mp3_config" Custom "${extra[@]}")
    printf "%-8s %-34s %9s %9s\n" "${minutes} min" "read/size MP3 Custom ($pass pass)" "$card_ratio" "$all_ratio"
    if [ "$pass" = one ]; then mp3_card_ratio="$card_ratio"; fi
  done
  summary+=("$(printf "%-8s ours/ffmpeg q2 wall %s, one read/two-pass wall %s, card read/size %s, peak %s MiB" \
    "${minutes} min" "$(ratio "$mp3_wall" "$total_wall")" "$(ratio "$mp3_wall" "$two_wall")" "$mp3_card_ratio" \
    "$(mib "$mp3_peak")")")
  rm -rf "$card" "$out" "$work/out-read"
done

# Longer recordings: the export alone, for peak memory staying flat with length.
for minutes in $memory_minutes_list; do
  card="$work/card-$minutes"
  "$fixture" recording "$card" --channels 14 --seconds $((minutes * 60)) --sine --level -20 --markers 48000,96000
  out="$work/out"
  rm -rf "$out"; mkdir -p "$out"
  read -r mp3_wall mp3_cpu mp3_peak < <(measured "$exporter" export "$card" 0 "$out/ours" Bench --platform Anchor)
  printf "%-8s %-34s %9s %9s %9s\n" "${minutes} min" "MP3: moravox-export (quality 2)" "$mp3_wall" "$mp3_cpu" "$(mib "$mp3_peak")"
  rm -rf "$card" "$out"
done
if [ "${#summary[@]}" -gt 0 ]; then
  echo "Normalised 9-output MP3 export at 128 kbit/s:"
  printf '%s\n' "${summary[@]}"
fi
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs"

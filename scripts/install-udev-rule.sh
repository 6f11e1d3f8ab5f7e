#!/usr/bin/env bash
# Lets the logged-in user open the console's hidraw nodes, so the application
# never needs root. Reloads udev only where it is running.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
rule="$here/../resources/udev/70-moravox.rules"
[ -f "$rule" ] || exit 0
target=/etc/udev/rules.d/70-moravox.rules
if ! cmp -s "$rule" "$target" 2>/dev/null; then
  # Installed even where udev is absent (containers), so it is in place once udev is.
  mkdir -p "$(dirname "$target")"
  install -m 0644 "$rule" "$target"
  if command -v udevadm >/dev/null 2>&1 && [ -d /run/udev ]; then
    udevadm control --reload-rules || true
    udevadm trigger --subsystem-match=hidraw || true
  fi
fi

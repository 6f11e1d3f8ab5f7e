#!/usr/bin/env bash
# Installs what the build needs, builds the application and starts it. With no
# console plugged in, the demo build runs against the virtual console instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MORAVOX_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$build"
if [ -x "$root/scripts/run-app.sh" ]; then
  exec "$root/scripts/run-app.sh" "$build"
fi
exec "$build/source/Moravox_artefacts/RelWithDebInfo/Moravox"

# Sourced by the test scripts: when no display is set (or on CI), starts a
# private Xvfb for the windows the tests open and stops it when the script exits.
xvfb_pid=""
stop_private_display() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap stop_private_display EXIT
if [ -z "${DISPLAY:-}" ] || [ "${CI:-}" = "true" ]; then
  fifo="$(mktemp -u)"; mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r display_number <"$fifo"; rm -f "$fifo"
  export DISPLAY=":$display_number"
  echo "Tests use the Xvfb display $DISPLAY"
fi

#!/usr/bin/env bash
# The demo's program run, inside the simulated site's host namespace (started by
# ../../demo.sh through tools/netlab). Starts the program copy of the demo folder
# there, on the user's display; without a display, on a private Xvfb display,
# where it saves a screenshot after the first search and then closes the program.
# Usage: session.sh DEMO_FOLDER
set -euo pipefail
folder=$1
here=$(cd "$(dirname "$0")" && pwd)
screenshot=$folder/velarion-demo.png
main_window='^Velarion v'

export VELARION_BROWSER=$here/stand_in_browser.sh
# The simulated cameras take the default credential, whatever the user's own file holds.
export XDG_CONFIG_HOME=$folder/config
# The file chooser of Firmware Upgrade opens here, beside the sample file.
cd "$folder"

if [ -n "${DISPLAY:-}" ]; then
  echo "Velarion is on your display; close its window to end the demo."
  exec ./velarion
fi

helpers=()
stop_helpers() {
  for pid in "${helpers[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  wait
}
trap stop_helpers EXIT

coproc XVFB { exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp 2>/dev/null; }
helpers+=("$XVFB_PID")
read -r display_number <&"${XVFB[0]}"
export DISPLAY=:$display_number
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  helpers+=("$!")
fi
echo "No display: Velarion runs on a private Xvfb display ($DISPLAY)."

./velarion &
program=$!
helpers+=("$program")

# Waits up to $1 seconds for a visible window whose title matches $2 to be
# there (or, with "gone" as $3, to be gone).
wait_for_window() {
  local deadline=$((SECONDS + $1)) found
  while [ "$SECONDS" -lt "$deadline" ]; do
    found=$(xdotool search --onlyvisible --name "$2" 2>/dev/null | head -n 1)
    if [ "${3:-there}" = gone ]; then [ -z "$found" ] && return 0; else [ -n "$found" ] && return 0; fi
    kill -0 "$program" 2>/dev/null || return 1
    sleep 0.5
  done
  return 1
}

if ! wait_for_window 30 "$main_window"; then
  echo "The program showed no window." >&2
  exit 1
fi
# Without a cache the first search starts by itself and lasts 15 seconds.
shown="started from the cache"
if wait_for_window 5 '^Searching'; then
  echo "Searching for the cameras (15 seconds)..."
  wait_for_window 60 '^Searching' gone || true
  shown="after the first search"
fi
sleep 5 # the details and the preview of the selected camera come in
import -window root "$screenshot"
echo "Screenshot of the window $shown: $screenshot"

# Escape closes the window, as a user would; the program saves its cache.
window=$(xdotool search --onlyvisible --name "$main_window" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) windowfocus --sync "$window" key Escape
wait "$program"

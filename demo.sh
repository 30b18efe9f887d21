#!/usr/bin/env bash
# The demo: Velarion with a simulated site of a dozen cameras (tools/demo/site.json),
# in a private network of Linux network namespaces, so nothing is sent on this
# machine's own network. Builds the program, starts it inside the site on your
# display (without one, under Xvfb, saving a screenshot) and removes the site
# when the program closes or the demo is interrupted.
# The demo folder, $XDG_CACHE_HOME/velarion-demo (~/.cache/velarion-demo), holds
# a copy of the program with its camera cache, so the next run starts from the
# cache, a sample firmware file, and the site's state: the network settings the
# user gave its cameras, which the next run's site starts with, as a real site
# would keep them. `demo.sh --fresh` starts the site and the list anew.
# Needs root for the namespaces; the program runs as the user who called sudo,
# or as root when started as root (a system without sudo).
set -euo pipefail
cd "$(dirname "$0")"
project=$(pwd)

fresh=false
case "${1:-}" in
  "") ;;
  --fresh) fresh=true ;;
  *)
    echo "Usage: demo.sh [--fresh]   (--fresh: the site's cameras and the list start anew)" >&2
    exit 2
    ;;
esac

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then
    cat >&2 <<EOF
The demo builds its simulated camera site from Linux network namespaces, and
only root may make those. Run it with sudo, keeping your display:

  sudo --preserve-env=DISPLAY,XAUTHORITY,XDG_CACHE_HOME $project/demo.sh

The program itself then runs as you, with its files in your cache folder.
EOF
  else
    cat >&2 <<EOF
The demo builds its simulated camera site from Linux network namespaces, and
only root may make those. This system has no sudo: run it as root, from a root
login or with su (it asks for root's password), keeping your display:

  su -c 'XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority} $project/demo.sh'

Run that way, the program runs as root, with its files in root's cache folder
(/root/.cache/velarion-demo).
EOF
  fi
  exit 1
fi

# Whom the demo is for: the user who called sudo, else root.
as_user=()
home=$HOME
if [ -n "${SUDO_UID:-}" ] && [ "$SUDO_UID" -ne 0 ]; then
  home=$(getent passwd "$SUDO_UID" | cut -d: -f6)
  as_user=(setpriv --reuid="$SUDO_UID" --regid="$SUDO_GID" --init-groups
           env HOME="$home" USER="$SUDO_USER" LOGNAME="$SUDO_USER")
fi
case ${XDG_CACHE_HOME:-} in
  /*) folder=$XDG_CACHE_HOME/velarion-demo ;;
  *) folder=$home/.cache/velarion-demo ;;
esac
firmware=$folder/IPC-2100_V1.1.0.bin
site_state=$folder/site-state.json

tools/install-deps.sh
"${as_user[@]}" cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
"${as_user[@]}" cmake --build build -j"$(nproc)" --target velarion

# The program keeps its cache beside its file ("cache" in the folder it starts
# in, for a file name without "."): a copy in the demo folder keeps it there.
"${as_user[@]}" mkdir -p "$folder/config"
if $fresh; then
  "${as_user[@]}" rm -f "$site_state" "$folder/cache"
fi
"${as_user[@]}" python3 tools/demo/site_state.py start tools/demo/site.json "$site_state" \
  "$folder/site.json"
"${as_user[@]}" cp --remove-destination build/velarion "$folder/velarion"
if [ ! -f "$firmware" ]; then
  "${as_user[@]}" sh -c 'head -c 4194304 /dev/urandom > "$1"' sample "$firmware"
fi

echo
cat tools/demo/site.txt
echo "Firmware file to try: $firmware"
echo "Home Page shows the camera's address in a window of its own."
if [ -f "$site_state" ]; then
  echo "The site's cameras keep the network settings they had at the end of the last"
  echo "run; \`$0 --fresh\` starts the site and the list anew."
fi
if [ -f "$folder/cache" ]; then
  echo "The cameras of the last run come from the cache: $folder/cache"
fi
echo

# netlab removes the site when the program ends or on Ctrl+C; the sweep removes
# it when the terminal closed under both.
trap 'python3 "$project/tools/netlab/netlab.py" sweep' EXIT
# Once the program has closed, the cameras' settings are kept for the next run
# (read as root: only root reaches the simulator's control channel).
owner=${SUDO_UID:-0}:${SUDO_GID:-0}
python3 tools/netlab/netlab.py run --links 2 --cameras "$folder/site.json" -- bash -c '
  "${@:4}" && status=0 || status=$?
  if python3 "$1" save "$2"; then chown "$3" "$2"; else echo "The camera settings were not kept." >&2; fi
  exit $status' keep "$project/tools/demo/site_state.py" "$site_state" "$owner" \
  "${as_user[@]}" "$project/tools/demo/session.sh" "$folder" || {
  status=$?
  if [ -f "$site_state" ]; then
    echo "If the site did not start with the settings kept from the last run," \
      "\`$0 --fresh\` starts it anew." >&2
  fi
  exit $status
}

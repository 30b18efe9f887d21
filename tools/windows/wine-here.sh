#!/usr/bin/env bash
# Runs COMMAND with Wine ready in the current network namespace: a fresh prefix
# of its own, with its server and wineboot started here (Wine takes its sockets
# and its interface list from the namespace its server runs in), all ended and
# removed afterwards. Refuses to run in the machine's own network namespace:
# a Windows program under test must never reach the real interfaces.
#   usage: wine-here.sh COMMAND [ARG]...   (inside netlab.py run, or unshare -n)
set -euo pipefail

# The machine's own namespace, where it can be read, or any with a way out (a
# default route; a lab's host namespace and unshare -n have none).
if [ "$(readlink /proc/self/ns/net)" = "$(readlink /proc/1/ns/net 2>/dev/null)" ] ||
  [ -n "$(ip -4 route show default)" ] || [ -n "$(ip -6 route show default)" ]; then
  echo "wine-here.sh: not inside a network namespace of its own; refusing to start Wine" >&2
  exit 1
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/velarion-wine.XXXXXX")
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installer prompts in a fresh prefix: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="

finish() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$prefix"
}
trap finish EXIT

# The server stays up until finish ends it, so the command's Wine runs start fast.
wineserver -p
# Wine's services inherit the standard streams and outlive wineboot: it gets
# none of the caller's, or a pipe reading them would never see its end.
wineboot -i </dev/null >/dev/null 2>&1
"$@"

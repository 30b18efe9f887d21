#!/bin/sh
# The demo's web browser for Home Page (VELARION_BROWSER): shows the camera's
# web address in a small window and on the demo's terminal. It opens no real
# browser on purpose: one that already runs on this desktop would take the
# address over and fetch it outside the simulated site, on this machine's own
# network, where no camera of the demo lives.
url=$1
printf 'Home Page: %s\n' "$url"
# xmessage warns on standard error about fonts it does without.
exec xmessage -center -title "Home Page" -buttons OK:0 \
  "Velarion asked to open the camera's web page:

    $url

This is the demo's stand-in for a web browser. The simulated cameras
live in a private network that only the demo's programs can reach." 2>/dev/null

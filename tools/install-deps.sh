#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velarion need.
# Only what is missing is installed; through sudo when not run as root. A
# system without sudo (Debian installed with a root password has none) is told
# how to install them as root.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libgtest-dev
  libwxgtk3.2-dev
  xvfb xauth x11-utils xdotool imagemagick openbox
  desktop-file-utils groff-base
  iproute2
  python3
  clang-format
  clang libclang-rt-dev llvm
  # Real discovery neighbours of the end-to-end lab test; they run only in the lab's namespaces.
  wsdd gupnp-tools
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# wsdd comes as a service: where systemd runs, it is masked before it is
# installed, so that it never starts on this machine's own interfaces.
mask_wsdd=""
if [[ " ${missing[*]} " == *" wsdd "* ]] && [ -d /run/systemd/system ]; then
  mask_wsdd="systemctl mask wsdd.service && "
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    cat >&2 <<EOF
These Debian packages are missing: ${missing[*]}

Installing them needs root, and this system has no sudo. Either run this
command again as root, or install them as root (su asks for root's password)
and then run it again as you:

  su -c '${mask_wsdd}apt-get update && apt-get install --no-install-recommends ${missing[*]}'
EOF
    exit 1
  fi
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
if [ -n "$mask_wsdd" ]; then
  "${as_root[@]}" systemctl mask wsdd.service
fi
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

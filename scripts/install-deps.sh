#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Sitrova needs,
# and only those that are missing. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev
  qtscript5-dev libqt5webkit5-dev
  libsodium-dev
  libnl-genl-3-dev libdbus-1-dev dbus-daemon dbus-bin python3-dbusmock
  clang-14 libclang-rt-14-dev
  tshark iperf3
  poppler-utils libreoffice-writer-nogui fonts-dejavu-core fonts-liberation2 unzip
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
# tshark asks whether non-root users may capture; the default answer is fine.
echo "wireshark-common wireshark-common/install-setuid boolean false" | "${sudo_cmd[@]}" debconf-set-selections
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# A whole assessment on this one machine, without WiFi hardware: a survey agent with a
# simulated radio on 127.0.0.2 and a stationary server on 127.0.0.3 (each agent on a
# loopback address of its own, so their test-traffic ports never clash), driven by
# examples/one-machine.js through sitrova's script mode. Exit code 0 when every
# measured value of the three cycles is present. Agent logs go to the folder given as
# the first argument (default: a temporary folder, removed afterwards).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/bin"
for program in daskel sitrova; do
  if [ ! -x "$bin/$program" ]; then
    echo "one-machine-assessment: $bin/$program is not built; run: bash scripts/build.sh" >&2
    exit 1
  fi
done
work=${1:-$(mktemp -d)}
[ $# -ge 1 ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"

# Adapter names that are no interface of this machine make virtual adapters at the
# given address; the survey one is a radio associated with "lab", the server's is wired.
cat > "$work/laptop-radio.txt" <<'RADIO'
[adapter wlsurvey0]
ipv4 = 127.0.0.2
ssid = lab
bssid = 00:11:22:33:55:01
rssi = -52
link-speed = 144000
bss ssid=lab bssid=00:11:22:33:55:01 rssi=-52 freq=2437000 cap=0x0011
RADIO
cat > "$work/server-radio.txt" <<'RADIO'
[adapter wired0]
wireless = no
ipv4 = 127.0.0.3
link-speed = 1000000
RADIO

DASKEL_WLAN_SIM="$work/laptop-radio.txt" "$bin/daskel" -i 127.0.0.2 -a 19000 -L "$work/laptop.log" >/dev/null &
laptop=$!
DASKEL_WLAN_SIM="$work/server-radio.txt" "$bin/daskel" -i 127.0.0.3 -a 19000 -L "$work/server.log" >/dev/null &
server=$!
stop_agents() { kill "$laptop" "$server" 2>/dev/null || true; wait "$laptop" "$server" 2>/dev/null || true; }
trap 'stop_agents; [ $# -ge 1 ] || rm -rf "$work"' EXIT
sleep 1
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "$bin/sitrova" --script "$root/examples/one-machine.js"

#!/usr/bin/env bash
# Installs what is missing, builds the programs it runs (not the tests), and starts the main
# job with the arguments given: sitrova, or until it exists the agent daskel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
targets=$(cmake --build build --target help | awk '$2 == "sitrova" || $2 == "daskel" {print $2}')
for target in $targets; do
  cmake --build build -j "$(nproc)" --target "$target"
done
if [ -x build/bin/sitrova ]; then
  exec build/bin/sitrova "$@"
fi
if [ -x build/bin/daskel ]; then
  # What the agent's own option parsing will make of the arguments: the last -a and -b win.
  port=18100 layer=UDP prev=
  for arg in "$@"; do
    case "$prev" in
      -a) port=$arg ;;
      -b) case "$arg" in T*) layer=TCP ;; U*) layer=UDP ;; I*) layer="IP protocol" ;; E*) layer=Ethernet ;; *) layer=WLAN ;; esac ;;
    esac
    prev=$arg
  done
  if [ $# -eq 0 ]; then
    echo "run: the main program sitrova is not built yet; starting the agent daskel with ambagent.conf or ambagent.txt from $(pwd), else on UDP 18100 (Ctrl-C stops it)"
  else
    echo "run: the main program sitrova is not built yet; starting the agent: build/bin/daskel $* (control on $layer $port; Ctrl-C stops it)"
  fi
  exec build/bin/daskel "$@"
fi
echo "run: neither sitrova nor daskel is built yet; the build holds only libraries and tests"

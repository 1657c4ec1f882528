#!/usr/bin/env bash
# Regenerates the sample project examples/clinic-ward.svProject: builds the agent and
# the maker, then walks the sample ward's 30 spots with real agents on loopback (about
# ten minutes: each cycle scans, sets up and runs its traffic as a real one does).
# Arguments go to the maker (--cycles n, --seed n, --keep folder); see its --help.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target daskel makeexample >/dev/null
mkdir -p "$root/examples"
"$root/build/bin/makeexample" "$@" "$root/examples/clinic-ward.svProject"
echo "make-example: wrote $root/examples/clinic-ward.svProject"

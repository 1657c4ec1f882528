#!/usr/bin/env bash
# Starts sitrova under Xvfb on a project (the first argument; the sample project
# examples/clinic-ward.svProject when none is given) and saves a picture of each mode
# page into docs/ for the README.
# Runs in a home folder of its own, so the engineer's settings and autosave copy
# are neither used nor touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program="$root/build/bin/sitrova-screenshots"
if [ ! -x "$program" ]; then
  echo "screenshots: $program is not built; run: cmake --build build --target sitrova-screenshots" >&2
  exit 1
fi
project=$(realpath "${1:-$root/examples/clinic-ward.svProject}")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$root/docs"
HOME="$home" XDG_CONFIG_HOME="$home/.config" SV_SCREENSHOT_DIR="$root/docs" \
  xvfb-run -a -s "-screen 0 1280x900x24" "$program" "$project"

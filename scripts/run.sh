#!/usr/bin/env bash
# Installs what is missing, builds the programs it runs (not the tests), and starts the
# main program sitrova with the arguments given; sitrova starts the launcher sv-agent
# and through it a local agent daskel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
for target in sitrova sv-agent daskel; do
  cmake --build build -j "$(nproc)" --target "$target"
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run: no display is available, so sitrova (a desktop program) cannot be shown here."
  echo "run: start it on a desktop session with: build/bin/sitrova [project.svProject]"
  echo "run: or without a screen under a virtual one: xvfb-run -a build/bin/sitrova"
  echo "run: pictures of its pages: bash scripts/screenshots.sh"
  exit 1
fi
exec build/bin/sitrova "$@"

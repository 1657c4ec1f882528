#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -x build/bin/sitrova ]; then
  exec build/bin/sitrova "$@"
fi
if [ -x build/bin/daskel ]; then
  echo "run: the main program sitrova is not built yet; starting the agent daskel on UDP 18100 instead (Ctrl-C stops it)"
  exec build/bin/daskel "$@"
fi
echo "run: neither sitrova nor daskel is built yet; the build holds only libraries and tests"

#!/usr/bin/env bash
# Installs what is missing, builds (with gcc, and with clang to keep both compiling),
# runs every test, then the bounded fuzz runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-layers.sh
bash scripts/build.sh
bash scripts/build-clang.sh
(cd build && ctest --output-on-failure -j "$(nproc)")
bash scripts/fuzz.sh

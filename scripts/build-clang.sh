#!/usr/bin/env bash
# Configures and builds the three programs with clang-14 into build-clang/, so that
# the code keeps compiling with both compilers (the tests run on the gcc build).
# JOBS sets the parallel jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang-14 CXX=clang++-14 cmake -S . -B build-clang -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build build-clang -j "${JOBS:-$(nproc)}" --target sitrova daskel sv-agent

#!/usr/bin/env bash
# The layering check passes on the tree as it is and fails on a planted upward
# include and on a planted upward link, naming the place.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
check="$repo/scripts/check-layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

bash "$check" "$repo" >/dev/null 2>&1 || fail "the tree itself has an upward dependency"

plant() { # name: copies the tree's sv/ into a fresh folder
  rm -rf "${work:?}/$1"
  mkdir -p "$work/$1"
  cp -r "$repo/sv" "$work/$1/sv"
}

plant include
echo '#include "app/model.h"' >>"$work/include/sv/base/trace.cpp"
if out=$(bash "$check" "$work/include" 2>&1); then fail "an upward include passed"; fi
grep -q 'sv/base/trace.cpp:[0-9]* includes app, above base' <<<"$out" || fail "unexpected message: $out"

plant link
echo 'target_link_libraries(sv_document PUBLIC sv_engine)' >>"$work/link/sv/document/CMakeLists.txt"
if out=$(bash "$check" "$work/link" 2>&1); then fail "an upward link passed"; fi
grep -q 'sv/document/CMakeLists.txt links sv_engine, above document' <<<"$out" || fail "unexpected message: $out"

plant sideways
echo '#include "document/project.h"' >>"$work/sideways/sv/engine/device.cpp"
if out=$(bash "$check" "$work/sideways" 2>&1); then fail "an include between unrelated layers passed"; fi

echo "check-layers-test: the tree passes; upward include, upward link and a sideways include fail"

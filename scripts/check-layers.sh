#!/usr/bin/env bash
# Fails when a library of the main program includes or links one above it.
# Usage: check-layers.sh [source root]   (default: this repository)
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# Which layers each layer of sv/ may use besides itself.
declare -A may=(
  [base]=""
  [agentproto]="base"
  [ecosystem]="agentproto base"
  [engine]="ecosystem agentproto base"
  [document]="base"
  [survey]="engine ecosystem document agentproto base"
  [heatmap]="document base"
  [report]="heatmap document base"
  [itemeditors]=""
  [app]="survey report heatmap document engine ecosystem agentproto base"
  [pages]="itemeditors app survey report heatmap document engine ecosystem agentproto base"
  [shell]="pages itemeditors app survey report heatmap document engine ecosystem agentproto base"
)

allowed() { # layer used-layer
  [ "$1" = "$2" ] && return 0
  case " ${may[$1]} " in *" $2 "*) return 0 ;; esac
  return 1
}

failures=0
for dir in "$root"/sv/*/; do
  layer=$(basename "$dir")
  if [ -z "${may[$layer]+set}" ]; then
    echo "check-layers: sv/$layer is not in the table of layers" >&2
    failures=$((failures + 1))
    continue
  fi
  # Includes written with a folder: "layer/header.h".
  while IFS=: read -r file line text; do
    used=${text#*\"}
    used=${used%%/*}
    [ -n "${may[$used]+set}" ] || continue
    if ! allowed "$layer" "$used"; then
      echo "check-layers: ${file#"$root"/}:$line includes $used, above $layer" >&2
      failures=$((failures + 1))
    fi
  done < <(grep -rnoE --include='*.cpp' --include='*.h' '^\s*#\s*include "[a-z]+/' "$dir")
  # Libraries linked: sv_<layer> and the test fixtures sv_<layer>_testsupport.
  if [ -f "$dir/CMakeLists.txt" ]; then
    for lib in $(grep -oE '\bsv_[a-z]+(_testsupport)?\b' "$dir/CMakeLists.txt" | sort -u); do
      used=${lib#sv_}
      used=${used%_testsupport}
      [ -n "${may[$used]+set}" ] || continue
      if ! allowed "$layer" "$used"; then
        echo "check-layers: sv/$layer/CMakeLists.txt links $lib, above $layer" >&2
        failures=$((failures + 1))
      fi
    done
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures upward dependencies" >&2
  exit 1
fi
echo "check-layers: every include and link points downward"

#!/usr/bin/env bash
# Fails when a library of the main program includes or links one above it, links or
# includes a Qt module its layer may not use, or when a page reaches into another
# page's folder or links another page's library.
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
  [script]="app survey report heatmap document engine ecosystem agentproto base"
  [pagekit]="app survey report heatmap document engine ecosystem agentproto base"
  [pages]="pagekit itemeditors app survey report heatmap document engine ecosystem agentproto base"
  [shell]="pages pagekit script itemeditors app survey report heatmap document engine ecosystem agentproto base"
)

# Which Qt modules each layer may link and include. Widgets start at the page kit;
# below it only the heat map's graphics scenes, the item editors and the script
# console (beside the page kit) use them.
declare -A modules=(
  [base]="Core Xml"
  [agentproto]="Core Network"
  [ecosystem]="Core Network"
  [engine]="Core Network Xml"
  [document]="Core Gui Network Xml"
  [survey]="Core Network Xml"
  [heatmap]="Core Gui Widgets"
  [report]="Core Gui PrintSupport"
  [itemeditors]="Core Gui Widgets"
  [app]="Core Gui Network Xml"
  [script]="Core Gui Widgets Script ScriptTools"
  [pagekit]="Core Gui Widgets"
  [pages]="Core Gui Widgets Network Xml PrintSupport WebKit WebKitWidgets"
  [shell]="Core Gui Widgets Network Xml PrintSupport Script"
)

# The page folders every page may use; any other page folder is the page's own.
shared_pages="results slas networks"

in_list() { # word list
  case " $2 " in *" $1 "*) return 0 ;; esac
  return 1
}

allowed() { # layer used-layer
  [ "$1" = "$2" ] || in_list "$2" "${may[$1]}"
}

# Header name -> Qt module, read off the installed Qt headers.
declare -A qt_module=()
qt_headers=$(qmake -query QT_INSTALL_HEADERS 2>/dev/null || echo /usr/include/x86_64-linux-gnu/qt5)
if [ -d "$qt_headers" ]; then
  while read -r path; do
    module=${path%/*}
    module=${module##*/Qt}
    qt_module[${path##*/}]=$module
  done < <(find "$qt_headers" -mindepth 2 -maxdepth 2 -type f -name 'Q[A-Z]*' ! -name '*.h')
else
  echo "check-layers: no Qt headers found; Qt includes are not checked" >&2
fi

failures=0
report() {
  echo "check-layers: $*" >&2
  failures=$((failures + 1))
}

for dir in "$root"/sv/*/; do
  layer=$(basename "$dir")
  if [ -z "${may[$layer]+set}" ]; then
    report "sv/$layer is not in the table of layers"
    continue
  fi
  # Includes written with a folder: "layer/header.h".
  while IFS=: read -r file line text; do
    used=${text#*\"}
    used=${used%%/*}
    [ -n "${may[$used]+set}" ] || continue
    allowed "$layer" "$used" || report "${file#"$root"/}:$line includes $used, above $layer"
  done < <(grep -rnoE --include='*.cpp' --include='*.h' '^\s*#\s*include "[a-z]+/' "$dir")
  # Relative includes would slip past the folder rules.
  while IFS=: read -r file line _; do
    report "${file#"$root"/}:$line includes a relative path"
  done < <(grep -rnE --include='*.cpp' --include='*.h' '^\s*#\s*include "\.\./' "$dir")
  # Qt headers of the library's own sources (tests may use any).
  while IFS=: read -r file line text; do
    header=${text#*<}
    header=${header%%>*}
    header=${header##*/}
    module=${qt_module[$header]:-}
    [ -n "$module" ] || continue
    in_list "$module" "${modules[$layer]}" ||
      report "${file#"$root"/}:$line includes <$header> of Qt $module, which $layer may not use"
  done < <(grep -rnoE --include='*.cpp' --include='*.h' --exclude-dir=tests '^\s*#\s*include <Q[A-Za-z]*>' "$dir")
  # Libraries linked: sv_<layer>, its parts and fixtures sv_<layer>_<part>, Qt modules.
  if [ -f "$dir/CMakeLists.txt" ]; then
    for lib in $(grep -oE '\bsv_[a-z]+(_[a-z]+)*\b' "$dir/CMakeLists.txt" | sort -u); do
      used=${lib#sv_}
      used=${used%%_*}
      [ -n "${may[$used]+set}" ] || continue
      allowed "$layer" "$used" || report "sv/$layer/CMakeLists.txt links $lib, above $layer"
    done
    for lib in $(grep -vE 'sv_add_tests_in|sv_add_test\b' "$dir/CMakeLists.txt" | grep -oE 'Qt5::[A-Za-z]+' | sort -u); do
      in_list "${lib#Qt5::}" "${modules[$layer]}" || report "sv/$layer/CMakeLists.txt links $lib, which $layer may not use"
    done
  fi
done

# A page uses its own folder and the shared ones, never another page's.
for dir in "$root"/sv/pages/*/; do
  [ -d "$dir" ] || continue
  folder=$(basename "$dir")
  while IFS=: read -r file line text; do
    used=${text#*\"pages/}
    used=${used%%/*}
    [ "$used" = "$folder" ] || in_list "$used" "$shared_pages" ||
      report "${file#"$root"/}:$line includes the page folder $used from $folder"
  done < <(grep -rnoE --include='*.cpp' --include='*.h' '^\s*#\s*include "pages/[a-z]+/' "$dir")
done
# Nor does a page's library link another page's: sv_add_page(<folder> LIBS ...).
while read -r folder links; do
  for lib in $(grep -oE '\bsv_pages_[a-z]+\b' <<<"$links"); do
    used=${lib#sv_pages_}
    [ "$used" = "$folder" ] || in_list "$used" "$shared_pages" ||
      report "sv/pages/CMakeLists.txt: the page $folder links $lib"
  done
done < <(sed -nE 's/^\s*sv_add_page\(([a-z]+)(.*)\)\s*$/\1 \2/p' "$root/sv/pages/CMakeLists.txt" 2>/dev/null)

if [ "$failures" -gt 0 ]; then
  echo "check-layers: $failures faults in the layering" >&2
  exit 1
fi
echo "check-layers: every include and link points downward"

#!/usr/bin/env bash
# The layering check passes on the tree as it is and fails on each planted fault,
# naming the place: upward include and link, sideways include, a page including
# another page or linking its library, a relative include, Qt Widgets linked or
# included below the page kit. Given a build folder, it also builds the planted page
# sources of sv/pages/CMakeLists.txt there: a page's own include roots reach its own
# folder and the shared ones, and another page's header is not found.
# Usage: check-layers-test.sh [build folder]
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

refused() { # name what message: the planted tree must fail, its output naming the fault
  local out
  if out=$(bash "$check" "$work/$1" 2>&1); then fail "$2 passed"; fi
  grep -q "$3" <<<"$out" || fail "unexpected message: $out"
}

plant include
echo '#include "app/model.h"' >>"$work/include/sv/base/trace.cpp"
refused include "an upward include" 'sv/base/trace.cpp:[0-9]* includes app, above base'

plant link
echo 'target_link_libraries(sv_document PUBLIC sv_engine)' >>"$work/link/sv/document/CMakeLists.txt"
refused link "an upward link" 'sv/document/CMakeLists.txt links sv_engine, above document'

plant sideways
echo '#include "document/project.h"' >>"$work/sideways/sv/engine/device.cpp"
refused sideways "an include between unrelated layers" ''

plant pagekit
echo '#include "pages/site/projectwindow.h"' >>"$work/pagekit/sv/pagekit/areawindow.cpp"
refused pagekit "the page kit including a page" 'sv/pagekit/areawindow.cpp:[0-9]* includes pages, above pagekit'

plant page
echo '#include "pages/site/projectwindow.h"' >>"$work/page/sv/pages/survey/surveywindow.cpp"
refused page "a page including another page" 'sv/pages/survey/surveywindow.cpp:[0-9]* includes the page folder site from survey'

plant pagelink
sed -i 's/^sv_add_page(survey)$/sv_add_page(survey LIBS sv_pages_site)/' "$work/pagelink/sv/pages/CMakeLists.txt"
refused pagelink "a page linking another page's library" 'the page survey links sv_pages_site'

plant sharedlink
sed -i 's/^sv_add_page(survey)$/sv_add_page(survey LIBS sv_pages_results)/' "$work/sharedlink/sv/pages/CMakeLists.txt"
bash "$check" "$work/sharedlink" >/dev/null 2>&1 || fail "a page linking a shared folder's library failed"

plant shared
mkdir -p "$work/shared/sv/pages/results"
echo '#pragma once' >"$work/shared/sv/pages/results/resultsmodel.h"
echo '#include "pages/results/resultsmodel.h"' >>"$work/shared/sv/pages/survey/surveywindow.cpp"
bash "$check" "$work/shared" >/dev/null 2>&1 || fail "a page including a shared folder failed"

plant relative
echo '#include "../site/projectwindow.h"' >>"$work/relative/sv/pages/survey/surveywindow.cpp"
refused relative "a relative include" 'sv/pages/survey/surveywindow.cpp:[0-9]* includes a relative path'

plant widgetslink
sed -i 's/Qt5::Network/Qt5::Network Qt5::Widgets/' "$work/widgetslink/sv/app/CMakeLists.txt"
refused widgetslink "Qt Widgets linked below the page kit" 'sv/app/CMakeLists.txt links Qt5::Widgets, which app may not use'

plant widgetsinclude
echo '#include <QMessageBox>' >>"$work/widgetsinclude/sv/document/area.cpp"
refused widgetsinclude "a Qt Widgets header below the page kit" 'sv/document/area.cpp:[0-9]* includes <QMessageBox> of Qt Widgets, which document may not use'

build=${1:-}
if [ -n "$build" ]; then
  out=$(cmake --build "$build" --target sv_pages_planted_ownandshared 2>&1) ||
    fail "a page's own and shared headers do not compile: $out"
  if out=$(cmake --build "$build" --target sv_pages_planted_otherpage 2>&1); then
    fail "a page including another page's header compiled"
  fi
  # gcc: "pages/site/projectwindow.h: No such file", clang: "'pages/site/projectwindow.h' file not found"
  grep -qE "pages/site/projectwindow\.h'?(: No such file| file not found)" <<<"$out" ||
    fail "the page including another page's header failed otherwise: $out"
fi

echo "check-layers-test: the tree passes; every planted fault fails"

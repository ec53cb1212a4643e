#!/usr/bin/env bash
# scripts/check-layers passes on the sources and fails, naming the file and the line, on a copy
# into which one forbidden include (or a weak symbol) is written for each rule, and on a copy
# with a unit that CMakeLists.txt does not list.
# Usage: check_layers.sh SOURCE_DIR
set -euo pipefail
src=$1
check="$src/scripts/check-layers"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$check" "$src" > "$tmp/clean.log" || { cat "$tmp/clean.log"; echo "FAIL: the sources break the layers"; exit 1; }

# file to change | line added | words the message must contain
cases=(
    'core/bonds.C|#include "qc/calc.h"|core/bonds.C:1: core includes "qc/calc.h"'
    'core/general.C|#include "interact/view_math.h"|core/general.C:1: core includes'
    'io/xyz.C|#include "render/scene.h"|io/xyz.C:1: the model side includes the view header'
    'surface/grid.C|#include "ui/menu.h"|surface/grid.C:1: the model side includes the view header'
    'interact/view_math.C|#include "interact/manipulate.h"|interact/view_math.C:1: the model side'
    'tools/cli/main.C|#include "platform/glui/glui.h"|tools/cli/main.C:1: the model side'
    'qc/calc.C|#include <GL/gl.h>|qc/calc.C:1: the model side includes the GL header'
    'qc/adfgrid.C|#include "io/adf.h"|qc/adfgrid.C:1: qc includes the reader header'
    'io/dispatch.C|#include "surface/grid.h"|io/dispatch.C:1: io includes "surface/grid.h" from surface, above it'
    'qc/calc.C|#include "surface/cubes.h"|qc/calc.C:1: qc includes "surface/cubes.h" from surface'
    'render/scene.C|#include "ui/mainwin.h"|render/scene.C:1: render includes the ui header'
    'interact/manipulate.C|#include "ui/menu.h"|interact/manipulate.C:1: interact includes the ui'
    'platform/mui/mui.C|#include "render/scene.h"|platform/mui/mui.C:1: platform includes'
    'render/scene.C|void later(void) __attribute__((weak));|render/scene.C:1: weak symbol'
)
failed=0
for c in "${cases[@]}"; do
    IFS='|' read -r file line expect <<< "$c"
    rm -rf "$tmp/tree"
    mkdir -p "$tmp/tree"
    cp -r "$src"/{core,io,qc,surface,interact,render,ui,platform,tools} "$tmp/tree/"
    { echo "$line"; cat "$src/$file"; } > "$tmp/tree/$file"
    if "$check" "$tmp/tree" > "$tmp/out.log"; then
        echo "FAIL: $file with '$line' passed the check"
        failed=1
    elif ! grep -qF "$expect" "$tmp/out.log"; then
        echo "FAIL: $file with '$line': no '$expect' in"
        cat "$tmp/out.log"
        failed=1
    elif [ "$(grep -cE '^[^ ]+:[0-9]+: ' "$tmp/out.log")" -ne 1 ]; then
        echo "FAIL: $file with '$line' reported more than the one violation:"
        cat "$tmp/out.log"
        failed=1
    fi
done
# A unit that no CMake list names would not be built.
rm -rf "$tmp/tree"
mkdir -p "$tmp/tree"
cp -r "$src"/{core,io,qc,surface,interact,render,ui,platform,tools} "$src/CMakeLists.txt" "$tmp/tree/"
"$check" "$tmp/tree" > "$tmp/out.log" || { cat "$tmp/out.log"; echo "FAIL: the copy breaks the rules"; failed=1; }
echo 'int stray = 0;' > "$tmp/tree/core/stray.C"
if "$check" "$tmp/tree" > "$tmp/out.log" || ! grep -qF "core/stray.C: not in the source lists" "$tmp/out.log"; then
    echo "FAIL: an unlisted unit passed the check"
    cat "$tmp/out.log"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "check-layers: ${#cases[@]} forbidden includes and an unlisted unit caught"
exit "$failed"

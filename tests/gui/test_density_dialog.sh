# tests/gui/test_density_dialog.sh: the road of a density grid through its dialogs. A Molden
# result has no density matrices: "El. density" opens the browser at once and the grid gets one
# surface. A Gaussian result with a density matrix asks for the source first: "cancel" starts
# nothing, "Use the density-matrices" computes the grid from the matrix. The potential mapped
# onto that surface ends in the value range dialog; on a grid it is written, not surfaced; with
# two surfaces it asks for one to be picked. "Quit" asks; "ok" removes the temporary files
# and ends the program with status 0.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

molden="$SRCDIR/tests/data/real/molden/molden5.7_water_mp2.molden"
gaussian="$SRCDIR/tests/data/real/gaussian/g09_qp2_h2o_ccpvdz_gfprint.log"
if [ ! -f "$molden" ] || [ ! -f "$gaussian" ]; then
    echo "FAIL: real Molden or Gaussian fixture missing"
    exit 1
fi
cp "$molden" "$OUT/water_mp2.molf"
cp "$gaussian" "$OUT/water_ccpvdz.log"
CLI="$(dirname "$ORVALIS")/orvalis-cli"
M_QUIT=23
lines_logged() { grep -c '^log: ' "$OUT/stdout"; }
# grid_from NAME: waits until the program has written and surfaced the grid file NAME.
grid_from() {
    browser_type "$1"
    browser_accept
    wait_gone 'file browser'
    wait_log 'surface at 0.010000:' 30
}
# quit_ok: "Quit" > "ok"; sets ORVALIS_STATUS.
quit_ok() {
    menu_choose "$M_QUIT"
    window_appears quit || fail "Quit opens its question"
    dialog_button quit LEFT
    wait_exit 10
}

# ---- a Molden result: no density matrices, no question ----
export TMPDIR="$OUT/tmp"
mkdir -p "$TMPDIR"
touch "$TMPDIR/input" "$TMPDIR/other"
start_orvalis 60000 -mld water_mp2.molf
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "Molden result loaded" wait_log 'water_mp2.molf'
sleep 1
screenshot molecule
submenu_choose "$M_COMPUTE" 1 # El. density
check "no density matrices: the browser opens at once" window_appears 'file browser'
check "no density matrices: no question" bash -c "! xdotool search --onlyvisible --name '^coeff_or_matrix\$' > /dev/null"
check "the density grid is surfaced at 0.01" grid_from density.macu
check "the density grid is written" [ -s "$OUT/density.macu" ]
sleep 1
check "one surface: no negative partner" [ "$(log_count 'surface at -0.010000:')" = 0 ]
screenshot density_surface
changed=$(changed_pixels "$OUT/molecule.png" "$OUT/density_surface.png" 736x736+0+0)
check "the surface is drawn ($changed pixels changed)" [ "${changed:-0}" -gt 2000 ]

menu_choose "$M_QUIT"
check "Quit asks first" window_appears quit
geo=$(geometry "$(wait_window quit)")
check "the question at (260, 380) ($geo)" matches "$geo" '\+260\+380$'
dialog_button quit RIGHT
check "cancel closes the question" wait_gone quit
check "cancel: the program goes on" kill -0 "$ORVALIS_PID"
quit_ok
check "ok ends the program with status 0 (status $ORVALIS_STATUS)" [ "$ORVALIS_STATUS" = 0 ]
check "the run's scratch directories are removed" bash -c "! ls -d '$TMPDIR'/orvalis-* > /dev/null 2>&1"
check "files the run did not make stay" bash -c "[ -e '$TMPDIR/input' ] && [ -e '$TMPDIR/other' ]"
mv "$OUT/stdout" "$OUT/stdout.molden"
mv "$OUT/stderr" "$OUT/stderr.molden"

# ---- a Gaussian result with a density matrix: the question ----
rm -f "$TMPDIR/other"
start_orvalis 60000 -gau water_ccpvdz.log
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "Gaussian result loaded" wait_log 'water_ccpvdz.log'
sleep 1
submenu_choose "$M_COMPUTE" 1
check "density matrices: the question appears" window_appears coeff_or_matrix
check "no browser before the answer" bash -c "! xdotool search --onlyvisible --name '^file browser\$' > /dev/null"
sleep 0.5
geo=$(geometry "$(wait_window coeff_or_matrix)")
check "the question at (140, 450) ($geo)" matches "$geo" '\+140\+450$'
screenshot density_question
x=$(echo "$geo" | cut -d+ -f2)
y=$(echo "$geo" | cut -d+ -f3)
# Three lines of text above the buttons: the framed question and the two choices.
for row in 0 1 2; do
    ink=$(dark_pixels "$OUT/density_question.png" 200x14+$((x + 10))+$((y + 8 + 20 * row)))
    check "text row $row is written ($ink dark pixels)" [ "$ink" -gt 40 ]
done
before=$(lines_logged)
dialog_button coeff_or_matrix RIGHT # cancel
check "cancel closes the question" wait_gone coeff_or_matrix
sleep 0.5
check "cancel opens no browser" bash -c "! xdotool search --onlyvisible --name '^file browser\$' > /dev/null"
check "cancel schedules nothing" [ "$(lines_logged)" = "$before" ]

submenu_choose "$M_COMPUTE" 1
window_appears coeff_or_matrix
click "$(wait_window coeff_or_matrix)" 20 55 # "Use the density-matrices"
dialog_button coeff_or_matrix LEFT
check "ok closes the question" wait_gone coeff_or_matrix
check "ok opens the browser" window_appears 'file browser'
check "the matrix density grid is surfaced" grid_from matrix.macu
if [ -x "$CLI" ]; then
    "$CLI" grid -gau "$OUT/water_ccpvdz.log" --what density --datasource matrix --out "$OUT/cli_matrix.macu" > /dev/null 2>&1
    "$CLI" grid -gau "$OUT/water_ccpvdz.log" --what density --datasource coefficients --out "$OUT/cli_coefficients.macu" > /dev/null 2>&1
    check "the grid comes from the density matrix" cmp -s "$OUT/matrix.macu" "$OUT/cli_matrix.macu"
    check "and not from the coefficients" bash -c "! cmp -s '$OUT/matrix.macu' '$OUT/cli_coefficients.macu'"
fi

# The potential on the one surface, then its value range.
submenu_choose "$M_COMPUTE" 4 # MEP
check "MEP asks for the target" window_appears '3D-grid or map to surface'
dialog_button '3D-grid or map to surface' LEFT # ok: map to surface
check "the target question closes" wait_gone '3D-grid or map to surface'
check "the range dialog opens" window_appears 'set vmin vmax'
dialog_button 'set vmin vmax' LEFT
check "ok closes the range dialog" wait_gone 'set vmin vmax'
check "the range is logged" wait_log 'Mapping grid values:'
range=$(grep -A2 -xF 'log: Mapping grid values:' "$OUT/stdout" | tail -n 2 | tr '\n' ' ')
check "vmin and vmax follow ($range)" matches "$range" '^log: vmin = -?[0-9]+\.[0-9]{6} log: vmax = -?[0-9]+\.[0-9]{6} $'
screenshot mep_surface

# The potential on a grid: the browser asks for the file, which is written but not surfaced.
submenu_choose "$M_COMPUTE" 4
window_appears '3D-grid or map to surface'
click "$(wait_window '3D-grid or map to surface')" 20 55 # "3D-grid"
dialog_button '3D-grid or map to surface' LEFT
check "3D-grid: the browser asks for the grid file" window_appears 'file browser'
browser_type mep.macu
browser_accept
check "the potential grid is written" wait_log 'MEP: 3D-grid generation done' 30
check "the potential grid is not surfaced" [ "$(log_count 'surface at 0.010000:')" = 1 ]

# An orbital brings a pair of surfaces: the one wanted would have to be picked, which is not
# built.
submenu_choose "$M_COMPUTE" 0 # Orbital
window_appears 'select orbital' || fail "the orbital selector opens"
browser_line_double_click 4
window_appears 'file browser' || fail "the browser asks for the orbital grid"
browser_type orbital5.macu
browser_accept
check "the orbital gets two surfaces" wait_log 'surface at -0.050000:' 30
submenu_choose "$M_COMPUTE" 4
window_appears '3D-grid or map to surface'
click "$(wait_window '3D-grid or map to surface')" 20 35 # "map to surface"
dialog_button '3D-grid or map to surface' LEFT
check "two surfaces: the information box asks to pick one" window_appears info
check "two surfaces: picking mode" wait_log 'Entering picking mode'

check "two surfaces: no range dialog" bash -c "! xdotool search --onlyvisible --name '^set vmin vmax\$' > /dev/null"
dialog_button info LEFT
wait_gone info

quit_ok
check "ok without temporary files: status 0 (status $ORVALIS_STATUS)" [ "$ORVALIS_STATUS" = 0 ]

finish

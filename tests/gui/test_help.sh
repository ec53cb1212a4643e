# tests/gui/test_help.sh: help and molecule information as a new user finds them. The key h
# and F1 in the main window and the panel's "help" button open the help window (mouse, keys,
# menu roads; one window however often asked for); "info" shows the current molecule's file,
# formula, atoms and bonds, charge and multiplicity, SCF energy, dipole, basis functions and
# orbitals, as the Gaussian log of water gives them (cclib reads the same numbers).
. "$(dirname "$0")/lib.sh" "$@"
export ORVALIS_GLUI_GEOMETRY=1

cp "$SRCDIR/tests/data/gaussian/g09_qp2_h2o_ccpvdz_gfprint.log" "$OUT/water.log"

# has_line TITLE TEXT: the window TITLE shows the line of text TEXT.
has_line() { grep -qxF "glui-text: $1|$2" "$OUT/stdout"; }
help_windows() { xdotool search --onlyvisible --name '^help$' 2> /dev/null | wc -l; }
# bottom_panel_click NAME: a click on a control of the main panel's lower part, a subwindow
# at the bottom of the interface window.
bottom_panel_click() {
    local interf pos sub
    interf=$(wait_window 'main interface') || return 1
    pos=$(control_at 'main panel bottom' "$1") || return 1
    # The lowest child window of the interface window is the lower panel.
    sub=$(xwininfo -children -id "$interf" | awk '/^ +0x/ {
            split($(NF - 1), g, "+"); if (id == "" || g[3] + 0 > y) { id = $1; y = g[3] + 0 } }
        END { print id }')
    [ -n "$sub" ] || return 1
    xdotool mousemove --window "$sub" ${pos% *} ${pos#* }
    sleep 0.1
    xdotool mousedown 1
    sleep 0.05
    xdotool mouseup 1
    sleep 0.5
}

start_orvalis 60000 -gau water.log
main=$(wait_window 'orvalis main window') || fail "main window appears"
check "water is loaded" wait_log '3 atoms and 2 bonds'
sleep 1
xdotool mousemove --window "$main" 368 368 key --window "$main" h
check "h opens the help window" wait_window help
sleep 0.5
check "it lists the wheel" has_line help '  wheel                   zoom about the window centre'
check "and the keys" has_line help '  h, F1                   this help'
xdotool mousemove --window "$main" 368 368 key --window "$main" F1
sleep 0.5
check "F1 raises the same window ($(help_windows))" [ "$(help_windows)" = 1 ]
click_control help close
sleep 0.5
check "close closes it" [ "$(help_windows)" = 0 ]
bottom_panel_click help || fail "the help button is found"
check "the help button opens it again" wait_window help

bottom_panel_click info || fail "the info button is found"
check "info opens the molecule's window" wait_window 'molecule info'
sleep 0.5
check "info names the file" has_line 'molecule info' 'file: water.log'
check "the formula" has_line 'molecule info' 'formula: H2O'
check "atoms and bonds" has_line 'molecule info' 'atoms: 3   bonds: 2'
check "charge and multiplicity" has_line 'molecule info' 'charge: 0   multiplicity: 1'
check "the SCF energy" has_line 'molecule info' 'SCF energy: -76.02702187 hartree'
check "the dipole" grep -qF 'glui-text: molecule info|dipole: 2.0504 D' "$OUT/stdout"
check "basis functions" has_line 'molecule info' 'basis functions: 24'
check "orbitals" has_line 'molecule info' 'orbitals: 24'
finish

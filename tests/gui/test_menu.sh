# tests/gui/test_menu.sh: the main menu's entries and their preconditions: separators do
# nothing, geometry and compute entries without a molecule log "No molecule loaded", "Match"
# with one molecule shows the information box, compute entries on an XYZ molecule log "Load an
# output-file first", "Spin density" on a closed-shell result logs "No spin density", the
# orbital selector lists one line per orbital (two for separate spins) and hands the chosen
# orbital to the browser, and a line chosen before the list was built again is forgotten.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

closed_shell="$SRCDIR/tests/data/real/molden/molden5.7_water_mp2.molden"
open_shell="$SRCDIR/tests/data/real/molden/molden5.7_dvb_un_sp.molden"
if [ ! -f "$closed_shell" ] || [ ! -f "$open_shell" ]; then
    echo "FAIL: real Molden fixtures missing"
    exit 1
fi
cp "$closed_shell" "$OUT/water_mp2.molf"
cp "$open_shell" "$OUT/dvb_un_sp.molf"
printf '3\nwater\nO 0.0 0.117 0.0\nH 0.757 -0.467 0.0\nH -0.757 -0.467 0.0\n' > "$OUT/water.xyz"

GEOM_TOP=$((MENU_Y + 25 * M_GEOMETRY))
COMPUTE_TOP=$((MENU_Y + 25 * M_COMPUTE))
lines_logged() { grep -c '^log: ' "$OUT/stdout"; }

# load_file LOAD_ORDINAL NAME: "Load" > entry, then the name typed into the browser.
load_file() {
    submenu_choose "$M_LOAD" "$1"
    window_appears 'file browser' || fail "browser for $2"
    browser_type "$2"
    browser_accept
    wait_gone 'file browser'
}

start_orvalis 120000
main=$(wait_window 'orvalis main window') || fail "main window appears"
sleep 1

before=$(lines_logged)
menu_choose 1 # a separator
sleep 0.5
check "a separator logs nothing" [ "$(lines_logged)" = "$before" ]
check "a separator opens nothing" bash -c "! xdotool search --onlyvisible --name '^(file browser|info|xyz format)\$' > /dev/null"

submenu_choose "$M_GEOMETRY" 0 # Atom
check "Geometry without a molecule" [ "$(log_count 'No molecule loaded')" = 1 ]
submenu_choose "$M_COMPUTE" 0 # Orbital
check "Compute without a molecule" [ "$(log_count 'No molecule loaded')" = 2 ]

menu_choose "$M_WARRANTY"
check "Warranty prints its text on the console" grep -q 'MERCHANTABILITY' "$OUT/stdout"

load_file 18 water_mp2.molf # molden format
check "closed-shell result loaded" wait_log 'water_mp2.molf'

submenu_choose "$M_GEOMETRY" 8 # Match
check "Match with one molecule: information box" window_appears 'info'
check "Match with one molecule: no picking" [ "$(log_count 'Match two molecules')" = 0 ]
dialog_button 'info' LEFT
wait_gone 'info'

submenu_choose "$M_COMPUTE" 2 # Spin density
check "closed shell: No spin density" wait_log 'No spin density'

# The orbital selector: a line clicked and cancelled is not remembered by the next list.
submenu_choose "$M_COMPUTE" 0
check "Orbital opens the selector" window_appears 'select orbital'
browser_line_click 2
browser_cancel
check "Cancel closes the selector" wait_gone 'select orbital'
submenu_choose "$M_COMPUTE" 0
window_appears 'select orbital'
browser_accept
sleep 0.5
check "a new list forgets the old choice" window_shown 'select orbital'
check "no orbital chosen" bash -c "! grep -q '^log: you selected' '$OUT/stdout'"
# STO-3G water: seven orbitals numbered from 1; the fourth line is orbital 4.
browser_line_double_click 3
check "double click chooses the orbital" wait_log 'you selected orbital 4'
check "the selector closes" wait_gone 'select orbital'
check "the browser asks for the grid file" window_appears 'file browser'
screenshot orbital_browser
check "the browser filters .macu" [ "$(dark_pixels "$OUT/orbital_browser.png" 60x14+$(bx 30)+$(($(by 305) - 11)))" -gt 10 ]
# A new grid file: the computation starts at once and writes it.
browser_type orbital4.macu
browser_accept
wait_gone 'file browser'
for ((i = 0; i < 100; i++)); do [ -s "$OUT/orbital4.macu" ] && break; sleep 0.2; done
check "the orbital grid is written" [ -s "$OUT/orbital4.macu" ]
check "both lobes are extracted" wait_log 'surface at -0.050000:'
sleep 1
screenshot orbital_surfaces

# An XYZ molecule has no orbitals.
load_file 1 water.xyz # multiple structure xyz
wait_log 'water.xyz'
submenu_choose "$M_COMPUTE" 0
check "XYZ molecule: Load an output-file first" wait_log 'Load an output-file first'
# The fast molecular surface needs no wave function.
submenu_choose "$M_COMPUTE" 5 # Fast surface
check "Fast surface extracts a surface at 1" wait_log 'surface at 1.000000:'
check "XYZ molecule: no selector" bash -c "! xdotool search --onlyvisible --name '^select orbital\$' > /dev/null"

# Separate alpha and beta orbitals: two lines per orbital, odd lines beta.
load_file 18 dvb_un_sp.molf
check "open-shell result loaded" wait_log 'dvb_un_sp.molf' 30
submenu_choose "$M_COMPUTE" 0
window_appears 'select orbital'
browser_line_double_click 5
check "line 5 is the beta orbital of index 2" wait_log 'you selected orbital 3 beta'
window_appears 'file browser'
browser_cancel

finish

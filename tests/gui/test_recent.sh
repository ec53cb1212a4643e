# tests/gui/test_recent.sh: the Load menu's recent files. Water is read from the command line
# and the program ends; started again, Load > recent files lists it with its option, and
# choosing it reads the file again. The list lives in $XDG_CONFIG_HOME/orvalis/recent.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

cp "$SRCDIR/tests/data/gaussian/g09_qp2_h2o_ccpvdz_gfprint.log" "$OUT/water.log"

start_orvalis 60000 -gau water.log
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "water is loaded" wait_log '3 atoms and 2 bonds'
kill "$ORVALIS_PID" 2> /dev/null
wait "$ORVALIS_PID" 2> /dev/null
check "the list names the file with its option" \
    grep -qxF -e "-gau	$(cd "$OUT" && pwd -P)/water.log" "$XDG_CONFIG_HOME/orvalis/recent"

start_orvalis 60000
wait_window 'orvalis main window' > /dev/null || fail "main window appears again"
sleep 1
entry=$(sed -n 's/^menu-entry: Load|recent files|//p' "$OUT/stdout" | head -n 1)
check "the Load menu has the entry" [ -n "$entry" ]
# Load, then its "recent files" entry, then the first file of that submenu.
open_menu
xdotool mousemove $((MENU_X + 40)) "$(menu_y "$MENU_Y" "$M_LOAD")"
sleep 0.15
xdotool click 1
sleep 0.3
top=$((MENU_Y + 25 * M_LOAD))
xdotool mousemove "$SUBMENU_X" "$(menu_y "$top" "${entry:-0}")"
sleep 0.15
xdotool click 1
sleep 0.3
xdotool mousemove $((SUBMENU_X + 210)) "$(menu_y "$((top + 25 * ${entry:-0}))" 0)"
sleep 0.15
xdotool click 1
check "choosing it reads water again" wait_log '3 atoms and 2 bonds'
finish

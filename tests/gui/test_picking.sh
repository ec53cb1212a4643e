# tests/gui/test_picking.sh: picking mode in the main window: "Atom" reports the clicked atom
# in the log and on the console, a click into empty space does nothing, the middle button ends
# the mode, and "Distance" measures between two clicked atoms.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

# Two oxygen atoms 3 A apart on x, too far for a bond; the view centres them. At the start
# scale of 0.1 and the orthographic 736 x 736 view, x = -1.5 and +1.5 lie at pixel columns 312
# and 423 of the middle row.
printf '2\ntwo atoms\nO -1.5 0.0 0.0\nO 1.5 0.0 0.0\n' > "$OUT/o2.xyz"
LEFT_X=312
RIGHT_X=423
MID_Y=368

start_orvalis 60000 -xyz "$OUT/o2.xyz"
main=$(wait_window 'orvalis main window') || fail "main window appears"
check "molecule loaded" wait_log 'o2.xyz'
sleep 0.5

middle_click() {
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.1
    xdotool mousedown 2
    sleep 0.05
    xdotool mouseup 2
    sleep 0.3
}

submenu_choose "$M_GEOMETRY" 0 # Atom
check "Atom enters picking mode" wait_log 'Entering picking mode'
click "$main" 40 700
sleep 0.3
check "a click into empty space picks nothing" [ "$(log_count 'picked atom : O 1')" = 0 ]
click "$main" "$LEFT_X" "$MID_Y"
check "a click on the atom logs its data" wait_log 'picked atom : O 1'
check "the console gets the atom's report" grep -qxF ' Picked Atom : O 1' "$OUT/stdout"
check "the report gives the coordinates" grep -qxF '      coordinates          -1.500000 0.000000 0.000000' "$OUT/stdout"
click "$main" "$RIGHT_X" "$MID_Y"
check "the other atom too" wait_log 'picked atom : O 2'
middle_click "$main" "$LEFT_X" "$MID_Y"
check "the middle button ends picking" wait_log 'Picking mode done'

click "$main" "$RIGHT_X" "$MID_Y"
sleep 0.3
check "after the mode a click reports nothing" [ "$(log_count 'picked atom : O 2')" = 1 ]

submenu_choose "$M_GEOMETRY" 1 # Distance
check "Distance enters picking mode" wait_log 'Measure distances'
click "$main" "$LEFT_X" "$MID_Y"
click "$main" "$LEFT_X" "$MID_Y" # the same atom again is ignored
click "$main" "$RIGHT_X" "$MID_Y"
check "two atoms give the distance" wait_log 'distance  O 1 -  O 2 ='
check "with its value" wait_log '              3.000'
check "the console line" grep -qxF 'distance  O 1 -  O 2 =    3.000' "$OUT/stdout"
middle_click "$main" 40 700
check "picking ends again" [ "$(log_count 'Picking mode done')" = 2 ]
screenshot picking

finish

# tests/gui/test_bond_edit.sh: the bond dialog's "add bond" and "del bond" in the main window.
# Two oxygen atoms 3 A apart have no bond; "add bond" joins them, and picking the same pair
# again adds nothing, so that one "del bond" removes the bond the user sees. The dialog's "bond
# orders" switches between the valence rule and the conjugation rule.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

# At the start scale of 0.1 the atoms at x = -1.5 and +1.5 lie at pixel columns 312 and 423 of
# the middle row; the bond's middle is at the centre of the view.
printf '2\ntwo atoms\nO -1.5 0.0 0.0\nO 1.5 0.0 0.0\n' > "$OUT/o2.xyz"
LEFT_X=312
RIGHT_X=423
MID_X=368
MID_Y=368

middle_click() {
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.1
    xdotool mousedown 2
    sleep 0.05
    xdotool mouseup 2
    sleep 0.3
}
top() {
    local pos
    pos=$(control_at 'main panel top' "$1") || { fail "control \"$1\" found"; return; }
    click "$(wait_window 'main interface')" ${pos% *} ${pos#* }
}
press() {
    click_control 'bond attributes' "$1" || fail "control \"$1\" found"
    sleep 0.3
}
# bond_shown NAME: whether the middle between the atoms is drawn (not background black).
bond_shown() {
    screenshot "$1"
    [ "$(pixel "$OUT/$1.png" $MID_X $MID_Y)" != "0,0,0" ]
}
no_bond_shown() { ! bond_shown "$1"; }

start_orvalis 60000 -xyz "$OUT/o2.xyz"
main=$(wait_window 'orvalis main window') || fail "main window appears"
check "two atoms without a bond" wait_log '2 atoms and 0 bonds'
sleep 0.5
check "no bond is drawn at first" no_bond_shown start
top 'bond attributes'
id=$(wait_window 'bond attributes') || fail "the bond dialog opens"
xdotool windowmove "$id" 1010 300
sleep 0.5

press 'add bond'
click "$main" "$LEFT_X" "$MID_Y"
click "$main" "$RIGHT_X" "$MID_Y"
sleep 0.5
check "add bond joins the two atoms" bond_shown added
click "$main" "$LEFT_X" "$MID_Y"
click "$main" "$RIGHT_X" "$MID_Y"
middle_click "$main" 40 700

press 'del bond'
click "$main" "$MID_X" "$MID_Y"
sleep 0.5
check "one del bond removes the bond" no_bond_shown deleted
middle_click "$main" 40 700
kill "$ORVALIS_PID" 2> /dev/null
wait "$ORVALIS_PID" 2> /dev/null

# "bond orders": a carbon ring without hydrogens is three triple bonds by the valence rule and
# alternating double bonds by the conjugation rule, switched in the dialog.
printf '6\nbare ring\n' > "$OUT/c6.xyz"
for k in 0 1 2 3 4 5; do
    awk -v k=$k 'BEGIN { a = k * 3.14159265 / 3; printf "C %.5f %.5f 0.0\n", 1.39 * cos(a), 1.39 * sin(a) }'
done >> "$OUT/c6.xyz"
start_orvalis 60000 -xyz "$OUT/c6.xyz"
main=$(wait_window 'orvalis main window') || fail "main window appears for the ring"
sleep 1
top 'bond attributes'
check "bond attributes opens for the ring" wait_window 'bond attributes'
sleep 0.5
press 'valence rule'
check "the valence rule gives triple bonds" wait_log '0 double, 3 triple bonds'
press 'conjugation (Kekule)'
check "the conjugation rule alternating double bonds" wait_log '3 double, 0 triple bonds'

finish

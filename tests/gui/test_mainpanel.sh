# tests/gui/test_mainpanel.sh: the control panel at the top of the interface window. "pick
# mol" with one molecule only logs "No or one molecule loaded"; the "spacefill" radio button
# draws what the space-filling quick action (key "f") draws; "reset" logs "Reseting
# orientation"; "delete mol" removes the molecule, and then "delete mol" and "center" only log
# "No molecule loaded".
. "$(dirname "$0")/lib.sh" "$@"
export ORVALIS_GLUI_GEOMETRY=1

printf '3\nwater\nO 0.0 0.117 0.0\nH 0.757 -0.467 0.0\nH -0.757 -0.467 0.0\n' > "$OUT/water.xyz"
MAIN_AREA=300x300+218+218

# top NAME: clicks a control of the upper panel (a subwindow at the interface window's top).
top() {
    local pos
    pos=$(control_at 'main panel top' "$1") || { fail "control \"$1\" found"; return; }
    click "$(wait_window 'main interface')" ${pos% *} ${pos#* }
    sleep 0.5
}
not() { ! "$@"; }

start_orvalis 90000 -xyz water.xyz
main=$(wait_window 'orvalis main window') || fail "main window appears"
check "molecule loaded" wait_log 'water.xyz'
sleep 1.5

top 'pick mol'
check "pick mol with one molecule" wait_log 'No or one molecule loaded'
check "no picking mode" not grep -qxF 'log: Entering picking mode' "$OUT/stdout"

top spacefill
xdotool mousemove 600 700
sleep 1
screenshot by_radio
xdotool key w
sleep 0.5
xdotool key f
sleep 1
screenshot by_key
changed=$(compare -metric AE -extract "$MAIN_AREA" "$OUT/by_radio.png" "$OUT/by_key.png" null: 2>&1 | cut -d' ' -f1)
check "spacefill radio = space-filling quick action ($changed pixels differ)" [ "${changed:-1}" = 0 ]
lit=$(convert "$OUT/by_radio.png" -crop "$MAIN_AREA" +repage -colorspace Gray -threshold 8% -format "%[fx:int(mean*w*h+0.5)]" info:)
check "the spheres are drawn ($lit lit pixels)" [ "$lit" -gt 1500 ]

top reset
check "reset logs" wait_log 'Reseting orientation'

top 'delete mol'
check "delete mol logs" wait_log 'Deleting molecule'
sleep 1
screenshot deleted
lit=$(convert "$OUT/deleted.png" -crop "$MAIN_AREA" +repage -colorspace Gray -threshold 8% -format "%[fx:int(mean*w*h+0.5)]" info:)
check "the molecule is gone from the window ($lit lit pixels)" [ "$lit" = 0 ]
top 'delete mol'
top center
check "delete mol and center without a molecule" [ "$(grep -cxF 'log: No molecule loaded' "$OUT/stdout")" = 2 ]

finish

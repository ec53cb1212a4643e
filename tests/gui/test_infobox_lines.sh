# tests/gui/test_infobox_lines.sh: the information box shows the first five lines of its text
# and no more. The box is shown by tests/gui/infobox_probe.C through the program's own message
# hooks; its lines are read back from the widget layer, and the box on the screen is compared
# with the box of the same text cut to five lines and with a box of four lines.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"

PROBE="$(dirname "$ORVALIS")/tests/infobox_probe"
[ -x "$PROBE" ] || { echo "SKIP: $PROBE not built"; exit 0; }

five=$'one\ntwo\nthree\nfour\nfive'
# The sixth line is wider than the others: shown, it would widen the box.
seven="$five"$'\nthe sixth line is much longer than the rest\nseventh'

# show_box NAME TEXT: shows TEXT in the box, saves the screen as NAME.png and the probe's
# report as NAME.out, then closes the box with "ok"; sets BOX to the box's geometry.
show_box() {
    local info w h
    BOX=
    (cd "$OUT" && exec "$PROBE" "$2" 20000 > "$1.out" 2> "$1.err") &
    ORVALIS_PID=$!
    if ! info=$(wait_window info); then
        fail "$1: the box appears"
        wait_exit 25
        return
    fi
    sleep 0.8
    BOX=$(geometry "$info")
    screenshot "$1"
    w=${BOX%%x*}
    h=${BOX#*x}
    h=${h%%+*}
    # "ok" is the button along the bottom of the box.
    click "$info" $((w / 2)) $((h - 15))
    wait_exit 10
    check "$1: ok closes the box (status $ORVALIS_STATUS)" closed_by_ok "$1"
}

# closed_by_ok NAME: whether the probe reported the box closed and ended normally.
closed_by_ok() { [ "$ORVALIS_STATUS" = 0 ] && grep -qx closed "$OUT/$1.out"; }

# row N IMAGE: dark (text) pixels of the box's line N (1 for the top line) on the screen; the
# lines are 16 pixels apart, the first 47 to 59 pixels below the box's top edge.
row() { dark_pixels "$2" "88x13+$((BOX_X + 12))+$((BOX_Y + 47 + 16 * ($1 - 1)))"; }

show_box seven "$seven"
box_seven=$BOX
check "seven lines: the box at (20, 766) ($box_seven)" matches "$box_seven" '\+20\+766$'
lines=$(grep '^line ' "$OUT/seven.out" | tr '\n' '|')
check "seven lines: the five text lines hold the first five ($lines)" \
    [ "$lines" = "line 1: one|line 2: two|line 3: three|line 4: four|line 5: five|" ]
statics=$(grep '^static: ' "$OUT/seven.out" | tr '\n' '|')
check "seven lines: the box's texts are an empty line, the five lines, an empty line" \
    [ "$statics" = "static: |static: one|static: two|static: three|static: four|static: five|static: |" ]

show_box five "$five"
box_five=$BOX
check "the box of seven lines is the size of the box of five ($box_seven, $box_five)" \
    [ "$box_seven" = "$box_five" ]

show_box four $'one\ntwo\nthree\nfour'
box_four=$BOX
check "the box of four lines has the same size ($box_four)" [ "$box_four" = "$box_five" ]

if [ -n "$box_seven" ] && [ "$box_seven" = "$box_five" ]; then
    BOX_X=$(echo "$box_seven" | cut -d+ -f2)
    BOX_Y=$(echo "$box_seven" | cut -d+ -f3)
    area=${box_seven%%+*}+$BOX_X+$BOX_Y
    check "seven lines look exactly like their first five" \
        [ "$(changed_pixels "$OUT/seven.png" "$OUT/five.png" "$area")" = 0 ]
    for n in 1 2 3 4 5; do
        check "seven lines: line $n shows text" [ "$(row $n "$OUT/seven.png")" -gt 5 ]
    done
    check "seven lines: nothing below the fifth line" [ "$(row 6 "$OUT/seven.png")" = 0 ]
    # The probes are where the lines are: a box of four lines has the fifth row empty and
    # differs from the box of five there only.
    check "four lines: the fifth row is empty" [ "$(row 5 "$OUT/four.png")" = 0 ]
    check "four lines: the first four rows as in the box of five" \
        [ "$(changed_pixels "$OUT/four.png" "$OUT/five.png" "88x61+$((BOX_X + 12))+$((BOX_Y + 47))")" = 0 ]
fi

finish

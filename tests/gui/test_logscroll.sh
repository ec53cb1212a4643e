# tests/gui/test_logscroll.sh: the log of the interface window scrolls back by a press in its
# lower zone and forward by a press in its upper zone or by a drag between them, never past
# the newest line nor the oldest stored one.
. "$(dirname "$0")/lib.sh" "$@"

start_orvalis 60000
interface=$(wait_window 'main interface') || fail "interface window appears"
if [ -n "${interface:-}" ]; then
    wait_log "is your menu!"
    sleep 0.5
    # The last of the eight rows (baseline 640) shows "is your menu!".
    last_row=200x10+775+631
    first_row=200x10+775+526
    screenshot before
    check "newest line in the last row" [ "$(dark_pixels "$OUT/before.png" $last_row)" -gt 10 ]
    # Forward at the newest line changes nothing.
    click "$interface" 100 530
    sleep 0.3
    screenshot forward_at_newest
    check "no scrolling past the newest line" \
        [ "$(dark_pixels "$OUT/forward_at_newest.png" $last_row)" -gt 10 ]
    # Five lines back: the five welcome lines move down and out of the last row; the last row
    # shows the empty line before them.
    clicks "$interface" 100 635 5
    sleep 0.3
    screenshot back5
    check "five lines back empties the last row" [ "$(dark_pixels "$OUT/back5.png" $last_row)" -eq 0 ]
    clicks "$interface" 100 530 5
    sleep 0.3
    screenshot forward5
    check "five lines forward shows the newest again" \
        [ "$(dark_pixels "$OUT/forward5.png" $last_row)" -gt 10 ]
    check "first row empty again" [ "$(dark_pixels "$OUT/forward5.png" $first_row)" -eq 0 ]
    # A drag between the zones: one line back per motion downwards, one forward per motion up.
    xdotool mousemove --window "$interface" 100 560
    sleep 0.1
    xdotool mousedown 1
    sleep 0.1
    for y in 565 570 575 580 585; do
        xdotool mousemove --window "$interface" 100 $y
        sleep 0.08
    done
    xdotool mouseup 1
    sleep 0.3
    screenshot drag_down
    check "dragging down five times goes five lines back" \
        [ "$(dark_pixels "$OUT/drag_down.png" $last_row)" -eq 0 ]
    xdotool mousedown 1
    sleep 0.1
    for y in 580 575 570 565 560; do
        xdotool mousemove --window "$interface" 100 $y
        sleep 0.08
    done
    xdotool mouseup 1
    sleep 0.3
    screenshot drag_up
    check "dragging up five times comes back to the newest" \
        [ "$(dark_pixels "$OUT/drag_up.png" $last_row)" -gt 10 ]
    # Back to the oldest of the 50 stored lines: 42 lines back, where more presses do nothing.
    # The ring holds the five welcome lines and 45 empty ones, so nothing shows there.
    clicks "$interface" 100 635 45
    screenshot oldest
    check "scrolled back to the oldest line: no text" \
        [ "$(dark_pixels "$OUT/oldest.png" 200x120+775+526)" -eq 0 ]
    # 37 lines forward from there still show empty lines only; the 38th brings the first
    # welcome line into the last row, so the scrolling stopped exactly 42 lines back.
    clicks "$interface" 100 530 37
    sleep 0.3
    screenshot forward37
    check "37 forward from the oldest: last row empty" \
        [ "$(dark_pixels "$OUT/forward37.png" $last_row)" -eq 0 ]
    click "$interface" 100 530
    sleep 0.3
    screenshot forward38
    check "38 forward from the oldest: first welcome line in the last row" \
        [ "$(dark_pixels "$OUT/forward38.png" $last_row)" -gt 10 ]
fi
finish

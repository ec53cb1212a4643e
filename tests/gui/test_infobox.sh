# tests/gui/test_infobox.sh: a reader's message opens the information box "info" under the
# 736-pixel main window, at (20, 766), clear of the molecule and of the interface window's log,
# with its heading, the text and "ok"; "ok" closes it and the program goes on.
. "$(dirname "$0")/lib.sh" "$@"

printf 'this is not the output of any program\n' > "$OUT/plain.log"
start_orvalis 6000 -gau plain.log

info=$(wait_window 'info') || fail "information box appears"
if [ -n "${info:-}" ]; then
    sleep 1
    geo=$(geometry "$info")
    check "information box under the main window, at (20, 766) ($geo)" matches "$geo" '\+20\+766$'
    screenshot infobox
    w=${geo%%x*}
    rest=${geo#*x}
    h=${rest%%+*}
    check "information box is wide enough ($geo)" [ "$w" -gt 150 ]
    check "information box is high enough ($geo)" [ "$h" -gt 100 ]
    # "ok" is the last control: a button along the bottom of the box.
    click "$info" 40 $((h - 15))
    sleep 0.5
    check "ok closes the box" [ -z "$(xdotool search --onlyvisible --name '^info$' 2> /dev/null)" ]
    screenshot closed
fi
check "program still runs after ok" kill -0 "$ORVALIS_PID"
wait_exit 20
check "exits with 0 (status $ORVALIS_STATUS)" [ "$ORVALIS_STATUS" = 0 ]

finish

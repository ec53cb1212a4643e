# tests/gui/test_startup.sh: the program starts with no file: both windows where they belong,
# the welcome lines in the log, the banner on the console, a clean end.
. "$(dirname "$0")/lib.sh" "$@"

start_orvalis 4000

main=$(wait_window 'orvalis main window') || fail "main window appears"
interface=$(wait_window 'main interface') || fail "interface window appears"
if [ -n "${main:-}" ] && [ -n "${interface:-}" ]; then
    sleep 1
    check "main window is 736x736 at the origin" [ "$(geometry "$main")" = "736x736+0+0" ]
    check "interface window is 232x736 at x = 760" [ "$(geometry "$interface")" = "232x736+760+0" ]
    screenshot startup

    # Header with no molecule: blue "actual molecule", " 0" and "empty" in black.
    check "header text is drawn" [ "$(dark_pixels "$OUT/startup.png" 200x45+760+440)" -gt 50 ]
    # The separator: grey over white across the window.
    grey=$(pixel "$OUT/startup.png" 875 504)
    check "separator grey ($grey)" matches "$grey" '^12[78],12[78],12[78]$'
    check "separator white" [ "$(pixel "$OUT/startup.png" 875 505)" = "255,255,255" ]
    # Background of the interface window.
    check "interface background" [ "$(pixel "$OUT/startup.png" 985 700)" = "200,200,200" ]
    # The five welcome lines are the last five of the eight shown: rows 3 to 7.
    check "log rows with text" [ "$(dark_pixels "$OUT/startup.png" 200x12+775+570)" -gt 20 ]
    check "empty first log rows" [ "$(dark_pixels "$OUT/startup.png" 200x40+775+526)" -eq 0 ]
fi

for line in "Welcome to ORVALIS!" "Version 1.0.linux" "" "Your right mouse button" "is your menu!"; do
    check "log line '$line'" wait_log "$line"
done
check "welcome lines in order" [ "$(grep '^log: ' "$OUT/stdout" | head -n 5 | tr '\n' '|')" = \
    "log: Welcome to ORVALIS!|log: Version 1.0.linux|log: |log: Your right mouse button|log: is your menu!|" ]
check "OpenGL version on the console" grep -q '^OpenGL Version: ' "$OUT/stdout"
check "banner before the OpenGL version" \
    [ "$(grep -n 'ORVALIS 1.0.linux' "$OUT/stdout" | cut -d: -f1)" -lt \
      "$(grep -n '^OpenGL Version' "$OUT/stdout" | cut -d: -f1)" ]

wait_exit 20
check "exits with 0 (status $ORVALIS_STATUS)" [ "$ORVALIS_STATUS" = 0 ]
check "no error output" [ ! -s "$OUT/stderr" ]

finish

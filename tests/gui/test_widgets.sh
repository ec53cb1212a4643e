# tests/gui/test_widgets.sh: the widget kit's windows clicked on (tests/gui/glui_probe.C):
# callbacks by id with the new values, limits, a disabled button, a click whose press and
# release come at once, subwindows on the top and bottom of a window and what they leave free.
. "$(dirname "$0")/lib.sh" "$@"

PROBE="$(dirname "$ORVALIS")/tests/glui_probe"
[ -x "$PROBE" ] || { echo "SKIP: $PROBE not built"; exit 0; }
(cd "$OUT" && ORVALIS_AUTOEXIT_MS=30000 exec "$PROBE" > stdout 2> stderr) &
ORVALIS_PID=$!

probe=$(wait_window probe) || fail "probe window appears"
parent=$(wait_window parent) || fail "parent window appears"
sleep 1.5

# expect_line TEXT: waits until the probe has printed a line starting with TEXT.
expect_line() {
    local i
    for ((i = 0; i < 30; i++)); do
        grep -q "^$1" "$OUT/stdout" && return 0
        sleep 0.1
    done
    return 1
}

if [ -n "${probe:-}" ] && [ -n "${parent:-}" ]; then
    geo=$(geometry "$probe")
    w=${geo%%x*}
    rest=${geo#*x}
    h=${rest%%+*}
    check "window fitted to its controls ($geo)" [ "$w" -gt 300 ]
    check "window fitted to its controls in height ($geo)" [ "$h" -gt 150 ]
    screenshot widgets

    click "$probe" 14 14
    check "check box: callback 1 with the value and the live variable" \
        expect_line "cb 1 int 1 .* check 1 "
    # Press and release in one go.
    xdotool mousemove --window "$probe" 55 34
    sleep 0.1
    xdotool click 1
    check "quick click on a button reaches it" expect_line "cb 2 "
    click "$probe" 14 74
    check "radio button: group callback with the button's index" expect_line "cb 3 int 1 .* radio 1 "
    clicks "$probe" 119 114 3
    check "spinner steps up to its limit" expect_line "cb 4 int 5 .*spin 5"
    check "spinner never passes its limit" [ -z "$(grep 'spin 6' "$OUT/stdout")" ]
    click "$probe" 337 107
    sleep 0.3
    check "disabled button runs no callback" [ -z "$(grep '^cb 10 ' "$OUT/stdout")" ]

    click "$parent" 50 14
    check "top subwindow button" expect_line "sub 20"
    click "$parent" 50 283
    check "bottom subwindow button" expect_line "sub 21"
    vp=$(grep '^viewport ' "$OUT/stdout" | tail -n 1)
    read -r _ vx vy vw vh <<< "$vp"
    check "viewport spans the width ($vp)" [ "${vx:-x},${vw:-x}" = "0,300" ]
    # glViewport counts from the bottom: y is the bottom subwindow's height.
    check "bottom subwindow takes the bottom ($vp)" [ "${vy:-0}" -gt 20 ]
    check "top subwindow takes the top ($vp)" [ $((300 - ${vy:-0} - ${vh:-300})) -gt 20 ]
fi
finish

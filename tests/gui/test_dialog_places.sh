# tests/gui/test_dialog_places.sh: dialogs open beside the main window, clear of the molecule,
# and reopen where the user last moved them. The option dialog (a control-panel dialog) and the
# file browser (a window of its own) are opened, checked to lie right of the 736 x 736 main
# window and on the 1280 x 1024 screen, moved, closed and opened again.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

printf '3\nwater\nO 0.0 0.117 0.0\nH 0.757 -0.467 0.0\nH -0.757 -0.467 0.0\n' > "$OUT/water.xyz"

# settled TITLE: the window's "W H X Y" once its size has stopped changing (a control-panel
# dialog is fitted to its controls after its first frames).
settled() {
    local id g prev i
    id=$(wait_window "$1") || return 1
    g=$(geometry "$id")
    for ((i = 0; i < 20; i++)); do
        sleep 0.15
        prev=$g
        g=$(geometry "$id")
        [ "$g" = "$prev" ] && break
    done
    echo "$g" | tr 'x+' '  '
}
# clear_of_main "W H X Y": the rectangle misses 0..736 x 0..736 and lies on the screen.
clear_of_main() {
    local w h x y
    read -r w h x y <<< "$1"
    { [ "$x" -ge 736 ] || [ "$y" -ge 736 ]; } && [ "$x" -ge 0 ] && [ "$y" -ge 0 ] &&
        [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 1024 ]
}
at() {
    local w h x y
    read -r w h x y <<< "$1"
    [ "$x" = "$2" ] && [ "$y" = "$3" ]
}
top() {
    local pos
    pos=$(control_at 'main panel top' "$1") || { fail "control \"$1\" found"; return; }
    click "$(wait_window 'main interface')" ${pos% *} ${pos#* }
    sleep 0.5
}

start_orvalis 90000 -xyz water.xyz
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "molecule loaded" wait_log 'water.xyz'
sleep 0.5

# The option dialog: beside the interface window, moved, cancelled, reopened.
top option
g=$(settled option)
check "option opens clear of the main window ($g)" clear_of_main "$g"
xdotool windowmove "$(wait_window option)" 120 260
sleep 0.5
click_control option cancel || fail "option's cancel found"
check "option closes" wait_gone option
top option
g=$(settled option)
check "option reopens where it was moved ($g)" at "$g" 120 260
click_control option cancel
wait_gone option

# The file browser: 400 x 500, right of the interface window, kept on the screen.
submenu_choose "$M_LOAD" 1
g=$(settled 'file browser')
check "the browser opens clear of the main window ($g)" clear_of_main "$g"
check "the browser opens where the tests click it ($g)" at "$g" "$BROWSER_X" "$BROWSER_Y"
xdotool windowmove "$(wait_window 'file browser')" 300 420
sleep 0.5
BROWSER_X=300 BROWSER_Y=420 browser_cancel
check "the browser closes" wait_gone 'file browser'
submenu_choose "$M_LOAD" 1
g=$(settled 'file browser')
check "the browser reopens where it was moved ($g)" at "$g" 300 420
BROWSER_X=300 BROWSER_Y=420 browser_cancel
finish

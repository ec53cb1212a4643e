# tests/gui/test_settings.sh: the settings dialogs as a user opens them. "option" and "bond
# attributes" open from the control panel; "hide hydrogens" takes the hydrogens out of the
# picture and gives them back; "Adjust box" opens the box dialog, whose "show box" draws the box
# and where a minimum typed beyond its maximum takes the whole box along; "Connolly" runs the surface program (a stand-in
# here) and shows its dots, and its "dot triangulate" opens the triangulation dialog.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

printf '3\nwater\nO 0.0 0.117 0.0\nH 0.757 -0.467 0.0\nH -0.757 -0.467 0.0\n' > "$OUT/water.xyz"
# The surface program is looked for in the directory named by ORVALIS, which also holds the
# element table then.
mkdir -p "$OUT/prog"
cp "$SRCDIR/tests/data/connolly/ms" "$SRCDIR/data/atoms.data" "$OUT/prog/"
MAIN_AREA=400x400+168+168
M_COMPUTE=6

top() {
    local pos
    pos=$(control_at 'main panel top' "$1") || { fail "control \"$1\" found"; return; }
    click "$(wait_window 'main interface')" ${pos% *} ${pos#* }
    sleep 0.5
}
press() {
    click_control "$@" || fail "control \"$2\" of \"$1\" found"
    sleep 0.5
}
lit() {
    convert "$1" -crop "$MAIN_AREA" +repage -colorspace Gray -threshold 8% -format "%[fx:int(mean*w*h+0.5)]" info:
}
move_away() {
    local id
    id=$(wait_window "$1") || return 1
    xdotool windowmove "$id" 880 300
    sleep 0.5
}

# ($ORVALIS is the program's path in these scripts: the environment variable is set for the
# program alone.)
(cd "$OUT" && ORVALIS="$OUT/prog" ORVALIS_AUTOEXIT_MS=90000 exec "$ORVALIS" -xyz water.xyz \
    > stdout 2> stderr) &
ORVALIS_PID=$!
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "molecule loaded" wait_log 'water.xyz'
sleep 1
xdotool mousemove 600 700
for ((i = 0; i < 30; i++)); do xdotool key ctrl+Up; sleep 0.03; done
xdotool key b
sleep 1
screenshot with_h

top option
check "option opens its dialog" move_away option
press option 'hide hydrogens'
xdotool mousemove 600 700
sleep 1
screenshot without_h
check "hide hydrogens takes them out ($(lit "$OUT/without_h.png") < $(lit "$OUT/with_h.png"))" \
    [ "$(lit "$OUT/without_h.png")" -lt "$(lit "$OUT/with_h.png")" ]
press option 'hide hydrogens'
xdotool mousemove 600 700
sleep 1
screenshot with_h_again
changed=$(compare -metric AE -extract "$MAIN_AREA" "$OUT/with_h.png" "$OUT/with_h_again.png" null: 2>&1 | cut -d' ' -f1)
check "and gives them back ($changed pixels)" [ "${changed:-1}" = 0 ]
press option cancel
check "cancel closes the option dialog" wait_gone option

top 'bond attributes'
check "bond attributes opens its dialog" window_appears 'bond attributes'
press 'bond attributes' cancel
check "cancel closes it" wait_gone 'bond attributes'

submenu_choose "$M_COMPUTE" 7 # Adjust box
check "Adjust box opens the box dialog" move_away box
screenshot no_box
press box 'show box'
xdotool mousemove 600 700
sleep 1
screenshot box_shown
changed=$(compare -metric AE "$OUT/no_box.png" "$OUT/box_shown.png" null: 2>&1 | cut -d' ' -f1)
check "show box draws the calculation box ($changed pixels)" [ "${changed:-0}" -gt 300 ]
# x-min typed far beyond the molecule: x-max follows it, so the box leaves the window.
pos=$(control_at box x-min 1 30) || fail "x-min found"
xdotool mousemove --window "$(wait_window box)" ${pos% *} ${pos#* }
sleep 0.1
xdotool click 1 key ctrl+a
xdotool type --delay 20 500
xdotool key Tab
xdotool mousemove 600 700
sleep 1
screenshot box_moved
changed=$(compare -metric AE -extract 736x736+0+0 "$OUT/no_box.png" "$OUT/box_moved.png" null: 2>&1 | cut -d' ' -f1)
check "a minimum beyond the maximum takes the box away ($changed pixels)" [ "${changed:-1}" -lt 50 ]
press box cancel
check "cancel closes the box dialog" wait_gone box

before=$(lit "$OUT/with_h_again.png")
submenu_choose "$M_COMPUTE" 6 # Connolly
check "Connolly opens its dialog" move_away connolly
press connolly go
check "the surface program runs" wait_log 'generating connolly surface'
check "its dots become a dot surface" wait_log '   18 points'
xdotool mousemove 600 700
sleep 1
screenshot connolly
changed=$(compare -metric AE -extract 736x736+0+0 "$OUT/with_h_again.png" "$OUT/connolly.png" null: 2>&1 | cut -d' ' -f1)
check "the dots are drawn ($changed pixels changed)" [ "${changed:-0}" -gt 20 ]
press connolly 'dot triangulate'
check "dot triangulate opens the triangulation dialog" window_appears triangulate
check "no scratch files left beside the program" bash -c "[ ! -e '$OUT/prog/fort.1' ] && [ ! -e '$OUT/prog/SURFACE' ]"

finish

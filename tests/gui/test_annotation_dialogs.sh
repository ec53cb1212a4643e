# tests/gui/test_annotation_dialogs.sh: the label and dipole dialogs as a user opens them from
# the pop-up menu. Without a molecule "Labels" and "Dipole moment" log "No molecule loaded";
# with water, "atom labels" writes yellow labels beside the atoms and takes them away again,
# the dipole dialog opens with its text line, and "cancel" closes both.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

M_DIPOLE=3
M_LABELS=4
MAIN_AREA=600x600+68+68
printf '3\nwater\nO 0.0 0.117 0.0\nH 0.757 -0.467 0.0\nH -0.757 -0.467 0.0\n' > "$OUT/water.xyz"

press() {
    click_control "$@" || fail "control \"$2\" of \"$1\" found"
    sleep 0.5
}
no_window() { ! window_shown "$1"; }
move_away() {
    local id
    id=$(wait_window "$1") || return 1
    xdotool windowmove "$id" 880 300
    sleep 0.5
}
# yellow IMAGE: how many pixels of the main window's middle are label yellow.
yellow() {
    convert "$1" -crop "$MAIN_AREA" +repage -fx '(r>0.6 && g>0.6 && b<0.35) ? 1 : 0' \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}

start_orvalis 60000
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
sleep 1
menu_choose "$M_LABELS"
check "Labels without a molecule logs it" wait_log 'No molecule loaded'
check "and opens no dialog" no_window labels
menu_choose "$M_DIPOLE"
sleep 0.5
check "Dipole moment without a molecule logs it too" [ "$(log_count 'No molecule loaded')" = 2 ]
kill "$ORVALIS_PID" 2> /dev/null
wait "$ORVALIS_PID" 2> /dev/null

start_orvalis 90000 -xyz water.xyz
wait_window 'orvalis main window' > /dev/null || fail "main window appears with water"
check "water loaded" wait_log 'water.xyz'
sleep 1
menu_choose "$M_LABELS"
check "Labels opens the label dialog" move_away labels
xdotool mousemove 700 900
sleep 0.5
screenshot unlabelled
press labels 'atom labels'
xdotool mousemove 700 900
sleep 1
screenshot labelled
before=$(yellow "$OUT/unlabelled.png")
after=$(yellow "$OUT/labelled.png")
check "atom labels writes yellow text ($before -> $after pixels)" [ "$after" -gt $((before + 60)) ]
press labels 'atom labels'
xdotool mousemove 700 900
sleep 1
screenshot unlabelled_again
check "and takes it away again" [ "$(yellow "$OUT/unlabelled_again.png")" = "$before" ]
press labels cancel
check "cancel closes the label dialog" wait_gone labels

menu_choose "$M_DIPOLE"
check "Dipole moment opens its dialog" move_away 'dipole moment'
screenshot dipole
# The text line above the check box (the exact wording is checked in test_annotations_gl).
text=$(dark_pixels "$OUT/dipole.png" 200x16+886+306)
check "a line of text tops the dialog ($text dark pixels)" [ "$text" -gt 40 ]
press 'dipole moment' cancel
check "cancel closes the dipole dialog" wait_gone 'dipole moment'
finish

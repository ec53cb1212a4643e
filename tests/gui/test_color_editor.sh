# tests/gui/test_color_editor.sh: the colour editor as a user drives it. "Color" in the menu
# opens "color interface" with default material 0 (grey) on its preview sphere; "default
# materials" 3 loads the blue one; "assign material to" "atom type" and a click on the oxygen
# make the oxygen blue and leave the hydrogens white; "get material from" "atom type" on a
# hydrogen brings its material into the preview; a material assigned to the fast surface shows
# on the surface; with alpha 0.3, "enable alpha blending" makes the surface translucent (the
# oxygen shows through, and the preview its inner sphere) and unticking it makes it opaque
# again; "cancel" hides the editor and "Color" shows it again with the material it had.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

printf '3\nwater\nO 0.0 0.117 0.0\nH 0.757 -0.467 0.0\nH -0.757 -0.467 0.0\n' > "$OUT/water.xyz"
M_COLOR=11
EDITOR='color interface'
EDITOR_X=800
# Where the space-filling water lies in the main window after the zoom below.
OXYGEN="350 290"
HYDROGEN="290 420"

not() { ! "$@"; }
shot() {
    sleep 1.2
    screenshot "$1"
}
# rgb IMAGE "X Y": the colour there as three words.
rgb() { pixel "$1" ${2% *} ${2#* } | tr ',' ' '; }
# is_colour IMAGE "X Y" KIND: red, blue, yellow or grey (the three components within 30).
is_colour() {
    local r g b
    read -r r g b <<< "$(rgb "$1" "$2")"
    case $3 in
        red) [ "$r" -gt 100 ] && [ "$g" -lt 60 ] && [ "$b" -lt 60 ] ;;
        blue) [ "$b" -gt 80 ] && [ "$r" -lt 40 ] && [ "$g" -lt 40 ] ;;
        yellow) [ "$r" -gt 80 ] && [ "$g" -gt 80 ] && [ "$b" -lt 40 ] ;;
        grey) [ "$r" -gt 60 ] && [ $((r - g)) -lt 30 ] && [ $((g - r)) -lt 30 ] &&
            [ $((r - b)) -lt 30 ] && [ $((b - r)) -lt 30 ] ;;
    esac
}
# sub_origin SIDE: screen "X Y" of the editor's sub-window on the right or at the bottom (the
# right one starts at the window's top, the bottom one at its left edge).
sub_origin() {
    local win
    win=$(wait_window "$EDITOR") || return 1
    xwininfo -children -id "$win" | awk -v side="$1" '
        /^ +0x[0-9a-f]+ / {
            n = split($NF, abs, "+"); rel = $(NF - 1); split(rel, r, "+")
            if ((side == "right" && r[2] > 0) || (side == "bottom" && r[2] == 0))
                print abs[2], abs[3]
        }'
}
# press SIDE NAME [N]: clicks a control of a sub-window by its label.
press() {
    local pos origin
    pos=$(control_at "$EDITOR $1" "$2" "${3:-1}") || { fail "control \"$2\" found"; return; }
    origin=$(sub_origin "$1") || { fail "sub-window $1 found"; return; }
    xdotool mousemove $((${origin% *} + ${pos% *})) $((${origin#* } + ${pos#* }))
    sleep 0.1
    xdotool mousedown 1
    sleep 0.05
    xdotool mouseup 1
    sleep 0.5
}
# type_into NAME VALUE: types a value over the field of a spinner of the bottom sub-window.
type_into() {
    local pos origin
    pos=$(control_at "$EDITOR bottom" "$1" 1 12) || { fail "spinner \"$1\" found"; return; }
    origin=$(sub_origin bottom) || { fail "bottom sub-window found"; return; }
    xdotool mousemove $((${origin% *} + ${pos% *})) $((${origin#* } + ${pos#* }))
    sleep 0.1
    xdotool click 1 key ctrl+a
    xdotool type --delay 20 "$2"
    xdotool key Tab
    sleep 0.3
    # Tab leaves the next field active; a click on the blank corner lets go of it.
    xdotool mousemove $((${origin% *} + 300)) $((${origin#* } + 250))
    sleep 0.1
    xdotool mousedown 1
    sleep 0.05
    xdotool mouseup 1
    sleep 0.4
}
# pick "X Y": a click in the main window while picking.
pick() {
    xdotool mousemove ${1% *} ${1#* }
    sleep 0.1
    xdotool mousedown 1
    sleep 0.05
    xdotool mouseup 1
    sleep 0.3
    xdotool mousemove 600 700
}
# preview_at: screen "X Y" of the middle of the preview sphere (left of the right sub-window,
# above the bottom one).
preview_at() {
    local right bottom
    right=$(sub_origin right) && bottom=$(sub_origin bottom) || return 1
    echo $(((EDITOR_X + ${right% *}) / 2)) $((${bottom#* } / 2))
}

start_orvalis 120000 -xyz water.xyz
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "molecule loaded" wait_log 'water.xyz'
sleep 1
xdotool mousemove 600 700
xdotool key f
sleep 0.3
for ((i = 0; i < 20; i++)); do xdotool key ctrl+Up; sleep 0.03; done
shot start
check "the oxygen starts red" is_colour "$OUT/start.png" "$OXYGEN" red
check "the hydrogen starts grey-white" is_colour "$OUT/start.png" "$HYDROGEN" grey

menu_choose "$M_COLOR"
win=$(wait_window "$EDITOR") || fail "Color opens the color interface"
xdotool windowmove "$win" "$EDITOR_X" 0
sleep 1
check "the editor is 360 x 660" matches "$(geometry "$win")" '^360x660\+'
PREVIEW=$(preview_at) || fail "preview area found"
shot opened
check "the preview starts with default material 0 (grey)" is_colour "$OUT/opened.png" "$PREVIEW" grey

type_into 'default materials' 3
shot blue_loaded
check "default material 3 turns the preview blue" is_colour "$OUT/blue_loaded.png" "$PREVIEW" blue

press right 'atom type' 1
check "assign to atom type enters picking mode" wait_log 'Entering picking mode'
check "with its instruction" wait_log 'assign color to atom type'
pick "$OXYGEN"
shot oxygen_blue
check "the oxygen is drawn blue" is_colour "$OUT/oxygen_blue.png" "$OXYGEN" blue
check "the hydrogen keeps its colour" [ "$(rgb "$OUT/start.png" "$HYDROGEN")" = "$(rgb "$OUT/oxygen_blue.png" "$HYDROGEN")" ]

press right 'atom type' 2
pick "$HYDROGEN"
shot got_hydrogen
check "the hydrogen's material comes into the preview" is_colour "$OUT/got_hydrogen.png" "$PREVIEW" grey
check "reading leaves the oxygen blue" is_colour "$OUT/got_hydrogen.png" "$OXYGEN" blue

submenu_choose "$M_COMPUTE" 5 # Fast surface
check "the fast surface is extracted" wait_log 'surface at 1.000000:'
xdotool mousemove 600 700
shot surface
type_into 'default materials' 4
press right surface 1
check "with its instruction" wait_log 'assign color to surface'
pick "$OXYGEN"
shot surface_yellow
check "the surface is drawn in the assigned yellow" is_colour "$OUT/surface_yellow.png" "$OXYGEN" yellow
check "the surface was not yellow before" not is_colour "$OUT/surface.png" "$OXYGEN" yellow

# A translucent material: the alpha matters only once blending is on.
type_into 'alpha value' 0.3
press right surface 1
pick "$OXYGEN"
shot alpha_no_blending
press right 'enable alpha blending'
xdotool mousemove 600 700
shot alpha_blending
changed=$(changed_pixels "$OUT/alpha_no_blending.png" "$OUT/alpha_blending.png" 500x500+118+118)
check "alpha blending makes the surface translucent ($changed pixels)" [ "${changed:-0}" -gt 2000 ]
read -r r g b <<< "$(rgb "$OUT/alpha_blending.png" "$OXYGEN")"
check "the blue oxygen shows through the yellow ($r $g $b)" [ "$b" -gt 40 ]
read -r r g b <<< "$(rgb "$OUT/alpha_blending.png" "$PREVIEW")"
check "the preview shows its red inner sphere through the translucent one ($r $g $b)" \
    [ $((r - g)) -gt 30 ]
check "the preview had no inner sphere before" is_colour "$OUT/alpha_no_blending.png" "$PREVIEW" yellow
changed=$(changed_pixels "$OUT/surface_yellow.png" "$OUT/alpha_no_blending.png" 500x500+118+118)
check "without blending the alpha changes nothing ($changed pixels)" [ "${changed:-1}" -lt 50 ]
press right 'enable alpha blending'
xdotool mousemove 600 700
shot blending_off
changed=$(changed_pixels "$OUT/alpha_no_blending.png" "$OUT/blending_off.png" 500x500+118+118)
check "unticking it makes the surface opaque again ($changed pixels)" [ "${changed:-1}" -lt 50 ]

press bottom cancel
sleep 0.5
check "cancel hides the editor" not xdotool search --onlyvisible --name "^$EDITOR\$"
menu_choose "$M_COLOR"
win=$(wait_window "$EDITOR") || fail "Color shows the editor again"
xdotool windowmove "$win" "$EDITOR_X" 0
shot reopened
check "the edited material survives hiding (yellow preview)" is_colour "$OUT/reopened.png" "$PREVIEW" yellow

finish

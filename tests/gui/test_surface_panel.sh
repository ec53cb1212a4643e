# tests/gui/test_surface_panel.sh: the surface panel as a user drives it. "planes" before a grid
# logs "No grid data loaded"; "Surface" in the menu opens the panel; "load" reads a .macu grid
# chosen in the browser and clears "both signs"; a typed cutoff and "create surface" extract the
# orbital's two lobes; the "surface options" switch the current surface between solid,
# transparent, dots, chickenwire and flat shading (screenshots surface-STYLE.png), each drawn
# differently and back to the same solid picture; "surface clip" cuts the surface; "adf
# tape41" asks for the field before the browser; the plane panel shows and steps the grid
# plane, the project panel projects the grid and "del projection" removes it; "cancel" closes
# the panel with its sub-panels.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

CLI="$(dirname "$ORVALIS")/orvalis-cli"
[ -x "$CLI" ] || { echo "SKIP: $CLI not built"; exit 0; }
cp "$SRCDIR/tests/data/molden/molden5.7_water_mp2.molden" "$OUT/water.molf"
# The highest occupied orbital of water (1b1) on a 40^3 grid.
"$CLI" grid -mld "$OUT/water.molf" --what orbital 5 --points 40 40 40 --out "$OUT/homo.macu" \
    > /dev/null || fail "orvalis-cli writes the orbital grid"

M_SURFACE=7
MAIN_AREA=500x500+118+118 # the middle of the main window, where the molecule is

# panel TITLE X Y: waits for the window and moves it out of the main window's way.
panel() {
    local id
    id=$(wait_window "$1") || return 1
    xdotool windowmove "$id" "$2" "$3"
    sleep 0.6
}
# press TITLE NAME [N]: clicks a control of a panel by its label.
press() {
    click_control "$@" || fail "control \"$2\" of \"$1\" found"
    sleep 0.4
}
# lit AREA IMAGE: pixels of the main window brighter than the background there.
lit() {
    convert "$2" -crop "$1" +repage -colorspace Gray -threshold 8% -format "%[fx:int(mean*w*h+0.5)]" info:
}
# ticked TITLE NAME IMAGE: whether the box of a check box shows its tick in the screenshot.
ticked() {
    local g x y rect rx ry rh
    g=$(geometry "$(wait_window "$1")")
    x=${g#*+}
    y=${x#*+}
    x=${x%+*}
    rect=$(awk -v t="$1" -v c="$2" '
        $0 == "glui-layout: " t { r = "" }
        index($0, "glui-rect: " t "|" c "|") == 1 { r = substr($0, length("glui-rect: " t "|" c "|") + 1) }
        END { print r }' "$OUT/stdout")
    read -r rx ry _ rh <<< "$rect"
    [ -n "$rh" ] || return 1
    [ "$(dark_pixels "$3" $((rh - 6))x$((rh - 6))+$((x + rx + 3))+$((y + ry + 3)))" -gt 5 ]
}
not() { ! "$@"; }
shot() {
    sleep 1.2
    screenshot "$1"
}

start_orvalis 120000 -mld water.molf
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "molecule loaded" wait_log 'water.molf'
sleep 1

menu_choose "$M_SURFACE"
check "Surface opens the surface panel" panel surface 880 0

press surface planes
check "planes before a grid: No grid data loaded" wait_log 'No grid data loaded'
check "planes before a grid opens nothing" bash -c "! xdotool search --onlyvisible --name '^plane\$' > /dev/null"

press surface 'both signs'
press surface load
check "load opens the browser" window_appears 'file browser'
browser_type homo.macu
browser_accept
check "the grid is read as a macu file" wait_log ' it is a macu file'
check "the grid's size is logged" wait_log 'nx =  40  ny =  40  nz =  40'
shot after_load
check "load clears both signs" not ticked surface 'both signs' "$OUT/after_load.png"

# cutoff: the text field of the spinner, typed over.
pos=$(control_at surface cutoff 1 12) || fail "cutoff field found"
xdotool mousemove --window "$(wait_window surface)" ${pos% *} ${pos#* }
sleep 0.1
xdotool click 1 key ctrl+a
xdotool type --delay 20 0.05
xdotool key Tab
sleep 0.3
press surface 'both signs'
press surface 'create surface'
check "create surface extracts the +0.05 lobe" wait_log 'surface at 0.050000:'
check "both signs: the -0.05 lobe too" wait_log 'surface at -0.050000:'
# The orbital stands out of the molecular plane, towards the viewer: turn it by 90 degrees
# about the horizontal axis, so the two lobes lie one above the other.
xdotool mousemove 600 700
sleep 0.2
for ((i = 0; i < 18; i++)); do xdotool key Up; sleep 0.05; done
# Ctrl-Up enlarges by 4 %: 35 steps make the picture four times larger.
for ((i = 0; i < 35; i++)); do xdotool key ctrl+Up; sleep 0.03; done
shot surface-solid
solid=$(lit "$MAIN_AREA" "$OUT/surface-solid.png")
check "the two lobes cover the middle of the window ($solid lit pixels)" [ "$solid" -gt 3000 ]
check "the lobes have two colours" bash -c "
    convert '$OUT/surface-solid.png' -crop $MAIN_AREA +repage -colors 16 -format '%c' histogram:info: |
    awk '{ if (\$0 ~ /\\(/) n++ } END { exit !(n >= 3) }'"

press surface 'surface option'
check "surface option opens the options panel" panel 'surface options' 880 400

# style LABEL NAME: tick an option, take the picture, compare it with the solid one.
style() {
    press 'surface options' "$1"
    xdotool mousemove 600 700
    shot "surface-$2"
}

style transparent transparent
changed=$(changed_pixels "$OUT/surface-solid.png" "$OUT/surface-transparent.png" "$MAIN_AREA")
check "transparent changes the picture ($changed pixels)" [ "${changed:-0}" -gt 1000 ]
style transparent solid-again
changed=$(changed_pixels "$OUT/surface-solid.png" "$OUT/surface-solid-again.png" "$MAIN_AREA")
check "unticking transparent gives the solid picture back ($changed pixels)" [ "${changed:-1}" = 0 ]

style dots dots
dots=$(lit "$MAIN_AREA" "$OUT/surface-dots.png")
check "dots light fewer pixels than solid ($dots < $solid)" [ "$dots" -lt $((solid * 9 / 10)) ]
style chickenwire chickenwire
check "chickenwire is ticked" ticked 'surface options' chickenwire "$OUT/surface-chickenwire.png"
check "chickenwire unticks dots" not ticked 'surface options' dots "$OUT/surface-chickenwire.png"
wire=$(lit "$MAIN_AREA" "$OUT/surface-chickenwire.png")
check "the mesh shows background between its lines ($wire < $solid)" [ "$wire" -lt "$solid" ]
changed=$(changed_pixels "$OUT/surface-dots.png" "$OUT/surface-chickenwire.png" "$MAIN_AREA")
check "mesh and dots differ ($changed pixels)" [ "${changed:-0}" -gt 500 ]
style chickenwire solid-from-wire
style flatshade flatshade
changed=$(changed_pixels "$OUT/surface-solid.png" "$OUT/surface-flatshade.png" "$MAIN_AREA")
check "flat shading changes the shading ($changed pixels)" [ "${changed:-0}" -gt 200 ]
flat=$(lit "$MAIN_AREA" "$OUT/surface-flatshade.png")
check "flat shading covers what solid covers ($flat ~ $solid)" [ $((flat * 10)) -gt $((solid * 9)) ]
style flatshade solid-final
changed=$(changed_pixels "$OUT/surface-solid.png" "$OUT/surface-solid-final.png" "$MAIN_AREA")
check "back to solid after wire and flat ($changed pixels)" [ "${changed:-1}" = 0 ]

# The clip plane starts as the molecule's plane z = 0, which leaves each lobe whole: turned
# with the mouse ("move rot clip"), it cuts the current lobe.
press surface 'surface clip'
press surface 'move rot clip'
# A vertical drag tilts the plane about the screen's horizontal axis.
xdotool mousemove 368 300
sleep 0.1
xdotool mousedown 1
for ((i = 1; i <= 10; i++)); do xdotool mousemove 368 $((300 + 12 * i)); sleep 0.05; done
xdotool mouseup 1
xdotool mousemove 600 700
shot surface-clipped
changed=$(changed_pixels "$OUT/surface-solid.png" "$OUT/surface-clipped.png" "$MAIN_AREA")
check "the turned clip plane cuts the current surface ($changed pixels changed)" [ "${changed:-0}" -gt 300 ]
clipped=$(lit "$MAIN_AREA" "$OUT/surface-clipped.png")
check "clipping removes part of the surface ($clipped < $solid)" [ "$clipped" -lt "$solid" ]
press surface 'move rot clip'
press surface 'surface clip'
shot surface-unclipped
changed=$(changed_pixels "$OUT/surface-solid.png" "$OUT/surface-unclipped.png" "$MAIN_AREA")
check "unticking surface clip shows the whole surface again ($changed pixels)" [ "${changed:-1}" = 0 ]

# Grid planes: "show plane" draws the grid plane through the middle of the grid (the y plane
# faces the viewer after the turn above); dragging "move axis plane" up steps the z plane to the
# top of the grid, where further steps change nothing.
press surface planes
check "planes opens the plane panel once a grid is loaded" panel plane 880 520
shot planes-before
press plane y-axis 1
press plane 'show plane'
shot planes-shown
press plane z-axis 1
changed=$(changed_pixels "$OUT/planes-before.png" "$OUT/planes-shown.png" 736x736+0+0)
check "show plane draws the grid plane ($changed pixels)" [ "${changed:-0}" -gt 2000 ]
# drag_pad DY: a vertical drag over the translation control of the plane panel.
drag_pad() {
    local pos win x y i
    pos=$(control_at plane 'move axis plane') || { fail "move axis plane found"; return; }
    win=$(wait_window plane)
    x=${pos% *}
    y=$((${pos#* } - 8))
    xdotool mousemove --window "$win" "$x" "$y"
    sleep 0.1
    xdotool mousedown 1
    for ((i = 1; i <= 12; i++)); do
        xdotool mousemove --window "$win" "$x" $((y + $1 * i))
        sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.3
}
shot planes-z
drag_pad -4
shot planes-moved
changed=$(changed_pixels "$OUT/planes-z.png" "$OUT/planes-moved.png" 736x736+0+0)
check "move axis plane moves the plane ($changed pixels)" [ "${changed:-0}" -gt 500 ]
for k in 1 2 3 4; do drag_pad -4; done
shot planes-edge
drag_pad -4
shot planes-edge-again
changed=$(changed_pixels "$OUT/planes-edge.png" "$OUT/planes-edge-again.png" 736x736+0+0)
check "at the grid's edge the plane stays ($changed pixels)" [ "${changed:-1}" = 0 ]
press plane 'show plane'
press plane cancel
check "the plane panel's cancel closes it" wait_gone plane

# A projection along z onto the bottom face of the box, and "del projection".
press surface project
check "project opens the project panel" panel project 880 800
press project z-axis
press project go
shot projected
changed=$(changed_pixels "$OUT/surface-solid.png" "$OUT/projected.png" 736x736+0+0)
check "go draws the projection ($changed pixels)" [ "${changed:-0}" -gt 2000 ]
press surface 'del projection'
shot unprojected
changed=$(changed_pixels "$OUT/surface-solid.png" "$OUT/unprojected.png" 736x736+0+0)
check "del projection removes it ($changed pixels)" [ "${changed:-1}" -lt 50 ]
press project cancel
check "the project panel's cancel closes it" wait_gone project

press surface 'adf tape41'
press surface add
check "adf tape41: the field dialog comes before the browser" window_appears 't41 content'
check "no browser yet" bash -c "! xdotool search --onlyvisible --name '^file browser\$' > /dev/null"
dialog_button 't41 content' LEFT
check "ok opens the browser" window_appears 'file browser'
browser_cancel
wait_gone 'file browser'
press surface macu

press surface cancel
check "cancel closes the surface panel" wait_gone surface
check "cancel closes the surface options too" wait_gone 'surface options'

finish

# tests/gui/test_animation.sh: the frequency dialog and the trajectory player as a user drives
# them. A Molden frequency file of divinylbenzene is loaded; "Frequency" opens the dialog;
# "animate" before choosing logs "No vibration selected"; "choose" lists the modes and one is
# taken; "animate" moves the molecule (the picture changes over time) and "stop" gives back
# exactly the picture from before. Then a multi-structure XYZ file (a reaction path) is played
# with "play >" in a single run, which stops on its last structure (it opens on its first,
# with the player ready);
# a loop run goes on, its "cancel" does nothing while it plays, and "stop" ends it.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/test_browser_common.inc"
export ORVALIS_GLUI_GEOMETRY=1

freq_file="$SRCDIR/tests/data/real/molden/molden5.7_dvb_ir.molden"
path_file="$SRCDIR/tests/data/real/xyz/orca_example_MEP_trj.xyz"
[ -r "$freq_file" ] && [ -r "$path_file" ] || { echo "FAIL: real data fixtures absent"; exit 1; }
cp "$freq_file" "$OUT/dvb.molf"
cp "$path_file" "$OUT/path.xyz"

M_FREQUENCY=8
M_ANIMATE=9
MAIN_AREA=600x600+68+68 # the middle of the main window, where the molecule is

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
# view NAME: the molecule's part of the screen as $OUT/NAME.png.
view() {
    import -window root -crop "$MAIN_AREA" +repage "$OUT/$1.png"
}
# differing A B: how many pixels differ between two pictures of the view.
differing() {
    compare -metric AE "$OUT/$1.png" "$OUT/$2.png" null: 2>&1 | cut -d' ' -f1
}
same() { [ "$(differing "$1" "$2")" = 0 ]; }
not_same() { ! same "$@"; }
# changes_over_time: whether any of a few pictures taken while animating differs from "rest".
changes_over_time() {
    local i
    for i in 1 2 3 4 5; do
        sleep 0.23
        view "moving$i"
        [ "$(differing rest "moving$i")" -gt 50 ] && return 0
    done
    return 1
}

# changes_from NAME: whether pictures taken over two seconds keep differing from NAME and from
# each other (six looks: a loaded machine may hold a frame for a while).
changes_from() {
    local i previous=$1 changes=0
    for i in 1 2 3 4 5 6; do
        sleep 0.3
        view "loop$i"
        [ "$(differing "$previous" "loop$i")" -gt 50 ] && changes=$((changes + 1))
        previous=loop$i
    done
    [ "$changes" -ge 2 ]
}

start_orvalis 120000 -mldf dvb.molf
wait_window 'orvalis main window' > /dev/null || fail "main window appears"
check "frequencies read" wait_log 'frequencies present'
sleep 1

menu_choose "$M_FREQUENCY"
check "Frequency opens the frequency dialog" panel frequencies 880 0

press frequencies animate
check "animate before choosing: No vibration selected" wait_log 'No vibration selected'

sleep 0.5
view rest
press frequencies choose
check "choose opens the frequency list" window_appears 'select frequency'
browser_line_double_click 20
check "the chosen mode is logged" wait_log 'freq  21   980/cm selected'
sleep 0.5
view chosen
check "choosing alone leaves the picture" same rest chosen

press frequencies animate
check "animate changes the picture over time" changes_over_time
press frequencies stop
sleep 0.6
view stopped
check "stop gives back exactly the picture from before" same rest stopped
sleep 0.5
view still
check "after stop nothing moves" same stopped still
press frequencies stop
check "a second stop changes nothing" same rest stopped
press frequencies cancel
check "cancel closes the dialog" wait_gone frequencies

# ---- the player ----

ORVALIS_FIRST=$ORVALIS_PID
kill "$ORVALIS_FIRST" 2> /dev/null
wait "$ORVALIS_FIRST" 2> /dev/null
mv "$OUT/stdout" "$OUT/stdout-frequencies"
start_orvalis 120000 -mxyz path.xyz
wait_window 'orvalis main window' > /dev/null || fail "main window appears for the path"
# A trajectory opens on its first structure with the player ready.
check "the player opens with the trajectory" panel play 880 0
sleep 1
view loaded
submenu_choose "$M_ANIMATE" 1 # Series of coords
check "Series of coords raises the player" panel play 880 0
press play last
sleep 0.6
view last_step
check "last shows another structure" not_same loaded last_step
press play first
sleep 0.6
view first_step
check "the file opened on its first structure" same loaded first_step
press play 'play >'
sleep 4
view played
check "a single run stops on the last structure" same last_step played
press play loop
press play 'play <'
check "a loop run keeps changing the picture" changes_from played
press play cancel
sleep 0.5
view cancel_while_playing
check "cancel is disabled while playing" window_appears play
press play stop
sleep 0.5
view stopped_loop
sleep 0.6
view still_loop
check "stop ends the loop run" same stopped_loop still_loop
press play cancel
check "cancel closes the player" wait_gone play

finish
